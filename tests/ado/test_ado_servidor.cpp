// The embedded file answers as SQL Server: what the server refuses is refused with its number,
// what it accepts gives its answer.
#include "tests/ado/basededatosprueba.h"

#include "ado/sqlite/traduccion/traductorsqlserver.h"
#include "platform/errorvb.h"

#include <sqlite3.h>

namespace {

// One parameter row: the batch text and the exact string Respuesta must return for it. Answers are
// compared as text, so a number is written as it prints, e.g. "120" or "3.500000". A refusal is
// "error" followed by the native number of the first error: 0 for constructs refused by name, as
// Ajenas checks.
struct Caso {
    const char *sql;
    const char *respuesta;   // the first cell ("{null}" for NULL), or "error N"
};

// Lets gtest print a failing parameter as its SQL text rather than as the struct's bytes.
// Argument-dependent lookup finds it because it sits in the same namespace as Caso.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.sql; }

// Fixture shared by the five parameter suites, which are told apart only by their prefix and by a
// "caso" name built from each row's index.
class Servidor : public BaseDeDatosPrueba, public ::testing::WithParamInterface<Caso> {
protected:
    // Turns one batch into a single comparable string. That string is the first column of the
    // first row, "{vacío}" when there is no row, or "{null}" for NULL. When Execute throws
    // ErrorVB, it is "error" plus the first native number. Exceptions of any other type are not
    // caught and end the test.
    QString Respuesta(const QString &sql)
    {
        try {
            auto rs = m_cnn.Execute(sql);
            // Checked before Fields(0), so a batch whose result has no row gives its own answer
            // instead of reading a missing field.
            if (rs->EOF_()) return QStringLiteral("{vacío}");
            const QVariant v = rs->Fields(0).Value();
            return v.isNull() ? QStringLiteral("{null}") : v.toString();
        } catch (const plataforma::ErrorVB &) {
            // Only the first error's number is reported. -1 stands for a throw with an empty error
            // collection; no expected answer in the suites below is negative, so such a throw
            // fails its case.
            const long n = m_cnn.Errors().Count() ? m_cnn.Errors().Item(0).NativeError : -1;
            return QStringLiteral("error %1").arg(n);
        }
    }
};

// gtest builds the fixture anew for every parameter row, so each row calls Abre itself before
// running its batch.
TEST_P(Servidor, Responde)
{
    Abre();
    // Both sides are compared as std::string, so expected texts with accents must match the UTF-8
    // of toStdString. A traced date row: under the dmy login, '2026-12-05' is read as year, day,
    // month, i.e. 12 May, hence "2026-05-12 00:00:00". Read the same way, '2026-12-13' names month
    // 13 and gives error 242.
    EXPECT_EQ(Respuesta(QString::fromUtf8(GetParam().sql)).toStdString(), GetParam().respuesta);
}

// Statements the server refuses.
INSTANTIATE_TEST_SUITE_P(
    Rechazos, Servidor,
    ::testing::Values(
        Caso{"SELECT DISTINCT IDDEPOSITO FROM TA_DEPOSITO ORDER BY DESCRIPCION", "error 145"},
        Caso{"SELECT * FROM (SELECT IDDEPOSITO FROM TA_DEPOSITO ORDER BY IDDEPOSITO) x", "error 1033"},
        Caso{"SELECT COUNT(*) FROM TA_DEPOSITO WHERE IDDEPOSITO IN (SELECT IDDEPOSITO FROM MA_POSICIONES ORDER BY 1)", "error 1033"},
        Caso{"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES", "error 8120"},
        Caso{"SELECT IDDEPOSITO, DESCRIPCION, COUNT(*) FROM MA_POSICIONES GROUP BY IDDEPOSITO", "error 8120"},
        Caso{"SELECT IDDEPOSITO FROM MA_POSICIONES GROUP BY IDDEPOSITO HAVING POSX > 1", "error 8121"},
        Caso{"SELECT IDDEPOSITO FROM MA_POSICIONES GROUP BY IDDEPOSITO ORDER BY POSX", "error 8127"},
        Caso{"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES GROUP BY 1", "error 164"},
        Caso{"SELECT (SELECT IDPOSICION FROM MA_POSICIONES) AS X", "error 512"},
        Caso{"SELECT DESCRIPCION FROM TA_DEPOSITO WHERE IDDEPOSITO = (SELECT IDDEPOSITO FROM MA_POSICIONES GROUP BY IDDEPOSITO, POSX)",
             "error 512"},
        Caso{"IF (SELECT IDPOSICION FROM MA_POSICIONES) = 'A' SELECT 1", "error 512"},
        Caso{"SELECT IDDEPOSITO FROM TA_DEPOSITO a, MA_POSICIONES b", "error 209"},
        Caso{"SELECT IDDEPOSITO FROM TA_DEPOSITO ORDER BY 2", "error 108"},
        Caso{"SELECT \"nada\" FROM TA_DEPOSITO", "error 207"},
        Caso{"SELECT IDDEPOSITO FROM TA_DEPOSITO UNION SELECT IDPOSICION FROM MA_POSICIONES ORDER BY DESCRIPCION",
             "error 104"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Their close relatives the server accepts.
INSTANTIATE_TEST_SUITE_P(
    Aceptadas, Servidor,
    ::testing::Values(
        Caso{"SELECT DISTINCT t.IDDEPOSITO FROM TA_DEPOSITO t ORDER BY IDDEPOSITO", "D1"},
        Caso{"SELECT DISTINCT IDDEPOSITO AS D FROM TA_DEPOSITO ORDER BY D DESC", "D2"},
        Caso{"SELECT TOP 1 X FROM (SELECT TOP 5 IDDEPOSITO AS X FROM TA_DEPOSITO ORDER BY IDDEPOSITO DESC) q", "D2"},
        Caso{"SELECT IDDEPOSITO, COUNT(*) AS N FROM MA_POSICIONES GROUP BY IDDEPOSITO ORDER BY COUNT(*) DESC", "D1"},
        Caso{"SELECT UPPER(p.IDDEPOSITO) FROM MA_POSICIONES p GROUP BY UPPER(p.IDDEPOSITO)", "D1"},
        Caso{"SELECT (SELECT IDPOSICION FROM MA_POSICIONES WHERE IDPOSICION = 'A01') AS X", "A01"},
        Caso{"SELECT (SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION = 'ZZ')", "{null}"},
        Caso{"SELECT COUNT(*) FROM TA_DEPOSITO d WHERE 'nave a' = (SELECT DESCRIPCION FROM MA_POSICIONES p "
             "WHERE p.IDDEPOSITO = d.IDDEPOSITO AND p.IDPOSICION = 'A')", "1"},
        Caso{"SELECT (SELECT TOP 1 IDPOSICION FROM MA_POSICIONES ORDER BY IDPOSICION DESC)", "B"},
        Caso{"SELECT (SELECT MAX(POSX) FROM MA_POSICIONES)", "120"},
        Caso{"SELECT \"IDDEPOSITO\" FROM TA_DEPOSITO ORDER BY 1", "D1"},
        Caso{"SELECT MAX(POSX) - MIN(POSX) FROM MA_POSICIONES", "120"},
        Caso{"IF EXISTS (SELECT IDDEPOSITO FROM MA_POSICIONES) SELECT 'si' ELSE SELECT 'no'", "si"},
        Caso{"SELECT X = IDDEPOSITO FROM TA_DEPOSITO WHERE IDDEPOSITO = 'D1'", "D1"},
        Caso{"SELECT IDDEPOSITO = 'z' FROM TA_DEPOSITO WHERE IDDEPOSITO = 'D1'", "z"},
        Caso{"SELECT IDDEPOSITO FROM TA_DEPOSITO ORDER BY IDDEPOSITO OFFSET 1 ROWS FETCH NEXT 1 ROWS ONLY", "D2"},
        Caso{"SELECT COUNT(*) FROM (SELECT IDDEPOSITO FROM TA_DEPOSITO ORDER BY IDDEPOSITO OFFSET 1 ROWS) q", "1"},
        Caso{"SELECT 1 /* a /* b */ c */ AS x", "1"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Dates as the dmy login reads and keeps them.
INSTANTIATE_TEST_SUITE_P(
    Fechas, Servidor,
    ::testing::Values(
        Caso{"INSERT INTO AUX_ERR (Proceso, fecha) VALUES ('p', '2026-12-05') SELECT CONVERT(varchar, fecha, 120) FROM AUX_ERR",
             "2026-05-12 00:00:00"},
        Caso{"INSERT INTO AUX_ERR (Proceso, fecha) VALUES ('p', '20261203 10:11:12') SELECT CONVERT(varchar, fecha, 120) FROM AUX_ERR",
             "2026-12-03 10:11:12"},
        Caso{"INSERT INTO AUX_ERR (Proceso, fecha) VALUES ('p', '13/12/26 10:00') SELECT CONVERT(varchar, fecha, 103) FROM AUX_ERR",
             "13/12/2026"},
        Caso{"INSERT INTO AUX_ERR (Proceso, fecha) VALUES ('p', '2026-12-13')", "error 242"},
        Caso{"INSERT INTO AUX_ERR (Proceso, fecha) VALUES ('p', '13/12/2026') SELECT CONVERT(varchar, fecha - 1, 103) FROM AUX_ERR",
             "12/12/2026"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 10:00:00.001' AS datetime), 114)", "10:00:00:000"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 10:00:00.995' AS datetime), 114)", "10:00:00:997"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 10:00:00.992' AS datetime), 114)", "10:00:00:993"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 23:59:59.999' AS datetime), 120)", "2026-12-14 00:00:00"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 10:00:29.998' AS smalldatetime), 120)", "2026-12-13 10:00:00"},
        Caso{"SELECT CONVERT(varchar(30), CAST('13/12/2026 10:00:29.999' AS smalldatetime), 120)", "2026-12-13 10:01:00"},
        Caso{"SELECT CONVERT(varchar, CAST('2026-12-13T10:00:00' AS datetime), 126)", "2026-12-13T10:00:00"},
        Caso{"SELECT CONVERT(varchar, CAST('2026-12-13' AS date), 103)", "13/12/2026"},
        Caso{"SELECT CAST('31/02/2026' AS datetime)", "error 242"},
        Caso{"SELECT DATEPART(weekday, '2026-12-13T00:00:00')", "7"},
        Caso{"SELECT CONVERT(varchar, CAST('2026-12-13T10:00:00' AS datetime), 106)", "error 0"},
        Caso{"SELECT CONVERT(varchar, GETDATE())", "error 0"},
        Caso{"SELECT POSX - 'a' FROM MA_POSICIONES", "error 245"},
        Caso{"SELECT MAX(POSX) - 1 - 1 FROM MA_POSICIONES", "118"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Numbers, collations and built-ins: the server's answer, or a refusal that names the construct.
INSTANTIATE_TEST_SUITE_P(
    Valores, Servidor,
    ::testing::Values(
        Caso{"SELECT 2147483647 + 1", "error 8115"},
        Caso{"SELECT POSX - 2147483647 - 2 FROM MA_POSICIONES WHERE IDPOSICION = 'A01'", "error 8115"},
        Caso{"SELECT 2147483648 + 1", "2147483649"},
        Caso{"SELECT CAST(2147483648 AS int)", "error 8115"},
        Caso{"SELECT CAST(300 AS tinyint)", "error 220"},
        Caso{"SELECT CAST(12345.678 AS decimal(5,2))", "error 8115"},
        Caso{"SELECT CAST(123.456 AS decimal(5,2))", "123.46"},
        Caso{"SELECT CAST('12,5' AS decimal(5,2))", "error 8114"},
        Caso{"SELECT LEFT('abc', -1)", "error 536"},
        Caso{"SELECT SUBSTRING('abc', 1, -1)", "error 537"},
        Caso{"SELECT ROUND(748.58, -1)", "750"},
        Caso{"SELECT ROUND(748.58, -2)", "700"},
        Caso{"SELECT ROUND(748.58, 1, 1)", "748.5"},
        Caso{"SELECT ROUND(-2.5, 0)", "-3"},
        Caso{"SELECT AVG(CAST(POSX AS int)) FROM MA_POSICIONES", "43"},
        Caso{"SELECT ROUND(AVG(CAST(POSX AS float)), 2) FROM MA_POSICIONES", "43.33"},
        Caso{"SELECT AVG(POSX) FROM MA_POSICIONES", "43"},
        Caso{"SELECT CAST(7 / 2.0 AS varchar)", "3.500000"},
        Caso{"SELECT COUNT(*) FROM (SELECT 'abc' AS T UNION SELECT 'ABC ') q", "1"},
        Caso{"SELECT CASE 'a' WHEN 'A' THEN 'si' ELSE 'no' END", "si"},
        Caso{"SELECT NULLIF('a', 'A')", "{null}"},
        Caso{"SELECT CASE WHEN 'á' LIKE '[a-c]' AND 'ñ' LIKE '[m-o]' AND 'B' LIKE '[a-c]' THEN 1 ELSE 0 END", "1"},
        Caso{"SELECT CASE WHEN 'á' LIKE '[a]' OR 'é' NOT LIKE '[^e]' THEN 1 ELSE 0 END", "0"},
        Caso{"SELECT COUNT(*) FROM TA_DEPOSITO WHERE DESCRIPCION = 'ANEXO' COLLATE Modern_Spanish_CI_AS", "1"},
        Caso{"SELECT 'a' COLLATE Latin1_General_CS_AS", "error 0"},
        Caso{"SELECT FORMAT(1, 'N')", "error 0"},
        Caso{"SELECT CASE WHEN 1 = 0 THEN 1 ELSE 'a' END", "error 245"},
        Caso{"SELECT CASE WHEN 1 = 1 THEN 1 ELSE '7' END + 1", "2"},
        Caso{"SELECT CHAR(65)", "A"},
        Caso{"SELECT SOUNDEX('a')", "error 0"},
        Caso{"SELECT DATALENGTH('abc')", "error 0"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Faults the server finds in a statement, with its number where both refuse it.
INSTANTIATE_TEST_SUITE_P(
    Numeros, Servidor,
    ::testing::Values(
        Caso{"SELECT COUNT(*) FROM MA_POSICIONES WHERE SUM(POSX) > 0", "error 147"},
        Caso{"DELETE FROM MA_POSICIONES WHERE MAX(POSX) > 0", "error 147"},
        Caso{"SELECT SUM(COUNT(*)) FROM MA_POSICIONES", "error 130"},
        Caso{"SELECT SUM((SELECT 1))", "error 130"},
        Caso{"SELECT MAX((SELECT COUNT(*) FROM TA_DEPOSITO))", "error 130"},
        Caso{"SELECT (SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO WHERE IDDEPOSITO = 'D1')", "error 116"},
        Caso{"SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO IN (SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO)", "error 116"},
        Caso{"SELECT IDPOSICION FROM MA_POSICIONES WHERE ROW_NUMBER() OVER (ORDER BY IDPOSICION) = 1", "error 4108"},
        Caso{"SELECT IDDEPOSITO FROM MA_POSICIONES GROUP BY IDDEPOSITO HAVING RANK() OVER (ORDER BY IDDEPOSITO) = 1", "error 4108"},
        Caso{"UPDATE MA_POSICIONES SET POSX = ROW_NUMBER() OVER (ORDER BY IDPOSICION)", "error 4108"},
        Caso{"UPDATE MA_POSICIONES SET POSX = MAX(POSY)", "error 157"},
        Caso{"SELECT COUNT(*) FROM TA_DEPOSITO d JOIN MA_POSICIONES p ON COUNT(*) > 0", "error 1015"},
        Caso{"INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D9')", "error 109"},
        Caso{"INSERT INTO TA_DEPOSITO (IDDEPOSITO) VALUES ('D9', 'x')", "error 110"},
        Caso{"INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) SELECT 'D9'", "error 120"},
        Caso{"INSERT INTO TA_DEPOSITO (IDDEPOSITO) SELECT 'D9', 'x'", "error 121"},
        Caso{"INSERT INTO TA_DEPOSITO VALUES ('D9', 'x', 1)", "error 213"},
        Caso{"INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D8', 'x'), ('D9')", "error 10709"},
        Caso{"SELECT d.IDDEPOSITO FROM TA_DEPOSITO d, MA_POSICIONES p WHERE d.IDDEPOSITO *= p.IDDEPOSITO", "error 4147"},
        Caso{"SELECT CAST(-1 AS tinyint)", "error 220"},
        Caso{"SELECT CAST(70000 AS smallint)", "error 220"},
        Caso{"SELECT SUBSTRING('abc', 2)", "error 174"},
        Caso{"SELECT MAX(1, 2)", "error 174"},
        Caso{"SELECT ROUND(1.5)", "error 189"},
        Caso{"SELECT LEN('a', 'b')", "error 174"},
        Caso{"SELECT `IDDEPOSITO` FROM TA_DEPOSITO", "error 102"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Valid Transact-SQL the engine does not carry out is refused with an error that names it: never a
// syntax error, an unknown object or a column it is not.
class Ajenas : public BaseDeDatosPrueba {};

// Every batch listed is valid Transact-SQL that must be refused by name. The refusal must carry
// native number 0 and a description with the fixed prefix. That description must also contain the
// pair's second string, ignoring case.
TEST_F(Ajenas, SeRechazanPorSuNombre)
{
    // Pairs of statement and the construct name the refusal must contain. Several statements share
    // a name: WITH ROLLUP and GROUP BY ROLLUP (...) both expect "ROLLUP", and both DELETE forms
    // expect "DELETE con FROM".
    const std::vector<std::pair<const char *, const char *>> casos = {
        {"SELECT d.IDDEPOSITO FROM TA_DEPOSITO d CROSS APPLY (SELECT COUNT(*) AS N FROM MA_POSICIONES p) x", "CROSS APPLY"},
        {"SELECT d.IDDEPOSITO FROM TA_DEPOSITO d OUTER APPLY (SELECT TOP 1 IDPOSICION FROM MA_POSICIONES p) x", "OUTER APPLY"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO WHERE IDDEPOSITO > ALL (SELECT IDDEPOSITO FROM MA_POSICIONES)", "> ALL"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO WHERE IDDEPOSITO = ANY (SELECT IDDEPOSITO FROM MA_POSICIONES)", "= ANY"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO WHERE IDDEPOSITO = SOME (SELECT IDDEPOSITO FROM MA_POSICIONES)", "= SOME"},
        {"INSERT INTO TA_DEPOSITO (IDDEPOSITO) OUTPUT inserted.IDDEPOSITO VALUES ('D9')", "OUTPUT"},
        {"DELETE FROM TA_DEPOSITO OUTPUT deleted.IDDEPOSITO WHERE IDDEPOSITO = 'D9'", "OUTPUT"},
        {"MERGE TA_DEPOSITO AS t USING (SELECT 'D9' AS I) AS s ON t.IDDEPOSITO = s.I WHEN NOT MATCHED THEN INSERT (IDDEPOSITO) VALUES (s.I);",
         "MERGE"},
        {"INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D9', DEFAULT)", "DEFAULT en VALUES"},
        {"DELETE MA_POSICIONES FROM MA_POSICIONES p JOIN TA_DEPOSITO d ON p.IDDEPOSITO = d.IDDEPOSITO", "DELETE con FROM"},
        {"DELETE FROM MA_POSICIONES FROM MA_POSICIONES p JOIN TA_DEPOSITO d ON p.IDDEPOSITO = d.IDDEPOSITO", "DELETE con FROM"},
        {"UPDATE p SET POSX = 1 FROM MA_POSICIONES p JOIN TA_DEPOSITO d ON p.IDDEPOSITO = d.IDDEPOSITO", "UPDATE con FROM"},
        {"UPDATE MA_POSICIONES SET DESCRIPCION = d.DESCRIPCION FROM TA_DEPOSITO d WHERE MA_POSICIONES.IDDEPOSITO = d.IDDEPOSITO",
         "UPDATE con FROM"},
        {"THROW 50000, 'x', 1", "THROW"},
        {"CREATE TABLE #t (a int)", "#t"},
        {"SELECT * FROM ##t", "##t"},
        {"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES GROUP BY ROLLUP (IDDEPOSITO)", "ROLLUP"},
        {"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES GROUP BY CUBE (IDDEPOSITO)", "CUBE"},
        {"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES GROUP BY GROUPING SETS ((IDDEPOSITO), ())", "GROUPING SETS"},
        {"SELECT IDDEPOSITO, COUNT(*) FROM MA_POSICIONES GROUP BY IDDEPOSITO WITH ROLLUP", "ROLLUP"},
        {"SELECT STRING_AGG(IDDEPOSITO, ',') WITHIN GROUP (ORDER BY IDDEPOSITO) FROM TA_DEPOSITO", "WITHIN GROUP"},
        {"SELECT * FROM (SELECT IDDEPOSITO, POSX FROM MA_POSICIONES) s PIVOT (SUM(POSX) FOR IDDEPOSITO IN ([D1], [D2])) p", "PIVOT"},
        {"SELECT * FROM (SELECT 1 AS a, 2 AS b) s UNPIVOT (v FOR c IN (a, b)) u", "UNPIVOT"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO FOR XML PATH('')", "FOR XML"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO FOR JSON AUTO", "FOR JSON"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO OPTION (MAXRECURSION 10)", "OPTION"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO TABLESAMPLE (10 PERCENT)", "TABLESAMPLE"},
        {"SELECT NEXT VALUE FOR s", "NEXT VALUE FOR"},
        {"SELECT * FROM OPENROWSET('a', 'b', 'c')", "OPENROWSET"},
        {"SELECT value FROM STRING_SPLIT('a,b', ',')", "STRING_SPLIT"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO WHERE CONTAINS(DESCRIPCION, 'x')", "CONTAINS"},
        {"SELECT $IDENTITY FROM AUX_ERR", "$IDENTITY"},
        {"SELECT $12.50", "money"},
        {"DBCC CHECKIDENT ('AUX_ERR', RESEED, 0)", "DBCC CHECKIDENT"},
        {"CREATE PROCEDURE p AS SELECT 1", "CREATE PROCEDURE"},
        {"CREATE TRIGGER tr ON TA_DEPOSITO AFTER INSERT AS SELECT 1", "CREATE TRIGGER"},
        {"ALTER TABLE TA_DEPOSITO ALTER COLUMN DESCRIPCION varchar(80)", "ALTER COLUMN"},
        {"EXEC sp_help 'TA_DEPOSITO'", "sp_help"},
        {"SELECT IDDEPOSITO FROM TA_DEPOSITO GROUP BY ALL IDDEPOSITO", "GROUP BY ALL"},
    };
    // One open connection serves every case in turn, so a refused statement must leave it usable
    // for the next; nothing reopens it.
    Abre();
    for (const auto &c : casos) {
        // Tags each failure below with its statement, since all cases share this single test.
        SCOPED_TRACE(c.first);
        try {
            m_cnn.Execute(QString::fromUtf8(c.first));
            // Reached only when Execute returned. A construct that ran instead of being refused is
            // counted as a failure, and the loop goes on.
            ADD_FAILURE() << "sin error";
        } catch (const plataforma::ErrorVB &) {
            // ASSERT ends the test here, because Item(0) below needs at least one error.
            ASSERT_GT(m_cnn.Errors().Count(), 0);
            const ADODB::Error &e = m_cnn.Errors().Item(0);
            // Name refusals carry 0, which is how the parameter suites' "error 0" answers differ
            // from numbered server errors.
            EXPECT_EQ(e.NativeError, 0) << e.Description.toStdString();
            EXPECT_TRUE(e.Description.startsWith(QStringLiteral("Construcción de SQL Server no traducible"))) << e.Description.toStdString();
            // The match ignores case, so names such as "sp_help" or "#t" are found whatever case
            // the description uses.
            EXPECT_TRUE(e.Description.contains(QString::fromUtf8(c.second), Qt::CaseInsensitive)) << e.Description.toStdString();
        }
    }
}

// No text of the engine's own reaches a caller: a statement it fails has the server's number and
// words, or the refusal that names what is not carried out.
TEST_F(Ajenas, NingunTextoDelMotorLlegaAlLlamador)
{
    // Fragments of the embedded engine's own messages. None may appear, in any case, in any error
    // description a caller receives.
    static const char *const frasesDelMotor[] = {
        "misuse of", "no such", "syntax error", "sub-select", "values for", "values were supplied", "unrecognized token",
        "constraint failed", "has no column named", "wrong number of arguments", "do not have the same number",
        "must have the same number", "row value", "SQL logic error", "not allowed in the GROUP BY", "incomplete input",
        "near \"", "datatype mismatch", "already exists", "cannot modify", "duplicate column name", "more than one primary key",
        "Cannot add a NOT NULL column", "duplicate WITH table name", "is not supported for window functions", "foreign key mismatch",
    };
    // Statements the engine would otherwise reject with one of those messages: misplaced
    // aggregates, column count mismatches, unknown names, incomplete input, duplicate definitions
    // and broken references. Each must still fail, but with the server's words or a name refusal.
    const char *const sentencias[] = {
        "SELECT COUNT(*) FROM MA_POSICIONES WHERE SUM(POSX) > 0",
        "SELECT MAX(POSX) FROM MA_POSICIONES m WHERE m.POSX IN (SELECT 1 FROM TA_DEPOSITO WHERE COUNT(m.POSY) > 0)",
        "SELECT SUM(COUNT(*)) FROM MA_POSICIONES",
        "SELECT (SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO)",
        "SELECT 1 WHERE 'D1' IN (SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO)",
        "SELECT * FROM MA_POSICIONES WHERE EXISTS (SELECT 1) AND (SELECT * FROM TA_DEPOSITO) = 'D1'",
        "SELECT IDPOSICION FROM MA_POSICIONES WHERE ROW_NUMBER() OVER (ORDER BY IDPOSICION) = 1",
        "UPDATE MA_POSICIONES SET POSX = ROW_NUMBER() OVER (ORDER BY IDPOSICION)",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D9')",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO) VALUES ('D9', 'x')",
        "INSERT INTO TA_DEPOSITO VALUES ('D9')",
        "INSERT INTO TA_DEPOSITO VALUES ('D9', 'x', 'y')",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D8', 'x'), ('D9')",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO, NADA) VALUES ('D9', 'x')",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('D9', DEFAULT)",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO) VALUES ('D1')",
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO) SELECT IDDEPOSITO FROM TA_DEPOSITO",
        "SELECT IDDEPOSITO FROM TA_DEPOSITO UNION SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO",
        "SELECT (1, 2)",
        "SELECT LEN('a', 'b')",
        "SELECT LEFT('abc')",
        "SELECT ISNULL(1)",
        "SELECT REPLACE('a', 'b')",
        "SELECT COALESCE(1)",
        "SELECT GETDATE(1)",
        "SELECT `IDDEPOSITO` FROM TA_DEPOSITO",
        "SELECT $12.50",
        "CREATE TABLE #t (a int)",
        "SELECT 1 FROM NADA",
        "SELECT NADA FROM TA_DEPOSITO",
        "SELECT IDDEPOSITO FROM TA_DEPOSITO t, MA_POSICIONES m",
        "SELECT NADA(1)",
        "SELECT 1 +",
        "SELECT IDDEPOSITO FROM TA_DEPOSITO WHERE",
        "CREATE TABLE TA_DEPOSITO (a int)",
        "INSERT INTO V_TA_DEPOSITO (IDDEPOSITO) VALUES ('D9')",
        "SELECT IDDEPOSITO FROM TA_DEPOSITO GROUP BY COUNT(*)",
        "SELECT d.IDDEPOSITO FROM TA_DEPOSITO d, MA_POSICIONES p WHERE d.IDDEPOSITO *= p.IDDEPOSITO",
        "SELECT COUNT(*) FROM TA_DEPOSITO d JOIN MA_POSICIONES p ON COUNT(*) > 0",
        "CREATE TABLE AUX_DOS (A int NULL, A int NULL)",
        "CREATE TABLE AUX_DOS (A int NOT NULL PRIMARY KEY, B int NOT NULL PRIMARY KEY)",
        "ALTER TABLE TA_DEPOSITO ADD NUEVA int NOT NULL",
        "WITH C AS (SELECT 1 AS n), C AS (SELECT 2 AS n) SELECT n FROM C",
        "SELECT COUNT(DISTINCT IDDEPOSITO) OVER () FROM TA_DEPOSITO",
        "CREATE TABLE AUX_REF (ID int NOT NULL PRIMARY KEY, D varchar(10) NULL REFERENCES TA_DEPOSITO (DESCRIPCION))",
    };
    // Same pattern as SeRechazanPorSuNombre. Here every error in the collection is checked, not
    // just the first, since any of them reaches the caller.
    Abre();
    for (const char *sql : sentencias) {
        SCOPED_TRACE(sql);
        try {
            m_cnn.Execute(QString::fromUtf8(sql));
            // A statement that ran is a failure too: every statement in the list must be refused.
            ADD_FAILURE() << "sin error";
        } catch (const plataforma::ErrorVB &) {
            ASSERT_GT(m_cnn.Errors().Count(), 0);
            for (int k = 0; k < m_cnn.Errors().Count(); ++k) {
                const ADODB::Error &e = m_cnn.Errors().Item(k);
                // One expectation per phrase per error, so a single leaked message may report
                // several matches at once.
                for (const char *f : frasesDelMotor)
                    EXPECT_FALSE(e.Description.contains(QString::fromUtf8(f), Qt::CaseInsensitive)) << e.Description.toStdString();
                // Each error either carries a nonzero server number or is a name refusal. An error
                // numbered 0 with any other description fails.
                EXPECT_TRUE(e.NativeError != 0 || e.Description.startsWith(QStringLiteral("Construcción de SQL Server no traducible")))
                    << e.Description.toStdString();
            }
        }
    }
}

// time and smalldatetime columns keep what the server keeps, not the text as written.
class Columnas : public BaseDeDatosPrueba {};

TEST_F(Columnas, HoraYFechaCorta)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE HORAS (H time, S smalldatetime)"));
    // '9:05' has a one-digit hour and no seconds. '10:00:30' has 30 seconds, which smalldatetime
    // rounds up to the next minute.
    m_cnn.Execute(QStringLiteral("INSERT INTO HORAS (H, S) VALUES ('9:05', '13/12/2026 10:00:30')"));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT H, CONVERT(varchar(16), S, 120) AS S FROM HORAS"));
    // time with no stated scale keeps seven fractional digits, so '9:05' reads back as
    // 09:05:00.0000000.
    EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("09:05:00.0000000"));
    // Style 120 cut to 16 characters shows the value down to the minute: 10:00:30 was stored as
    // 10:01.
    EXPECT_EQ(rs->Fields(1).Value().toString(), QStringLiteral("2026-12-13 10:01"));
    // An hour of 25 and a word both fail as time. Each must throw and leave 241 as the first
    // native number.
    for (const char *malo : {"INSERT INTO HORAS (H) VALUES ('25:00')", "INSERT INTO HORAS (H) VALUES ('tarde')"}) {
        EXPECT_THROW(m_cnn.Execute(QString::fromUtf8(malo)), plataforma::ErrorVB) << malo;
        EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 241) << malo;
    }
}

// Under the dmy login a y-m-d text is year, day, month for datetime and smalldatetime, and year,
// month, day for date and datetime2; written, compared and CAST alike.
TEST_F(Columnas, FechaYmdSegunElTipo)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE FECHAS (FA datetime, FB smalldatetime, FC date, FD datetime2)"));
    // The same date text goes into all four columns, so any difference read back comes from the
    // column type alone.
    m_cnn.Execute(QStringLiteral("INSERT INTO FECHAS (FA, FB, FC, FD) VALUES ('2026-05-12 10:00:00.000', '2026-05-12 10:00', "
                                 "'2026-05-12', '2026-05-12 10:00:00.000')"));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT CONVERT(varchar(10), FA, 103), CONVERT(varchar(10), FB, 103), "
                                           "CONVERT(varchar(10), FC, 103), CONVERT(varchar(10), FD, 103) FROM FECHAS"));
    // datetime reads 2026-05-12 as year, day 05, month 12, i.e. 5 December. Style 103 (dd/mm/yyyy)
    // prints that as 05/12/2026.
    EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("05/12/2026"));
    // smalldatetime reads the text the same way as datetime does.
    EXPECT_EQ(rs->Fields(1).Value().toString(), QStringLiteral("05/12/2026"));
    // date and datetime2 read year, month, day, i.e. 12 May, printed as 12/05/2026.
    EXPECT_EQ(rs->Fields(2).Value().toString(), QStringLiteral("12/05/2026"));
    EXPECT_EQ(rs->Fields(3).Value().toString(), QStringLiteral("12/05/2026"));
    // Literals compared with the columns are read by the same rule. FD's literal is 12 May and
    // FA's is 5 December, each equal to its own stored value. FC < '2026-05-13' holds because both
    // sides are read y-m-d.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM FECHAS WHERE FD = '2026-05-12 10:00:00' AND FA = '2026-05-12 10:00:00' AND FC < '2026-05-13'")), 1);
}

// decimal(p,s) keeps s digits after the point and at most p - s before it, on every write.
TEST_F(Columnas, DecimalConSuPrecision)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE DEC (D decimal(5,2), M money)"));
    // decimal(5,2) rounds 123.456 to 123.46. money keeps four decimals and rounds 1.23456 to
    // 1.2346.
    m_cnn.Execute(QStringLiteral("INSERT INTO DEC (D, M) VALUES (123.456, 1.23456)"));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT D, M FROM DEC"));
    EXPECT_DOUBLE_EQ(rs->Fields(0).Value().toDouble(), 123.46);
    EXPECT_DOUBLE_EQ(rs->Fields(1).Value().toDouble(), 1.2346);
    // 1e20 and 1000 need more than p - s = 3 digits before the point. '999.995' rounds to 1000.00
    // at scale 2, which needs four digits before the point as well.
    for (const char *malo : {"INSERT INTO DEC (D) VALUES (1e20)", "INSERT INTO DEC (D) VALUES (1000)",
                             "UPDATE DEC SET D = '999.995'"}) {
        EXPECT_THROW(m_cnn.Execute(QString::fromUtf8(malo)), plataforma::ErrorVB) << malo;
        // All three writes report 8115, whether they are an INSERT or an UPDATE.
        EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 8115) << malo;
    }
    // The refused UPDATE changed nothing: the stored row still reads 123.46.
    EXPECT_DOUBLE_EQ(m_cnn.Execute(QStringLiteral("SELECT D FROM DEC"))->Fields(0).Value().toDouble(), 123.46);
}

// @@TRANCOUNT counts the transactions the connection has open.
TEST_F(Columnas, TransaccionesAbiertas)
{
    Abre();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT @@TRANCOUNT")), 0);
    // ADO's BeginTrans counts as one open transaction, the same as a BEGIN TRANSACTION inside a
    // batch.
    m_cnn.BeginTrans();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT @@TRANCOUNT")), 1);
    // BEGIN TRANSACTION in the batch nests on top of it, 1 + 1 = 2, and is visible within the same
    // batch.
    EXPECT_EQ(Cuenta(QStringLiteral("BEGIN TRANSACTION SELECT @@TRANCOUNT")), 2);
    // A Transact-SQL COMMIT closes only the inner level, taking the count from 2 back to 1.
    m_cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT @@TRANCOUNT")), 1);
    // RollbackTrans then leaves no transaction open, and the count is 0.
    m_cnn.RollbackTrans();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT @@TRANCOUNT")), 0);
}

// A literal compared with a column takes the column's type; a number against a text column
// converts the column, as the server does ('0001' is 1, a text that is no number is 245), in =,
// BETWEEN, IN and CASE x WHEN alike; a number column keeps its index.
TEST_F(Columnas, LiteralComparadoConColumna)
{
    Abre();
    // The literal takes POSX's numeric type on either side of the =, and two rows match 10 or 120.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE POSX = 10 OR 120 = POSX")), 2);
    // 'd1 ' equals 'D1' because the comparison ignores case and trailing spaces. Three rows belong
    // to D1.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO = 'd1 '")), 3);
    // A number against a text column converts the column, so values such as 'D1' fail as int.
    // 'diez' against the int POSX fails the same way. Each gives 245.
    for (const char *malo : {"SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO = 1",
                             "SELECT COUNT(*) FROM MA_POSICIONES p WHERE -1 < p.IDDEPOSITO",
                             "SELECT COUNT(*) FROM MA_POSICIONES WHERE POSX = 'diez'"}) {
        EXPECT_THROW(m_cnn.Execute(QString::fromUtf8(malo)), plataforma::ErrorVB) << malo;
        ASSERT_GT(m_cnn.Errors().Count(), 0);
        EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 245) << malo;
    }
    // C holds the numbers as text, with leading zeros or a space, and N holds them as int. Every
    // case below can be traced by converting C: '0001' is 1, ' 2' is 2, '10' is 10.
    m_cnn.Execute(QStringLiteral("CREATE TABLE CODIGOS (ID INTEGER PRIMARY KEY, C varchar(10), N int)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO CODIGOS (C, N) VALUES ('0001', 1), (' 2', 2), ('10', 10)"));
    // This local Caso shadows the parameter struct. filas is the first cell Cuenta returns: a
    // count, or a sum in the CASE row.
    struct Caso { const char *sql; int filas; };
    // Traced: C = 1 matches '0001'; 9 < C matches only '10'; BETWEEN 2 AND 10 matches ' 2' and
    // '10'; NOT IN (2, 10) leaves '0001'. N = '2' OR N IN ('10') gives two rows. LEFT(C, 2) yields
    // '00', ' 2', '10', and only '10' equals 10. N + 1 = '3' means N = 2. The CASE adds 5 + 7 + 0
    // = 12.
    const Caso casos[] = {
        {"SELECT COUNT(*) FROM CODIGOS WHERE C = 1", 1},
        {"SELECT COUNT(*) FROM CODIGOS WHERE 9 < C", 1},
        {"SELECT COUNT(*) FROM CODIGOS WHERE C BETWEEN 2 AND 10", 2},
        {"SELECT COUNT(*) FROM CODIGOS WHERE C NOT IN (2, 10)", 1},
        {"SELECT COUNT(*) FROM CODIGOS WHERE N = '2' OR N IN ('10')", 2},
        {"SELECT COUNT(*) FROM CODIGOS WHERE LEFT(C, 2) = 10", 1},
        {"SELECT COUNT(*) FROM CODIGOS WHERE N + 1 = '3'", 1},
        {"SELECT SUM(CASE C WHEN 1 THEN 5 WHEN 2 THEN 7 ELSE 0 END) FROM CODIGOS", 12},
    };
    for (const Caso &c : casos) EXPECT_EQ(Cuenta(QString::fromUtf8(c.sql)), c.filas) << c.sql;

    // A plain SQLite handle on the same file, used only to ask for the query plan of translated
    // text. It is closed at the end of the test.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(m_archivo.toUtf8().constData(), &db), SQLITE_OK);
    ADODB::sqlite::RegistraExtensiones(db);
    // Adapter the translator queries for column types. Each name is looked up through
    // TipoDeColumna on this handle, so the translation sees the file's current schema.
    struct Esquema : ADODB::TiposDeColumnas {
        sqlite3 *db;
        ADODB::TipoDeNombre TipoDe(const QString &c) override { return ADODB::sqlite::TipoDeColumna(db, c); }
    } esquema;
    esquema.db = db;
    // Translates with that schema and prefixes only the first translated piece with EXPLAIN QUERY
    // PLAN. It then joins column 3 of every plan row, where SQLite puts each step's detail text.
    auto plan = [&](const char *sql) {
        const auto p = ADODB::TraductorSqlServer::Traduce(QString::fromUtf8(sql), &esquema);
        const QByteArray texto = "EXPLAIN QUERY PLAN " + p.at(0).sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, texto.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QString detalle;
        while (sqlite3_step(st) == SQLITE_ROW) detalle += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return detalle;
    };
    // Both key columns are compared with text literals. The translation must leave the columns
    // bare so that SQLite can search by an index.
    const QString claves = plan("SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDDEPOSITO = 'D1' AND IDPOSICION = 'A'");
    EXPECT_TRUE(claves.contains(QLatin1String("INDEX"))) << claves.toStdString();
    // ID is declared INTEGER PRIMARY KEY, which SQLite uses as the row id, and the plan names it.
    // Comparing that number column with 5 must keep it searchable.
    const QString numero = plan("SELECT C FROM CODIGOS WHERE N IS NULL AND ID = 5");
    EXPECT_TRUE(numero.contains(QLatin1String("INTEGER PRIMARY KEY"))) << numero.toStdString();
    sqlite3_close(db);
}

// A kept statement whose translation read the column types is translated again when the schema
// changes: the same text against a column that became varchar converts the column.
TEST_F(Columnas, PiezaSeTraduceDeNuevoSiCambiaElEsquema)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE CAMBIA (C int, M int)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO CAMBIA (C, M) VALUES (5, 0)"));
    // One text is run repeatedly, so the connection can keep and reuse its translation between
    // runs.
    const QString suma = QStringLiteral("UPDATE CAMBIA SET M = M + 1 WHERE C = 5");
    m_cnn.Execute(suma);
    // Second run of the same text: M goes 0, 1, 2.
    m_cnn.Execute(suma);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT M FROM CAMBIA")), 2);
    m_cnn.Execute(QStringLiteral("DROP TABLE CAMBIA"));
    // Same table name, but C is now varchar(5). C = 5 must now convert the column, so '005'
    // becomes 5 and matches.
    m_cnn.Execute(QStringLiteral("CREATE TABLE CAMBIA (C varchar(5), M int)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO CAMBIA (C, M) VALUES ('005', 0)"));
    m_cnn.Execute(suma);
    // M = 1 shows that the single UPDATE after the change found the row under the new column type.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT M FROM CAMBIA")), 1);
}

// The column types a compared literal takes are read again when the schema changed, by another
// connection or by this one: a table made gives its names their types, whatever their case.
TEST_F(Columnas, TiposPorNombreTrasCambioDeEsquema)
{
    Abre();
    // A compared literal runs first, so the connection has read column types before another writer
    // changes the schema.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO = 'D1'")), 3);
    // The table is created by a native script on the file, outside m_cnn. m_cnn can learn the new
    // names only from the file's schema.
    ADODB::sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral("CREATE TABLE EVENTOS (Momento datetime, Nota varchar(20));"));
    m_cnn.Execute(QStringLiteral("INSERT INTO EVENTOS (Momento, Nota) VALUES ('13/12/2026', 'uno')"));
    // MOMENTO differs in case from Momento, yet the literal still takes datetime. '13/12/2026'
    // under dmy is the stored 13 December.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM EVENTOS WHERE MOMENTO = '13/12/2026'")), 1);
    // The ISO text names the same instant, and equality on datetime finds the row.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM EVENTOS WHERE momento = '2026-12-13T00:00:00'")), 1);
    // nota = 5 converts the varchar column to int, and 'uno' fails.
    EXPECT_THROW(m_cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM EVENTOS WHERE nota = 5")), plataforma::ErrorVB);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 245) << m_cnn.Errors().Item(0).Description.toStdString();   // 'uno' as int

    // The same connection changes the table: the name's new type counts from the next batch on.
    m_cnn.Execute(QStringLiteral("DROP TABLE EVENTOS"));
    // The same name becomes varchar within this connection.
    m_cnn.Execute(QStringLiteral("CREATE TABLE EVENTOS (Momento varchar(20))"));
    m_cnn.Execute(QStringLiteral("INSERT INTO EVENTOS (Momento) VALUES ('13/12/2026')"));
    // Text against text: the written '13/12/2026' equals itself.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM EVENTOS WHERE MOMENTO = '13/12/2026'")), 1);
    // As strings the ISO text differs from '13/12/2026', so no row matches once Momento is
    // varchar.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM EVENTOS WHERE momento = '2026-12-13T00:00:00'")), 0);
}

// ISNULL takes its first argument's type and length.
TEST_F(Columnas, IsnullTomaElTipoDeLaColumna)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE CORTA (C varchar(3), F char(4), N int)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO CORTA (C) VALUES (NULL)"));
    // Only C is given, and it is NULL; F and N get no value. Each ISNULL therefore yields its
    // replacement converted to its first argument's type.
    auto rs = m_cnn.Execute(QStringLiteral("SELECT ISNULL(C, 'abcdef') AS C, ISNULL(F, 'ab') AS F, ISNULL(N, '7') AS N FROM CORTA"));
    // varchar(3) cuts 'abcdef' to 'abc'.
    EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("abc"));
    // char(4) pads 'ab' with two spaces.
    EXPECT_EQ(rs->Fields(1).Value().toString(), QStringLiteral("ab  "));
    // int takes '7' as the number 7.
    EXPECT_EQ(rs->Fields(2).Value().toLongLong(), 7);
    // 'siete' is no number, so converting it to N's int type fails with 245.
    EXPECT_THROW(m_cnn.Execute(QStringLiteral("SELECT ISNULL(N, 'siete') FROM CORTA")), plataforma::ErrorVB);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 245);
}

