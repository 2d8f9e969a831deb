// Batches run as pieces kept translated and prepared, their literals bound as parameters:
// statements of one shape with other literals, long batches, failures and schema changes.
#include "ado/sqlite/proveedorsqlite.h"
#include "basededatosprueba.h"

#include <sqlite3.h>

using namespace ADODB;
using plataforma::ErrorVB;

namespace {

class Lotes : public BaseDeDatosPrueba {
protected:
    QVariant Valor(const QString &sql) { return m_cnn.Execute(sql)->Fields(0).Value(); }
    ProveedorSqlite &Proveedor() { return *dynamic_cast<ProveedorSqlite *>(m_cnn.provider()); }
};

ErrorVB Falla(Connection &cnn, const QString &sql)
{
    try {
        cnn.Execute(sql);
    } catch (const ErrorVB &e) {
        return e;
    }
    ADD_FAILURE() << "sin error: " << sql.toStdString();
    return ErrorVB(0, QString());
}

// The update-or-insert a diagram save sends for one box.
QString Caja(const QString &codigo, int x, const QString &color)
{
    return QStringLiteral(
               "\r\nif exists (select idposicion from ma_posiciones where idposicion='%1' and iddeposito='D1')\r\n"
               "UPDATE ma_POSICIONES SET POSX=%2,POSy=1,Width=2,height=3,Imagen='',color='%3' where idposicion='%1' and iddeposito='D1'\r\n"
               " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX,POSY,WIDTH,HEIGHT,COLOR,IMAGEN) VALUES('D1','%1','%2','1','2','3','%3','')")
        .arg(codigo)
        .arg(x)
        .arg(color);
}

struct Paso {
    const char *sql;
    const char *consulta;   // gives the value the statement left
    const char *esperado;
};

// Each row runs after the one before on the same connection; rows of one shape differ only in literals.
TEST_F(Lotes, MismaFormaConOtrosLiterales)
{
    Abre();
    const Paso pasos[] = {
        {"UPDATE MA_POSICIONES SET DESCRIPCION='O''Brien' WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "O'Brien"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION='dos '' comillas ''' WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "dos ' comillas '"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION=N'Depósito ñandú' WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "Depósito ñandú"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION=N'' WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", ""},
        {"UPDATE MA_POSICIONES SET POSY=-5 WHERE IDPOSICION='A'", "SELECT POSY FROM MA_POSICIONES WHERE IDPOSICION='A'", "-5"},
        {"UPDATE MA_POSICIONES SET POSY=+7 WHERE IDPOSICION='A'", "SELECT POSY FROM MA_POSICIONES WHERE IDPOSICION='A'", "7"},
        {"UPDATE MA_POSICIONES SET POSY=- 12 WHERE IDPOSICION='A'", "SELECT POSY FROM MA_POSICIONES WHERE IDPOSICION='A'", "-12"},
        // '+' joins texts and adds numbers: the lifted literals keep their types.
        {"UPDATE MA_POSICIONES SET DESCRIPCION='10' + '5' WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "105"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION=10 + 5 WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "15"},
        // Comparisons keep the server's collation: case and trailing blanks ignored.
        {"UPDATE MA_POSICIONES SET POSX=3 WHERE IDPOSICION='a01  ' AND IDDEPOSITO='d1'",
         "SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A01'", "3"},
        {"UPDATE MA_POSICIONES SET POSX=4 WHERE IDPOSICION IN ('a', 'b ')",
         "SELECT SUM(POSX) FROM MA_POSICIONES", "11"},
        {"UPDATE MA_POSICIONES SET POSX=6 WHERE IDPOSICION IN ('A01', 'zz')",
         "SELECT SUM(POSX) FROM MA_POSICIONES", "14"},
        // TOP n and ORDER BY n keep their numbers.
        {"UPDATE MA_POSICIONES SET POSX=1 WHERE IDPOSICION IN (SELECT TOP 1 IDPOSICION FROM MA_POSICIONES ORDER BY 1 DESC)",
         "SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='B'", "1"},
        {"UPDATE MA_POSICIONES SET POSX=2 WHERE IDPOSICION IN (SELECT TOP 2 IDPOSICION FROM MA_POSICIONES ORDER BY 1 DESC)",
         "SELECT SUM(POSX) FROM MA_POSICIONES", "8"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION=CONVERT(varchar(3), 'abcdef') WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "abc"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION=CONVERT(varchar(4), 'abcdef') WHERE IDPOSICION='A'",
         "SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A'", "abcd"},
        // A quoted name stays a name.
        {"INSERT INTO MA_POSICIONES_NOTAS ('IDDEPOSITO', 'IDPOSICION', NOTA) VALUES ('D1', 'A', 'n1')",
         "SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A'", "n1"},
    };
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.sql);
        m_cnn.Execute(QString::fromUtf8(p.sql));
        EXPECT_EQ(Valor(QString::fromUtf8(p.consulta)).toString().toStdString(), p.esperado);
    }
    // A query's column names are its own text, literals included.
    auto rs = m_cnn.Execute(QStringLiteral("SELECT 'x', 5 FROM TA_DEPOSITO WHERE IDDEPOSITO='D1'"));
    EXPECT_EQ(rs->Fields(0).Name(), QStringLiteral("'x'"));
    EXPECT_EQ(rs->Fields(1).Name(), QStringLiteral("5"));
}

// 2,000 boxes, half already stored: one shape kept, and a second save with other values.
TEST_F(Lotes, LoteLargoDeUnaForma)
{
    Abre();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        QString lote = QStringLiteral("BEGIN TRANSACTION\r\n");
        for (int k = 0; k < 2000; ++k)
            lote += Caja(QStringLiteral("C%1").arg(k, 4, 10, QLatin1Char('0')), k + vuelta, QString::number(k % 7));
        if (vuelta == 0) {   // the first save finds half of them stored
            QString previas = QStringLiteral("BEGIN TRANSACTION ");
            for (int k = 0; k < 2000; k += 2)
                previas += QStringLiteral("INSERT INTO MA_POSICIONES (IDDEPOSITO,IDPOSICION) VALUES ('D1','C%1') ")
                               .arg(k, 4, 10, QLatin1Char('0'));
            m_cnn.Execute(previas + QStringLiteral("COMMIT"));
        }
        long filas = 0;
        m_cnn.Execute(lote, &filas);
        m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        EXPECT_EQ(filas, 2000);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION LIKE 'C%'")).toInt(), 2000);
        EXPECT_EQ(Valor(QStringLiteral("SELECT SUM(POSX) FROM MA_POSICIONES WHERE IDPOSICION LIKE 'C%'")).toLongLong(),
                  1999LL * 2000 / 2 + 2000LL * vuelta);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COLOR FROM MA_POSICIONES WHERE IDPOSICION='C1234'")).toString(),
                  QString::number(1234 % 7));
    }
    EXPECT_GE(Proveedor().PiezasEnCache(), 3);
    EXPECT_LE(Proveedor().PiezasEnCache(), 12);
}

// The update-or-insert keeps the server's outcome whichever way it is run: the UPDATE alone when
// the check finds the row, the INSERT alone when it does not, and a trigger or other values in the
// check left to the check itself.
TEST_F(Lotes, ExisteActualizaSinoInserta)
{
    Abre();
    const QString forma = QStringLiteral(
        "if exists (select idposicion from ma_posiciones where idposicion='%1' and iddeposito='D1')\r\n"
        "UPDATE ma_POSICIONES SET POSX=%3 where idposicion='%2' and iddeposito='D1'\r\n"
        " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX) VALUES('D1','%2',%3)");
    const QString suma = QStringLiteral("SELECT COUNT(*) * 1000 + SUM(POSX) FROM MA_POSICIONES");
    struct Caso {
        const char *buscada, *escrita;
        int posx;
        const char *trigger;   // created before the batch
        int esperado;          // rows * 1000 + sum of POSX
    } casos[] = {
        {"A", "A", 7, nullptr, 3127},     // stored: updated
        {"N1", "N1", 5, nullptr, 4132},   // missing: inserted
        {"a ", "A", 9, nullptr, 4134},    // the server's comparison finds it
        {"A", "N2", 3, nullptr, 4134},    // check finds A, the UPDATE of N2 changes nothing, no INSERT
        {"N3", "A", 4, nullptr, 5138},    // check misses N3: the INSERT of A meets the stored key
        {"A", "A", 11, "CREATE TRIGGER IGNORA BEFORE UPDATE ON MA_POSICIONES BEGIN SELECT RAISE(IGNORE); END", 5138},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.buscada + std::string(" / ") + c.escrita);
        if (c.trigger) sqlite::EjecutaScriptNativo(m_archivo, QString::fromLatin1(c.trigger));
        const QString lote = forma.arg(QLatin1String(c.buscada), QLatin1String(c.escrita)).arg(c.posx);
        if (QLatin1String(c.buscada) == QLatin1String("N3")) {
            Falla(m_cnn, lote);   // the INSERT meets the stored key
            EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, nativeDuplicateKey);
            m_cnn.Execute(QStringLiteral("INSERT INTO MA_POSICIONES (IDDEPOSITO,IDPOSICION,POSX) VALUES('D1','N3',4)"));
        } else {
            m_cnn.Execute(lote);
        }
        EXPECT_EQ(Valor(suma).toInt(), c.esperado);
    }
    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral("DROP TRIGGER IGNORA"));

    // A value the stored row refuses fails the UPDATE as it would alone.
    const ErrorVB e = Falla(m_cnn, forma.arg(QLatin1String("B"), QLatin1String("B")).arg(QLatin1String("-1")));
    ASSERT_EQ(m_cnn.Errors().Count(), 2);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, nativeConstraint);
    EXPECT_EQ(m_cnn.Errors().Item(1).NativeError, 3621);
    EXPECT_NE(e.Number, 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='B'")).toInt(), 120);
}

// A text written into an integer column is stored as the number it converts to, or refused with the
// server's message; a text column keeps the text as it is.
TEST_F(Lotes, TextoEnColumnaEntera)
{
    Abre();
    const struct {
        const char *valor;
        const char *posx;     // POSX as stored, typeof and value; empty: refused
        const char *error;    // start of the message when refused
    } casos[] = {
        {"12", "integer 12", nullptr},   {"+5", "integer 5", nullptr},     {"-0", "integer 0", nullptr},
        {"007", "integer 7", nullptr},   {" 8 ", "integer 8", nullptr},    {"", "integer 0", nullptr},
        {"2147483647", "integer 2147483647", nullptr},
        {"2147483648", "", "The conversion of the varchar value '2147483648' overflowed an int column"},
        {"99999999999999999999", "", "The conversion of the varchar value '99999999999999999999' overflowed"},
        {"1x", "", "Conversion failed when converting the varchar value '1x' to data type int"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        const QString lote = QStringLiteral("UPDATE MA_POSICIONES SET POSX='%1', COLOR='%1' WHERE IDPOSICION='A'").arg(QLatin1String(c.valor));
        if (c.error) {
            const ErrorVB e = Falla(m_cnn, lote);
            EXPECT_TRUE(e.Description.startsWith(QLatin1String(c.error))) << e.Description.toStdString();
            continue;
        }
        m_cnn.Execute(lote);
        EXPECT_EQ(Valor(QStringLiteral("SELECT typeof(POSX) || ' ' || POSX FROM MA_POSICIONES WHERE IDPOSICION='A'")).toString().toStdString(),
                  c.posx);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COLOR FROM MA_POSICIONES WHERE IDPOSICION='A'")).toString(), QLatin1String(c.valor));
    }
}

// The side of a comparison a kept piece binds is compared as the server compares it: a text against a
// text column under its collation, a text against a date column read as a date (refused when it
// names no day), a number against a text column converting the column; the same on the piece's first run and when it is kept.
TEST_F(Lotes, LadosDeComparacionEnPiezasGuardadas)
{
    Abre();
    m_cnn.Execute(QStringLiteral("INSERT INTO AUX_ERR (Proceso, fecha, Error) VALUES ('p', '20261213', 0)"));
    const struct {
        const char *sql;      // %1: a number that differs on each run
        long filas;           // rows written; -1: refused
        const char *error;    // start of the message when refused
    } casos[] = {
        {"UPDATE MA_POSICIONES SET POSX=%1 WHERE IDPOSICION='a ' AND IDDEPOSITO='D1'", 1, nullptr},
        {"UPDATE MA_POSICIONES SET POSX=%1 WHERE IDPOSICION='Z' AND IDDEPOSITO='D1'", 0, nullptr},
        {"UPDATE AUX_ERR SET Error=%1 WHERE fecha='13/12/2026'", 1, nullptr},
        {"UPDATE AUX_ERR SET Error=%1 WHERE fecha='14/12/2026'", 0, nullptr},
        {"UPDATE AUX_ERR SET Error=%1 WHERE fecha='31/02/2026'", -1, "The conversion of a varchar data type to a datetime"},
        {"UPDATE MA_POSICIONES SET POSX=%1 WHERE IDPOSICION=5", -1, "Conversion failed when converting the varchar value 'A' to data type int"},
    };
    for (const auto &c : casos) {
        for (int vuelta = 1; vuelta <= 3; ++vuelta) {
            SCOPED_TRACE(c.sql + std::string(" / ") + std::to_string(vuelta));
            const QString lote = QString::fromUtf8(c.sql).arg(vuelta);
            if (c.error) {
                const ErrorVB e = Falla(m_cnn, lote);
                EXPECT_TRUE(e.Description.contains(QString::fromUtf8(c.error))) << e.Description.toStdString();
                continue;
            }
            long filas = -2;
            m_cnn.Execute(lote, &filas);
            EXPECT_EQ(filas, c.filas);
        }
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A'")).toInt(), 3);
    EXPECT_EQ(Valor(QStringLiteral("SELECT Error FROM AUX_ERR WHERE Proceso='p'")).toInt(), 3);
}

// The memory of a long batch stays for the next one through the short ones between them (the
// COMMIT after a save); a much shorter long batch, or SueltaMemoria, gives it back.
TEST_F(Lotes, MemoriaDelLoteLargoSeGuardaAcotada)
{
    Abre();
    auto largo = [](int cajas) {
        QString lote = QStringLiteral("BEGIN TRANSACTION");
        for (int k = 0; k < cajas; ++k) lote += Caja(QStringLiteral("M%1").arg(k), k, QStringLiteral("255"));
        return lote;
    };
    const QString grande = largo(20000);
    m_cnn.Execute(grande);
    m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
    const qsizetype guardada = Proveedor().MemoriaDeLote();
    EXPECT_GT(guardada, 4 << 20);
    m_cnn.Execute(grande);
    m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(Proveedor().MemoriaDeLote(), guardada);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION LIKE 'M%'")).toInt(), 20000);

    m_cnn.Execute(largo(100));
    m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_LT(Proveedor().MemoriaDeLote(), guardada / 10);
    m_cnn.SueltaMemoria();
    EXPECT_EQ(Proveedor().MemoriaDeLote(), 0);
    m_cnn.Execute(largo(3));
    EXPECT_EQ(m_cnn.provider()->NivelTransaccion(), 1);
    m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
}

// A text column the conversion never changes takes each value as written; when another connection
// makes it a char(n) column, its values are padded to n again.
TEST_F(Lotes, ColumnaDeTextoSinConversionYTrasCambioAChar)
{
    Abre();
    const QString alta = QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA,COLOR) VALUES('D1','%1',%2,%3)");
    const struct {
        const char *nota, *color;   // as written in the batch
        const char *guardado;       // typeof(NOTA) || '|' || NOTA || '|' || COLOR (text columns keep numbers as text)
    } casos[] = {
        {"'ab'", "'7'", "text|ab|7"},       {"'007'", "007", "text|007|7"},   {"''", "''", "text||"},
        {"'D''Angelo'", "'x'", "text|D'Angelo|x"}, {"12", "12", "text|12|12"},
    };
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        if (vuelta == 1)
            sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral(
                "DROP TABLE MA_POSICIONES_NOTAS; CREATE TABLE MA_POSICIONES_NOTAS (IDDEPOSITO varchar(10) COLLATE SQLSRV NOT NULL, "
                "IDPOSICION varchar(10) COLLATE SQLSRV NOT NULL, POSX int, POSY int, NOTA char(6) COLLATE SQLSRV, WIDTH int, "
                "HEIGHT int, COLOR varchar(20) COLLATE SQLSRV);"));
        m_cnn.Execute(QStringLiteral("DELETE FROM MA_POSICIONES_NOTAS"));
        QString lote;
        for (size_t k = 0; k < std::size(casos); ++k)
            lote += alta.arg(k).arg(QLatin1String(casos[k].nota), QLatin1String(casos[k].color)) + QStringLiteral("\r\n");
        m_cnn.Execute(lote);
        for (size_t k = 0; k < std::size(casos); ++k) {
            SCOPED_TRACE(casos[k].nota);
            QString esperado = QLatin1String(casos[k].guardado);
            if (vuelta == 1) {   // char(6): padded
                QStringList partes = esperado.split(u'|');
                partes[1] = partes[1].leftJustified(6, u' ');
                esperado = partes.join(u'|');
            }
            EXPECT_EQ(Valor(QStringLiteral("SELECT typeof(NOTA) || '|' || NOTA || '|' || COLOR FROM MA_POSICIONES_NOTAS "
                                           "WHERE IDPOSICION='%1'").arg(k)).toString(), esperado);
        }
    }
}

// SQLSRV_VALOR itself on texts written into integer columns: the number, or the server's message.
TEST_F(Lotes, ValorDeTextoEnColumnaEntera)
{
    Abre();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite::RegistraExtensiones(db);
    const struct {
        const char *columna, *valor;
        const char *resultado;   // typeof and value, or the start of the error
    } casos[] = {
        {"POSX", "12", "integer 12"},       {"POSX", "+5", "integer 5"},      {"POSX", "-0", "integer 0"},
        {"POSX", "-7", "integer -7"},       {"POSX", "007", "integer 7"},     {"POSX", " 8 ", "integer 8"},
        {"POSX", "", "integer 0"},          {"POSX", "2147483647", "integer 2147483647"},
        {"POSX", "-2147483648", "integer -2147483648"},
        {"POSX", "2147483648", "The conversion of the varchar value '2147483648' overflowed an int column."},
        {"POSX", "-2147483649", "The conversion of the varchar value '-2147483649' overflowed an int column."},
        {"POSX", "99999999999999999999", "The conversion of the varchar value '99999999999999999999' overflowed an int"},
        {"POSX", "1x", "Conversion failed when converting the varchar value '1x' to data type int."},
        {"POSX", "+", "Conversion failed when converting the varchar value '+' to data type int."},
        {"POSX", "1 2", "Conversion failed when converting the varchar value '1 2' to data type int."},
        {"POSX", "\xd9\xa3", "Conversion failed when converting the varchar value"},   // an Arabic-Indic digit
        {"NIVEL", "255", "integer 255"},
        {"NIVEL", "256", "The conversion of the varchar value '256' overflowed an INT1 column. Use a larger integer column."},
        {"NIVEL", "-1", "The conversion of the varchar value '-1' overflowed an INT1 column. Use a larger integer column."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        const QByteArray sql = QByteArray("SELECT typeof(v) || ' ' || v FROM (SELECT SQLSRV_VALOR('")
                               + (QByteArray(c.columna) == "NIVEL" ? "AUX_ERR" : "MA_POSICIONES") + "', '" + c.columna + "', ?1) AS v)";
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, c.valor, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        const QString obtenido = rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                                  : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        EXPECT_TRUE(obtenido.startsWith(QString::fromUtf8(c.resultado))) << obtenido.toStdString();
        EXPECT_EQ(rc == SQLITE_ROW, QByteArray(c.resultado).startsWith("integer"));
    }
    sqlite3_close(db);
}

// The failing statement deep in a batch is the one reported; it ends alone, as on the server without
// XACT_ABORT: the statements after it still run, inside the open transaction.
TEST_F(Lotes, ErrorEnLaSentencia1500)
{
    Abre();
    QString lote = QStringLiteral("BEGIN TRANSACTION\r\n");
    for (int k = 1; k <= 2000; ++k) {
        const QString codigo = k == 1500 ? QStringLiteral("DEMASIADO_LARGO") : QStringLiteral("N%1").arg(k);
        lote += QStringLiteral("INSERT INTO MA_POSICIONES (IDDEPOSITO,IDPOSICION,POSX) VALUES('D1','%1',%2)\r\n").arg(codigo).arg(k);
    }
    const ErrorVB e = Falla(m_cnn, lote);
    EXPECT_EQ(e.Number, adErrTruncation);
    ASSERT_EQ(m_cnn.Errors().Count(), 2);   // the error, then "The statement has been terminated."
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, nativeTruncation);
    EXPECT_EQ(m_cnn.Errors().Item(1).NativeError, 3621);
    EXPECT_EQ(m_cnn.provider()->NivelTransaccion(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES")).toInt(), 3 + 1999);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION='N1500'")).toInt(), 0);
    m_cnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES")).toInt(), 3);

    // A duplicate key in the same place gives its own error.
    lote.replace(QLatin1String("'DEMASIADO_LARGO'"), QLatin1String("'n1 '"));
    Falla(m_cnn, lote);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, nativeDuplicateKey);
    EXPECT_EQ(m_cnn.provider()->NivelTransaccion(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES")).toInt(), 3 + 1999);
    m_cnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
}

// A batch that cannot be translated runs none of its statements, wherever the fault is.
TEST_F(Lotes, LoteIntraducibleNoEjecutaNada)
{
    Abre();
    const QString lote = QStringLiteral(
        "INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA) VALUES('D1','A','uno')\r\n"
        "INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA) VALUES('D1','B','dos')\r\n"
        "DECLARE @x int");
    for (int vez = 0; vez < 2; ++vez) {
        const ErrorVB e = Falla(m_cnn, lote);
        EXPECT_EQ(e.Number, adErrSyntax);
        EXPECT_TRUE(e.Description.contains(QLatin1String("DECLARE"))) << e.Description.toStdString();
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS")).toInt(), 0);
    }
    // Blocks and nested conditions still run as written.
    const QString bloques = QStringLiteral(
        "IF EXISTS (SELECT * FROM MA_POSICIONES WHERE IDPOSICION='%1') BEGIN UPDATE MA_POSICIONES SET POSX=%2 WHERE IDPOSICION='%1' "
        "UPDATE MA_POSICIONES SET POSY=%2 WHERE IDPOSICION='%1' END ELSE IF '%1' = 'Z' INSERT INTO MA_POSICIONES (IDDEPOSITO,IDPOSICION,POSX) "
        "VALUES ('D1','%1',%2) ELSE INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA) VALUES('D1','%1','no')");
    m_cnn.Execute(bloques.arg(QStringLiteral("A")).arg(40) + bloques.arg(QStringLiteral("Z")).arg(41)
                  + bloques.arg(QStringLiteral("Y")).arg(42));
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSX + POSY FROM MA_POSICIONES WHERE IDPOSICION='A'")).toInt(), 80);
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='Z'")).toInt(), 41);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IDPOSICION FROM MA_POSICIONES_NOTAS")).toString(), QStringLiteral("Y"));
}

// Kept statements follow schema changes made by another connection.
TEST_F(Lotes, SentenciaGuardadaTrasCambioDeEsquema)
{
    Abre();
    const QString guarda = QStringLiteral("UPDATE MA_POSICIONES_NOTAS SET NOTA='%1' WHERE IDDEPOSITO='D1'");
    m_cnn.Execute(QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA) VALUES('D1','A','x')"));
    m_cnn.Execute(guarda.arg(QStringLiteral("antes")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT * FROM MA_POSICIONES_NOTAS")).toString(), QStringLiteral("D1"));

    // The table again with its columns in another order and one more.
    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral(
        "DROP TABLE MA_POSICIONES_NOTAS; CREATE TABLE MA_POSICIONES_NOTAS (NOTA varchar(255) COLLATE SQLSRV, "
        "EXTRA int, IDDEPOSITO varchar(10) COLLATE SQLSRV NOT NULL, IDPOSICION varchar(10) COLLATE SQLSRV);"
        "INSERT INTO MA_POSICIONES_NOTAS VALUES ('x', 7, 'D1', 'A');"));
    m_cnn.Execute(guarda.arg(QStringLiteral("despues")));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT * FROM MA_POSICIONES_NOTAS"));
    ASSERT_EQ(rs->FieldCount(), 4);
    EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("despues"));
    EXPECT_EQ(rs->Fields(1).Value().toInt(), 7);

    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral("DROP TABLE MA_POSICIONES_NOTAS;"));
    const ErrorVB e = Falla(m_cnn, guarda.arg(QStringLiteral("sin tabla")));
    EXPECT_EQ(e.Number, adErrNoObject);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 208);
    EXPECT_EQ(e.Description, QStringLiteral("Invalid object name 'MA_POSICIONES_NOTAS'."));
}

// A query kept prepared gives what the table holds on each run, and its new columns after this
// connection changed the table.
TEST_F(Lotes, ConsultaGuardadaTrasCambioDeEsquemaPropio)
{
    Abre();
    const QString consulta = QStringLiteral("SELECT * FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO = 'D1'");
    EXPECT_EQ(m_cnn.Execute(consulta)->RecordCount(), 0);
    m_cnn.Execute(QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,IDPOSICION,NOTA) VALUES('D1','A','x')"));
    auto rs = m_cnn.Execute(consulta);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->FieldCount(), 8);
    EXPECT_EQ(rs->Fields(QStringLiteral("NOTA")).Value().toString(), QStringLiteral("x"));

    m_cnn.Execute(QStringLiteral("DROP TABLE MA_POSICIONES_NOTAS"));
    m_cnn.Execute(QStringLiteral("CREATE TABLE MA_POSICIONES_NOTAS (NOTA varchar(255), EXTRA int, IDDEPOSITO varchar(10))"));
    m_cnn.Execute(QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS VALUES ('y', 7, 'D1')"));
    rs = m_cnn.Execute(consulta);
    ASSERT_EQ(rs->FieldCount(), 3);
    EXPECT_EQ(rs->Fields(0).Name(), QStringLiteral("NOTA"));
    EXPECT_EQ(rs->Fields(1).Type(), adInteger);
    EXPECT_EQ(rs->Fields(QStringLiteral("NOTA")).Value().toString(), QStringLiteral("y"));
    EXPECT_EQ(rs->Fields(QStringLiteral("EXTRA")).Value().toInt(), 7);

    m_cnn.Execute(QStringLiteral("DROP TABLE MA_POSICIONES_NOTAS"));
    const ErrorVB e = Falla(m_cnn, consulta);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 208);
    EXPECT_EQ(e.Description, QStringLiteral("Invalid object name 'MA_POSICIONES_NOTAS'."));
}

// The texts of a query's WHERE become parameters; names, the select list, other clauses and
// anything not plainly a text stay as written.
TEST(LevantaTextos, SoloLosTextosDelWhere)
{
    struct Caso {
        const char *sql;
        const char *forma;   // nullptr: nothing lifted
        std::vector<QByteArray> textos;
    };
    const Caso casos[] = {
        {"SELECT 'a' AS x FROM t WHERE c = 'b' AND d LIKE 'c%' ESCAPE '\\' ORDER BY 'd'",
         "SELECT 'a' AS x FROM t WHERE c = ? AND d LIKE ? ESCAPE ? ORDER BY 'd'", {"b", "c%", "\\"}},
        {"select * from t where c = 'it''s' and d = 'Depósito' group by c having c <> 'x'",
         "select * from t where c = ? and d = ? group by c having c <> 'x'", {"it's", "Depósito"}},
        {"SELECT (SELECT 'n' FROM u WHERE u.a = 'p') FROM t WHERE t.b IN (SELECT b FROM u WHERE e = 'q') UNION SELECT 'r' FROM v WHERE f = 's'",
         "SELECT (SELECT 'n' FROM u WHERE u.a = 'p') FROM t WHERE t.b IN (SELECT b FROM u WHERE e = ?) UNION SELECT 'r' FROM v WHERE f = ?",
         {"q", "s"}},
        {"SELECT * FROM t WHERE \"it's\" = [a'b] AND c = x'00' AND d = 'e' -- 'f'\n",
         "SELECT * FROM t WHERE \"it's\" = [a'b] AND c = x'00' AND d = ? -- 'f'\n", {"e"}},
        {"SELECT * FROM t WHERE c IN (SELECT d AS 'e' FROM u) AND t.'f' = 1", nullptr, {}},
        {"SELECT * FROM t WHERE c = 1", nullptr, {}},
        {"SELECT * FROM t WHERE c = ? AND d = 'x'", nullptr, {}},
        {"UPDATE t SET c = 'a' WHERE d = 'b'", nullptr, {}},
        {"SELECTx FROM t WHERE d = 'b'", nullptr, {}},
        {"SELECT * FROM t WHERE d = 'sin cerrar", nullptr, {}},
    };
    for (const Caso &c : casos) {
        QByteArray forma;
        std::vector<QByteArray> textos;
        const bool levanta = ProveedorSqlite::LevantaTextos(QByteArray(c.sql), forma, textos);
        EXPECT_EQ(levanta, c.forma != nullptr) << c.sql;
        if (!levanta || !c.forma) continue;
        EXPECT_EQ(forma, QByteArray(c.forma)) << c.sql;
        EXPECT_EQ(textos, c.textos) << c.sql;
    }
}

// Queries that differ only in the texts of their WHERE share one translation and prepared
// statement, and each gives its own rows; the select list keeps its names and values.
TEST_F(Lotes, ConsultasDeUnaFormaCompartenSentencia)
{
    Abre();
    m_cnn.Execute(QStringLiteral("UPDATE MA_POSICIONES SET DESCRIPCION = 'O''Brien ñ' WHERE IDPOSICION = 'B'"));
    const QString consulta = QStringLiteral("SELECT 'fijo', IDPOSICION, DESCRIPCION FROM MA_POSICIONES WHERE IDDEPOSITO = 'D1' "
                                            "AND DESCRIPCION LIKE '%1' ORDER BY IDPOSICION");
    const struct {
        const char *patron;
        std::vector<const char *> filas;
    } casos[] = {
        {"Nave%", {"A"}}, {"o''brien%", {"B"}}, {"%ñ", {"B"}}, {"Calle _", {"A01"}}, {"nada%", {}},
    };
    const int antes = Proveedor().PiezasTraducidas();
    for (const auto &c : casos) {
        auto rs = m_cnn.Execute(consulta.arg(QString::fromUtf8(c.patron)));
        ASSERT_EQ(rs->FieldCount(), 3);
        EXPECT_EQ(rs->Fields(0).Name(), QStringLiteral("'fijo'"));
        std::vector<QString> filas;
        for (; !rs->EOF_(); rs->MoveNext()) {
            EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("fijo"));
            filas.push_back(rs->Fields(1).Value().toString());
        }
        std::vector<QString> esperadas;
        for (const char *f : c.filas) esperadas.push_back(QLatin1String(f));
        EXPECT_EQ(filas, esperadas) << c.patron;
    }
    // One translation for every pattern, and one of the form without ranges for those that are no prefix.
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes + 2);

    // A text the collation compares as the server does: case and trailing blanks aside.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION = 'a01  '")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION = 'A02'")).toInt(), 0);
}

// A lookup repeated with other values runs the statement kept for its form: no translation, no
// prepare. What the translation read of the schema is read again after another connection
// changed it: the same form over a number column is no longer searched as text.
TEST_F(Lotes, ConsultaRepetidaSigueAlEsquema)
{
    Abre();
    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral(
        "CREATE TABLE T_PREFIJO (C varchar(10) COLLATE SQLSRV); CREATE INDEX IX_T_PREFIJO ON T_PREFIJO (C);"
        "INSERT INTO T_PREFIJO VALUES ('ab'), ('cb'), ('ba'), ('b1'), ('B2'), ('bn\u0303'), (NULL);"));
    const QString consulta = QStringLiteral("SELECT COUNT(*) AS N FROM T_PREFIJO WHERE C LIKE '%1'");
    const struct {
        const char *patron;
        int filas;
    } casos[] = {{"b%", 4}, {"%b", 2}, {"B1%", 1}, {"bn%", 1}, {"_b", 2}, {"%", 6}, {"z%", 0}};
    const int antes = Proveedor().PiezasTraducidas();
    for (const auto &c : casos) EXPECT_EQ(Valor(consulta.arg(QLatin1String(c.patron))).toInt(), c.filas) << c.patron;
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes + 2);   // the form, and the form without ranges

    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral(
        "DROP TABLE T_PREFIJO; CREATE TABLE T_PREFIJO (C int); INSERT INTO T_PREFIJO VALUES (12), (22), (3);"));
    EXPECT_EQ(Valor(consulta.arg(QStringLiteral("%2"))).toInt(), 2);
    EXPECT_EQ(Valor(consulta.arg(QStringLiteral("1%"))).toInt(), 1);
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes + 3);   // a number column's LIKE has no range to leave out
}

// A kept statement that failed on one value runs on the next, released in between: another
// connection can write.
TEST_F(Lotes, ConsultaGuardadaSobreviveAlError)
{
    Abre();
    const QString consulta = QStringLiteral("SELECT COUNT(*) AS N FROM MA_POSICIONES WHERE POSX = '%1'");
    EXPECT_EQ(Valor(consulta.arg(10)).toInt(), 1);
    const int antes = Proveedor().PiezasTraducidas();
    const ErrorVB e = Falla(m_cnn, consulta.arg(QStringLiteral("diez")));
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 245);
    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral("UPDATE MA_POSICIONES SET POSX = 10 WHERE IDPOSICION = 'B';"));
    EXPECT_EQ(Valor(consulta.arg(10)).toInt(), 2);
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes);
}

// The other program's connection, on the same file.
struct OtraConexion {
    sqlite3 *db = nullptr;
    explicit OtraConexion(const QString &archivo)
    {
        sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite::RegistraExtensiones(db);
    }
    ~OtraConexion() { sqlite3_close_v2(db); }
    int Ejecuta(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// A batch of kept queries reads in one transaction with the schema version it checks, and lets
// the file go when it ends: another connection writes at once, without waiting.
TEST_F(Lotes, LoteDeConsultasSueltaElArchivo)
{
    Abre();
    const QString lote = QStringLiteral("SELECT COUNT(*) AS N FROM MA_POSICIONES WHERE IDDEPOSITO = 'D1' AND IDPOSICION LIKE '%1%'\r\n"
                                        "SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION = '%1'");
    EXPECT_EQ(Valor(lote.arg(QStringLiteral("B"))).toInt(), 1);
    const int antes = Proveedor().PiezasTraducidas();
    OtraConexion otra(m_archivo);
    for (const char *codigo : {"B", "A01", "A"}) {
        EXPECT_EQ(Valor(lote.arg(QLatin1String(codigo))).toInt(), codigo[1] ? 1 : codigo[0] == 'A' ? 2 : 1) << codigo;
        EXPECT_EQ(otra.Ejecuta("UPDATE MA_POSICIONES SET POSY = POSY + 1 WHERE IDPOSICION = 'A'"), SQLITE_OK) << codigo;
    }
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSY FROM MA_POSICIONES WHERE IDPOSICION = 'A'")).toInt(), 23);
}

// A kept piece that writes, run while another connection holds the write lock, waits for it as
// any statement does (the wait notice is told) and is written once the lock is released.
TEST_F(Lotes, PiezaGuardadaQueEscribeEsperaAlOtro)
{
    Abre();
    const QString cambia = QStringLiteral("UPDATE MA_POSICIONES SET POSX = %1 WHERE IDPOSICION = 'A'");
    m_cnn.Execute(cambia.arg(11));
    const int antes = Proveedor().PiezasTraducidas();
    OtraConexion otra(m_archivo);
    ASSERT_EQ(otra.Ejecuta("BEGIN IMMEDIATE"), SQLITE_OK);
    int avisos = 0;
    ADODB::EstableceAvisoEspera([&](qint64 ms) {
        if (ms < 0) return;
        if (++avisos == 2) otra.Ejecuta("COMMIT");
    });
    long filas = 0;
    EXPECT_NO_THROW(m_cnn.Execute(cambia.arg(12), &filas));
    ADODB::EstableceAvisoEspera(nullptr);
    EXPECT_EQ(filas, 1);
    EXPECT_GE(avisos, 2);
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION = 'A'")).toInt(), 12);
}

// A session option may change how statements read: what was kept translated goes, whichever way
// the batch that set it ends.
TEST_F(Lotes, OpcionDeSesionVaciaLoGuardado)
{
    Abre();
    const QString consulta = QStringLiteral("SELECT COUNT(*) AS N FROM MA_POSICIONES WHERE IDPOSICION = '%1'");
    EXPECT_EQ(Valor(consulta.arg(QStringLiteral("A"))).toInt(), 1);
    EXPECT_GE(Proveedor().PiezasEnCache(), 1);
    m_cnn.Execute(QStringLiteral("SET NOCOUNT ON"));
    EXPECT_EQ(Proveedor().PiezasEnCache(), 0);
    const int antes = Proveedor().PiezasTraducidas();
    EXPECT_EQ(Valor(consulta.arg(QStringLiteral("B"))).toInt(), 1);
    EXPECT_EQ(Proveedor().PiezasTraducidas(), antes + 1);
    Falla(m_cnn, QStringLiteral("SET NOCOUNT ON SELECT * FROM NO_EXISTE"));
    EXPECT_EQ(Proveedor().PiezasEnCache(), 0);
}

} // namespace
