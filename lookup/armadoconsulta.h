#pragma once
// The statements of the lookups, as text: what the lookup driver builds from a table name, a
// mask record or a caller's SELECT, and how the dialogs narrow a statement with F5. No
// database and no widgets here, so every rule is tested on strings.
#include "app/cargaconsultaregistro.h"

#include <QString>
#include <QStringList>

namespace ArmadoConsulta {

// A condition longer than one character that does not start with "(" is enclosed between
// " (" and ") ".
QString EnvuelveCondicion(const QString &where);

// The row limit from the setting "TopConsArt": its leading number as a whole number; zero,
// negative, out of range or no number gives 1000.
int LimiteFilas(const QString &topConsArt);

// The statement split before its first ORDER BY or GROUP BY that stands outside brackets
// and quotes: base is the text before it, cola the rest ("" when there is none).
void PartirCola(const QString &sql, QString &base, QString &cola);

// Whether the statement has its own WHERE (a whole word outside brackets and quotes).
bool TieneWhere(const QString &sql);

// A caller's SELECT: V_MA_ARTICULOS read as VT_MA_ARTICULOS (any letter case), and a
// non-blank condition added as " WHERE " + condition (unless it holds WHERE), before the
// statement's ORDER BY / GROUP BY tail. The condition is handed back as added.
QString SentenciaDirecta(const QString &sql, QString &where);

// What a mask record gives: false (and the statement untouched) when the record names a
// single column and no search column was given: the lookup must be configured.
bool SentenciaMascara(const CargaConsultaRegistro &registro, int filas, const QString &where,
                      QString &campoBusqueda, QString &sql);

// Column list and search column of the built-in tables; false for any other table.
bool ColumnasFijas(const QString &tabla, QString &columnas, QString &campoBusqueda);

// Column list ("a,b,", reversed table order) from a table's field names; the search column
// is the last description-like field, else the first kept one (unchanged when none is kept).
QString ColumnasPropias(const QString &tabla, const QStringList &campos, QString &campoBusqueda);

// The statement of a table without mask record; columnas as ColumnasFijas/ColumnasPropias
// give it (with its trailing ",").
QString SentenciaPropia(const QString &tabla, const QString &columnas, int filas, const QString &where,
                        const QString &campoBusqueda);

// The F5 narrowing of a statement: the condition "columna like 'patron'" joined with
// " where " or " and " before the statement's ORDER BY / GROUP BY tail. The text is quoted
// (quotes doubled). Returns the new statement; base and cola receive the split used.
QString AgregaFiltro(const QString &sql, const QString &columna, const QString &patron, QString &base,
                     QString &cola);

// The pattern of the list dialog's F5: contains-search ("%a%b%" for "a b") or starts-with
// search ("a%b%" for "a*b"). texto receives what the search box shows afterwards (the
// starts-with search writes its "*" as "%" into the box before it is emptied).
QString PatronBusqueda(QString &texto, bool contiene);

} // namespace ArmadoConsulta