// The value ISNULL gives on each row: cut to the column's length by whole characters, a char(n)
// padded, a text that fits as it is; a row whose column has a value keeps it.
TEST_F(Columnas, IsnullCortaYRellenaEnCadaFila)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE CORTA (K int, C varchar(3), F char(4))"));
    // Rows 1 and 3 hold NULLs and take the replacement. Row 2 holds values that fill each column
    // exactly and must come back unchanged.
    m_cnn.Execute(QStringLiteral("INSERT INTO CORTA (K, C, F) VALUES (1, NULL, NULL), (2, 'xyz', 'wxyz'), (3, NULL, NULL)"));
    // Cuts count characters, not bytes: 'ñáéíó' is five characters and ten UTF-8 bytes, and yields
    // 'ñáé' and 'ñáéí'. An empty replacement gives '' and four spaces.
    const struct {
        const char *valor;
        const char *c, *f;   // on rows 1 and 3
    } casos[] = {
        {"ab", "ab", "ab  "}, {"", "", "    "}, {"abcd", "abc", "abcd"}, {"abcdef", "abc", "abcd"},
        {"ñá", "ñá", "ñá  "}, {"ñáéíó", "ñáé", "ñáéí"},
    };
    for (const auto &caso : casos) {
        const QString valor = QString::fromUtf8(caso.valor);
        // The replacement is pasted into the statement inside quotes. None of the cases contains a
        // quote.
        auto rs = m_cnn.Execute(QStringLiteral("SELECT ISNULL(C, '%1') AS C, ISNULL(F, '%1') AS F FROM CORTA ORDER BY K").arg(valor));
        // MoveNext runs after each row's checks, and the ASSERT stops if fewer than three rows
        // came back.
        for (int fila = 1; fila <= 3; ++fila, rs->MoveNext()) {
            ASSERT_FALSE(rs->EOF_());
            // Row 2 keeps 'xyz' and 'wxyz' whatever the replacement is.
            EXPECT_EQ(rs->Fields(0).Value().toString(), fila == 2 ? QStringLiteral("xyz") : QString::fromUtf8(caso.c)) << caso.valor;
            EXPECT_EQ(rs->Fields(1).Value().toString(), fila == 2 ? QStringLiteral("wxyz") : QString::fromUtf8(caso.f)) << caso.valor;
        }
    }
}

} // namespace

