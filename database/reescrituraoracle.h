#pragma once
// Rewriting of SQL Server text for Oracle, as plain text functions: the dialect passes applied
// to one statement, the adaptation of a "first n rows" select, and the cutting of a batch into
// the statements and transaction steps that are run one by one. Text inside string literals
// is never changed and never taken for a keyword.
#include <QString>
#include <QVector>

class ReescrituraOracle {
public:
    // One statement in Oracle's dialect (row limit, LENGTH, quoted names, TO_DATE literals,
    // InStr, TO_CHAR/TO_NUMBER, IS NULL, date style 103, SUBSTR, NVL). A single word is only
    // mapped from LEN to LENGTH. Throws plataforma::ErrorVB on an unclosed literal or a row
    // limit without a count.
    static QString Traduce(const QString &valor);

    // A plain "SELECT TOP n * FROM table" turned into "... WHERE ROWNUM <= n".
    static QString AdaptaSelect(const QString &sentencia);

    struct Paso {
        enum Tipo { Comienza, Confirma, Deshace, Sentencia };
        Tipo tipo = Sentencia;
        QString texto;   // the statement, trimmed, still in SQL Server text
        bool operator==(const Paso &o) const { return tipo == o.tipo && texto == o.texto; }
    };

    // The batch cut at its statement keywords. Throws plataforma::ErrorVB when text that
    // starts with no known keyword would be left unrun.
    static QVector<Paso> DivideLote(const QString &lote);

    // One INSERT in Oracle's dialect made into a block that hands back the new row's key column
    // (filled by the table's identity or sequence) as a one-row result named after the column.
    static QString InsercionConClave(const QString &insercion, const QString &columna);

    // A statement of a batch as it runs on Oracle: DescartaSentenciaNoOracle(Traduce(sentencia)),
    // its literals masked once for both.
    static QString SentenciaDeLote(const QString &sentencia);

    // "" when the statement cannot run on Oracle (SET NOCOUNT, IF NOT EXIST), else the statement.
    static QString DescartaSentenciaNoOracle(const QString &sentencia);
};