// Keys and identities of a session, as the server keeps them.
class Claves : public BaseDeDatosPrueba {
protected:
    // The native number of the statement's failure, 0 when it runs.
    long Falla(ADODB::Connection &cnn, const QString &sql)
    {
        try {
            cnn.Execute(sql);
            return 0;
        } catch (const plataforma::ErrorVB &) {
            // -1 marks a throw with no error recorded, which keeps it apart from success (0) and
            // from any native number.
            return cnn.Errors().Count() ? cnn.Errors().Item(0).NativeError : -1;
        }
    }
    // Reads the collection as the last call left it, so it must follow the failing Execute
    // directly.
    QString Descripcion(ADODB::Connection &cnn) { return cnn.Errors().Count() ? cnn.Errors().Item(0).Description : QString(); }
    // The description of the statement's failure, "" when it runs.
    QString Rechazo(ADODB::Connection &cnn, const QString &sql)
    {
        try {
            cnn.Execute(sql);
            return QString();
        } catch (const plataforma::ErrorVB &) {
            // Read straight after the catch, before anything else runs on the connection.
            return Descripcion(cnn);
        }
    }
};

// IDENTITY_INSERT and the last identity value belong to the session that set or gave them; the
// same INSERT kept translated follows the setting each time it runs.
TEST_F(Claves, IdentityInsertYUltimaIdentidadSonDeLaSesion)
{
    Abre();
    // A second session on the same database, opened with the same connection string.
    ADODB::Connection otra;
    otra.Open(m_cadena);
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_IDN (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, N varchar(10) NULL)"));
    for (int vuelta = 0; vuelta < 2; ++vuelta) {   // the second time the statements are kept translated
        // ID 10 on the first pass and 11 on the second, so the one explicit insert that runs in
        // each pass never repeats a key.
        const QString explicito = QStringLiteral("INSERT INTO T_IDN (ID, N) VALUES (%1, 'x')").arg(10 + vuelta);
        // While the setting is off, an explicit identity value is refused with 544.
        EXPECT_EQ(Falla(m_cnn, explicito), 544);
        EXPECT_EQ(Falla(m_cnn, QStringLiteral("SET IDENTITY_INSERT T_IDN ON")), 0);
        // The setting belongs to the session, so otra still gets 544 after m_cnn turned it on.
        EXPECT_EQ(Falla(otra, explicito), 544) << "el ajuste es de la otra sesión";
        // Now it runs for m_cnn: ID 10, then 11 on the second pass.
        EXPECT_EQ(Falla(m_cnn, explicito), 0);
        EXPECT_EQ(Falla(m_cnn, QStringLiteral("SET IDENTITY_INSERT T_IDN OFF")), 0);
        // After OFF, the kept translation follows the setting again and refuses.
        EXPECT_EQ(Falla(m_cnn, explicito), 544);
    }
    // otra inserts without an ID and receives the next value after 11, which is 12.
    EXPECT_EQ(Falla(otra, QStringLiteral("INSERT INTO T_IDN (N) VALUES ('y')")), 0);
    // IDENT_CURRENT belongs to the table, so it sees otra's 12.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT IDENT_CURRENT('T_IDN')")), 12);
    auto rs = m_cnn.Execute(QStringLiteral("SELECT @@IDENTITY, IDENT_CURRENT('T_IDN')"));
    // @@IDENTITY keeps m_cnn's own last value, 11, and is not affected by otra's insert.
    EXPECT_EQ(rs->Fields(0).Value().toLongLong(), 11) << "@@IDENTITY es el de esta sesión";
    EXPECT_EQ(rs->Fields(1).Value().toLongLong(), 12);
}

// An identity value a rolled back transaction used is not given again.
TEST_F(Claves, LaIdentidadNoVuelveAtrasConLaTransaccion)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_IDN (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, N varchar(10) NULL)"));
    // 'a' takes ID 1 inside a batch transaction that is rolled back.
    m_cnn.Execute(QStringLiteral("BEGIN TRANSACTION INSERT INTO T_IDN (N) VALUES ('a') ROLLBACK TRANSACTION"));
    m_cnn.BeginTrans();
    // 'b' takes 2 inside an ADO transaction, also rolled back.
    m_cnn.Execute(QStringLiteral("INSERT INTO T_IDN (N) VALUES ('b')"));
    m_cnn.RollbackTrans();
    // 'c' gets 3, because values used by the rolled-back inserts are not handed out again.
    m_cnn.Execute(QStringLiteral("INSERT INTO T_IDN (N) VALUES ('c')"));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT ID FROM T_IDN")), 3);
    // Only 'c' remains in the table.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM T_IDN")), 1);
}

// What the documentation does not tell of @@ROWCOUNT and SCOPE_IDENTITY() is refused by name.
TEST_F(Claves, LoQueLaDocumentacionNoDiceSeRechaza)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_IDN (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, N varchar(10) NULL)"));
    // Three batches: @@ROWCOUNT after an IF whose branch did not run, @@ROWCOUNT after a ROLLBACK,
    // and SCOPE_IDENTITY after an insert into a table without identity that follows one with
    // identity.
    const std::vector<std::pair<const char *, const char *>> casos = {
        {"IF 1 = 0 SELECT 1 SELECT @@ROWCOUNT", "@@ROWCOUNT"},
        {"BEGIN TRANSACTION ROLLBACK TRANSACTION SELECT @@ROWCOUNT", "@@ROWCOUNT"},
        {"INSERT INTO T_IDN (N) VALUES ('a') INSERT INTO TA_DEPOSITO (IDDEPOSITO) VALUES ('D9') SELECT SCOPE_IDENTITY()", "SCOPE_IDENTITY"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.first);
        // Rechazo returns "" when the batch ran, which fails the check below.
        const QString d = Rechazo(m_cnn, QString::fromUtf8(c.first));
        // Requires both the prefix and the name. Unlike Ajenas, here the name must match with
        // case.
        EXPECT_TRUE(d.startsWith(QStringLiteral("Construcción de SQL Server no traducible")) && d.contains(QString::fromUtf8(c.second)))
            << d.toStdString();
    }
    // What it tells: NULL @@IDENTITY after that insert, 0 after BEGIN TRANSACTION.
    auto rs = m_cnn.Execute(QStringLiteral("SELECT @@IDENTITY"));
    EXPECT_TRUE(rs->Fields(0).Value().isNull());
    // SET IDENTITY_INSERT touches no row, so @@ROWCOUNT right after it is 0.
    EXPECT_EQ(Cuenta(QStringLiteral("SET IDENTITY_INSERT T_IDN ON SELECT @@ROWCOUNT")), 0);
    EXPECT_EQ(Cuenta(QStringLiteral("BEGIN TRANSACTION SELECT @@ROWCOUNT")), 0);
}

// An UPDATE of keys is checked on the table it leaves, also inside a transaction that is then
// rolled back; a table another refers to is refused by name.
TEST_F(Claves, UpdateDeClavesDeLaSentenciaEntera)
{
    Abre();
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_CLV (ID int NOT NULL PRIMARY KEY, C varchar(10) NULL UNIQUE)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO T_CLV (ID, C) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    m_cnn.BeginTrans();
    long afectados = 0;
    // Checked row by row, ID 1 to 2 would meet the existing 2, and C 'a' to 'b' the existing 'b'.
    // Only the table the whole statement leaves is checked: IDs 2, 3, 4 and C b, c, a, all unique.
    m_cnn.Execute(QStringLiteral("UPDATE T_CLV SET ID = ID + 1, C = CASE C WHEN 'a' THEN 'b' WHEN 'b' THEN 'c' ELSE 'a' END"), &afectados);
    // Filled through Execute's second argument: all three rows.
    EXPECT_EQ(afectados, 3);
    // The row that had 'c' and ID 3 now holds 'a' and ID 4.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT ID FROM T_CLV WHERE C = 'a'")), 4);
    m_cnn.RollbackTrans();
    // The rollback restores ID 1 for 'a'.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT ID FROM T_CLV WHERE C = 'a'")), 1);
    // A single-row change onto an existing key is refused with 2627 and changes nothing: the sum
    // is still 1 + 2 + 3 = 6.
    EXPECT_EQ(Falla(m_cnn, QStringLiteral("UPDATE T_CLV SET ID = 2 WHERE ID = 1")), 2627);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT SUM(ID) FROM T_CLV")), 6);

    // T_HIJA refers to T_CLV's ID, which makes T_CLV a referenced table.
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_HIJA (A int NULL REFERENCES T_CLV (ID))"));
    // ID + 1 moves keys onto values other rows still hold (1 to 2, 2 to 3). The refusal's
    // description names foreign keys.
    EXPECT_TRUE(Rechazo(m_cnn, QStringLiteral("UPDATE T_CLV SET ID = ID + 1")).contains(QStringLiteral("claves foráneas")));
    // ID + 10 moves 1, 2, 3 to 11, 12, 13, onto no key another row holds, and it runs.
    EXPECT_EQ(Falla(m_cnn, QStringLiteral("UPDATE T_CLV SET ID = ID + 10")), 0);
}

// A duplicate key names what it breaks: the PRIMARY KEY or UNIQUE constraint (2627), or the unique
// index (2601), as the server's messages do.
TEST_F(Claves, ElDuplicadoNombraSuRestriccionOSuIndice)
{
    Abre();
    // Three kinds of uniqueness: named constraints PK_T_CLV and UQ_T_CLV_C, and E's UNIQUE with no
    // name, whose name the description must still give.
    m_cnn.Execute(QStringLiteral("CREATE TABLE T_CLV (ID int NOT NULL, C varchar(10) NULL, D varchar(10) NULL, E int NULL UNIQUE, "
                                 "CONSTRAINT PK_T_CLV PRIMARY KEY (ID), CONSTRAINT UQ_T_CLV_C UNIQUE (C))"));
    // D is unique through an index rather than a constraint, so its duplicate is reported with
    // 2601.
    m_cnn.Execute(QStringLiteral("CREATE UNIQUE INDEX IX_T_CLV_D ON T_CLV (D)"));
    // A second NULL counts as a duplicate here, since the server allows one NULL per unique
    // column. Each case repeats exactly one of this row's ID, C, D or E.
    m_cnn.Execute(QStringLiteral("INSERT INTO T_CLV (ID, C, D, E) VALUES (1, NULL, NULL, NULL)"));
    const struct {
        const char *sql;
        long numero;
        const char *texto;
    } casos[] = {
        {"INSERT INTO T_CLV (ID, C, D, E) VALUES (1, 'x', 'x', 1)", 2627,
         "Violation of PRIMARY KEY constraint 'PK_T_CLV'. Cannot insert duplicate key in object 'dbo.T_CLV'."},
        {"INSERT INTO T_CLV (ID, C, D, E) VALUES (2, NULL, 'x', 1)", 2627,
         "Violation of UNIQUE KEY constraint 'UQ_T_CLV_C'. Cannot insert duplicate key in object 'dbo.T_CLV'."},
        {"INSERT INTO T_CLV (ID, C, D, E) VALUES (2, 'x', NULL, 1)", 2601,
         "Cannot insert duplicate key row in object 'dbo.T_CLV' with unique index 'IX_T_CLV_D'."},
        {"INSERT INTO T_CLV (ID, C, D, E) VALUES (2, 'x', 'x', NULL)", 2627, "Violation of UNIQUE KEY constraint 'UQ__T_CLV__E'."},
    };
    // Every case fails, so the table keeps only the first row and the cases cannot affect one
    // another.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Falla(m_cnn, QString::fromUtf8(c.sql)), c.numero);
        // A prefix match, so the unnamed constraint's check holds whatever text follows its name.
        EXPECT_TRUE(Descripcion(m_cnn).startsWith(QString::fromUtf8(c.texto))) << Descripcion(m_cnn).toStdString();
    }
}
