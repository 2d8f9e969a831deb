/*
 * Checks the SQL Server-to-SQLite translator through its static calls. Traduce turns a batch into
 * a vector of Instruccion steps, with IF and BEGIN branches nested in entonces and sino.
 * ConvierteValores wraps written values in conversion calls, Trocea cuts a batch into pieces whose
 * literals become ?n parameters, TraduceForma translates one such piece, and TablaBase reports a
 * lone source table. Outputs are compared as exact text, and refusals are matched against
 * ErrorTraduccion::Construccion. The helpers after the first block render programs as text, drop
 * kept value nodes and put literals back, so that the piece-wise translation can be compared with
 * the whole one.
 */
#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using ADODB::ErrorTraduccion;
using ADODB::Instruccion;
using ADODB::TraductorSqlServer;

namespace {

// Translates one statement and expects exactly one step. When there are extra steps, EXPECT_EQ
// reports them but only the first step's text is returned.
QString Unica(const QString &sql)
{
    const auto p = TraductorSqlServer::Traduce(sql);
    EXPECT_EQ(p.size(), 1u) << sql.toStdString();
    // An empty result gives a null QString, so the caller's comparison fails instead of front()
    // being called on an empty vector.
    return p.empty() ? QString() : p.front().sql;
}

// One table-driven case: entrada is SQL Server text and salida is the exact native text expected.
// Both are UTF-8 C strings, so escaped bytes in salida must match byte for byte.
struct Caso {
    const char *entrada;
    const char *salida;
};

// Parameterized fixture; each Caso below becomes its own test instance.
class Traduccion : public ::testing::TestWithParam<Caso> {};

TEST_P(Traduccion, DaElTextoNativo)
{
    // The result is turned back into UTF-8 with toStdString and compared with salida as bytes. In
    // case 0, TOP 1 moves to a trailing LIMIT 1, the with(nolock) hint disappears, and the doubled
    // spaces and the trailing space collapse.
    EXPECT_EQ(Unica(QString::fromUtf8(GetParam().entrada)).toStdString(), GetParam().salida);
}

// Instances are named caso0, caso1, … by position in the list, so a failing case is found by its
// index. Together the cases pin down ISNULL to IFNULL, + on text to SQLSRV_SUMA, COLLATE SQLSRV
// after text-valued expressions, a LIKE prefix widened into a range, and nested comments removed.
// They also cover DELETE and INSERT gaining FROM and INTO, TRUNCATE becoming DELETE FROM, and dbo.
// and brackets rewritten.
INSTANTIATE_TEST_SUITE_P(
    Formas, Traduccion,
    ::testing::Values(
        Caso{"select  top 1 * from AUX_ERR  with(nolock) ", "select * from AUX_ERR LIMIT 1"},
        Caso{"SELECT TOP (5) IDPOSICION FROM MA_POSICIONES (NOLOCK) ORDER BY IDPOSICION DESC",
             "SELECT IDPOSICION FROM MA_POSICIONES ORDER BY IDPOSICION DESC LIMIT 5"},
        Caso{"SELECT     TOP 100 PERCENT IdFamilia FROM dbo.[V_TA_FAMILIAS] a ORDER BY IdFamilia",
             "SELECT IdFamilia FROM \"V_TA_FAMILIAS\" a ORDER BY IdFamilia"},
        Caso{"SELECT ISNULL(SUM(SALDOPOSICION),0) AS SALDO FROM AC_SALDOSLAYOUT WHERE iddeposito='D1' AND IDPOSICION LIKE 'A%' ",
             "SELECT IFNULL(SUM(SALDOPOSICION), 0) COLLATE SQLSRV AS SALDO FROM AC_SALDOSLAYOUT WHERE iddeposito = SQLSRV_LADO('iddeposito', 'D1') COLLATE SQLSRV AND "
             "(IDPOSICION >= 'A' COLLATE SQLSRV AND IDPOSICION <= 'A\xEF\xBF\xBF' COLLATE SQLSRV AND IDPOSICION LIKE 'A%')"},
        Caso{"SELECT * FROM t WHERE x IN (SELECT TOP 1 y FROM u WITH (NOLOCK, ROWLOCK))",
             "SELECT * FROM t WHERE x IN (SELECT y FROM u LIMIT 1)"},
        Caso{"select a + ' - ' + b, n + 1 * 2, -c + d from t", "select SQLSRV_SUMA(SQLSRV_SUMA(a, ' - '), b) COLLATE SQLSRV, SQLSRV_SUMA(n, SQLSRV_ENTERO(1 * 2, 'int')) COLLATE SQLSRV, SQLSRV_SUMA(- c, d) COLLATE SQLSRV from t"},
        Caso{"SELECT x FROM t WHERE SUBSTRING(LTRIM(RTRIM(IDPOSICION)),1,2)='A0' AND LEN(RTRIM(LTRIM(IDPOSICION))) > 1",
             "SELECT x FROM t WHERE SUBSTRING(LTRIM(RTRIM(IDPOSICION)), 1, 2) COLLATE SQLSRV = 'A0' COLLATE SQLSRV AND LEN(RTRIM(LTRIM(IDPOSICION)) COLLATE SQLSRV) > 1"},
        Caso{"select CONVERT(NVARCHAR, fecha, 103), CONVERT(INT, '7'), CAST(n AS varchar(5)), Charindex('-', c) from t",
             "select SQLSRV_CONVERT('NVARCHAR', fecha, 103) COLLATE SQLSRV, SQLSRV_CONVERT('INT', '7'), SQLSRV_CONVERT('varchar(5)', n) COLLATE SQLSRV, Charindex('-', c) from t"},
        Caso{"select  getDate() as fecha", "select GETDATE() as fecha"},
        Caso{"select 1 /* a /* b */ c */ as x -- y", "select 1 as x"},
        Caso{"DELETE MA_POSICIONES WHERE IDDEPOSITO = N'D1'", "DELETE FROM MA_POSICIONES WHERE IDDEPOSITO = SQLSRV_LADO('IDDEPOSITO', 'D1') COLLATE SQLSRV"},
        Caso{"INSERT V_MV_FALTANTES (a) values('x')", "INSERT INTO V_MV_FALTANTES(a) values ('x')"},
        Caso{"TRUNCATE TABLE dbo.TMP", "DELETE FROM TMP"},
        Caso{"SELECT CASE WHEN a = 1 THEN 'x' ELSE 'y' END + 'z' FROM t",
             "SELECT SQLSRV_SUMA(CASE WHEN a = 1 THEN 'x' ELSE 'y' END, 'z', 8000) COLLATE SQLSRV FROM t"},
        Caso{"select LEFT(a, 2), RIGHT(a, 1) from t LEFT JOIN u ON t.k = u.k", "select SQLSRV_LEFT(a, 2) COLLATE SQLSRV, SQLSRV_RIGHT(a, 1) COLLATE SQLSRV from t LEFT JOIN u ON t.k = u.k"},
        Caso{"select DATEADD(day, 1, f), DATEDIFF(mm, f, g) from t", "select SQLSRV_DATEADD('DAY', 1, f), SQLSRV_DATEDIFF('MM', f, g, 0) from t"},
        Caso{"SELECT @@IDENTITY", "SELECT SQLSRV_IDENTIDAD()"},
        Caso{"SELECT a / b, c % 2, d / 4, GETDATE() - 1 FROM t",
             "SELECT a / SQLSRV_DIVISOR(b), c % 2, d / 4, SQLSRV_RESTAFECHA(GETDATE(), 1) FROM t"},
        Caso{"SELECT DISTINCT ISNULL(a, '') FROM t ORDER BY ISNULL(a, '')",
             "SELECT DISTINCT IFNULL(a, SQLSRV_COMO('a', '', 1)) COLLATE SQLSRV FROM t ORDER BY IFNULL(a, SQLSRV_COMO('a', '', 1)) COLLATE SQLSRV"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Text inside quotes is data: nothing in it is rewritten.
TEST(TraductorSqlServer, NoTocaLosLiterales)
{
    // The literal holds every construct that is rewritten elsewhere: TOP, a hint, brackets, dbo.,
    // ISNULL(, +, comment markers and EXEC. It also has a doubled quote, so a rewrite anywhere
    // inside it would break contains().
    const QString nota = QStringLiteral("'TOP 5 with(nolock) [x] dbo.y ISNULL( + '' -- /* EXEC p'");
    const QString sql = QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS (NOTA) VALUES(") + nota + QStringLiteral(")");
    EXPECT_TRUE(Unica(sql).contains(nota));
    // A bracketed identifier next to the literal 'dbo.x' must not have dbo. stripped from inside
    // the quotes.
    EXPECT_TRUE(Unica(QStringLiteral("SELECT 'dbo.x' + [a b] FROM t")).contains(QStringLiteral("'dbo.x'")));
}

// The batch has no semicolons, so statements must be split where a keyword starts a new statement.
TEST(TraductorSqlServer, PartelotesSinSeparadores)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "BEGIN TRANSACTION DELETE FROM MA_POSICIONES_NOTAS  where iddeposito='D1' and idposicion='' "
        "INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,NOTA) VALUES('D1','a') "
        "UPDATE v_ta_deposito SET POSX=1 WHERE IDDEPOSITO='D1' "
        "INSERT INTO t (a) SELECT a FROM u UNION SELECT b FROM w "
        "SET NOCOUNT ON SELECT 1 COMMIT TRAN"));
    // Eight steps: BEGIN TRANSACTION, DELETE, INSERT, UPDATE, the INSERT … SELECT with its UNION,
    // SET NOCOUNT ON, SELECT 1 and COMMIT TRAN.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].tipo, Instruccion::IniciaTransaccion);
    EXPECT_TRUE(p[1].sql.startsWith(QLatin1String("DELETE")));
    EXPECT_TRUE(p[1].esDml);
    EXPECT_TRUE(p[2].sql.startsWith(QLatin1String("INSERT")));
    EXPECT_TRUE(p[3].sql.startsWith(QLatin1String("UPDATE")));
    // UNION SELECT continues the INSERT … SELECT instead of starting a fifth statement of its own.
    EXPECT_TRUE(p[4].sql.endsWith(QLatin1String("UNION SELECT b FROM w")));
    // SET NOCOUNT ON is kept as a step of tipo Nada; the count of 8 depends on it.
    EXPECT_EQ(p[5].tipo, Instruccion::Nada);
    // A plain SELECT is marked as not DML, unlike the DELETE at index 1.
    EXPECT_FALSE(p[6].esDml);
    EXPECT_EQ(p[7].tipo, Instruccion::ConfirmaTransaccion);
}

// The first IF EXISTS is separated by CRLF and has an ELSE branch. The second, IF NOT EXISTS, has
// a BEGIN … END body and no ELSE.
TEST(TraductorSqlServer, IfExistsConSuRamaElse)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "if exists (select idposicion from ma_posiciones where idposicion='A' and iddeposito='D1')\r\n"
        "UPDATE ma_POSICIONES SET POSX=1 where idposicion='A' and iddeposito='D1'\r\n"
        " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION) VALUES('D1','A') "
        "IF NOT EXISTS (SELECT 1 FROM t) BEGIN INSERT INTO t VALUES (1) INSERT INTO t VALUES (2) END"));
    // Only the two IFs are top-level steps; their branches live inside them and are not flattened
    // into the list.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].tipo, Instruccion::Si);
    // The condition is rewritten as a query starting SELECT CASE WHEN exists.
    EXPECT_TRUE(p[0].sql.startsWith(QLatin1String("SELECT CASE WHEN exists")));
    ASSERT_EQ(p[0].entonces.size(), 1u);
    EXPECT_TRUE(p[0].entonces[0].sql.startsWith(QLatin1String("UPDATE")));
    ASSERT_EQ(p[0].sino.size(), 1u);
    EXPECT_TRUE(p[0].sino[0].sql.startsWith(QLatin1String("INSERT")));
    EXPECT_EQ(p[1].tipo, Instruccion::Si);
    ASSERT_EQ(p[1].entonces.size(), 1u);
    // BEGIN … END becomes a single Bloque step that holds its two INSERTs in its own entonces.
    EXPECT_EQ(p[1].entonces[0].tipo, Instruccion::Bloque);
    EXPECT_EQ(p[1].entonces[0].entonces.size(), 2u);
    // Without ELSE, sino stays empty.
    EXPECT_TRUE(p[1].sino.empty());
}

// Three call forms: EXEC with a doubled quote in its argument, EXECUTE with dbo. and a bracketed
// name plus a comma list, and a bare exec with no arguments.
TEST(TraductorSqlServer, ExecConArgumentos)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "EXEC KQ_TMP_Posiciones_Asistente 'D''1' EXECUTE dbo.[Otro] 'a', 5, NULL exec p3"));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].tipo, Instruccion::Procedimiento);
    EXPECT_EQ(p[0].nombre, QStringLiteral("KQ_TMP_Posiciones_Asistente"));
    // The doubled quote in 'D''1' is unescaped, giving the single argument D'1.
    EXPECT_EQ(p[0].argumentos, QStringList{QStringLiteral("D'1")});
    EXPECT_EQ(p[1].nombre, QStringLiteral("Otro"));
    ASSERT_EQ(p[1].argumentos.size(), 3);
    EXPECT_EQ(p[1].argumentos[1], QStringLiteral("5"));
    // A NULL argument becomes a null QString, which can be told apart from an empty text.
    EXPECT_TRUE(p[1].argumentos[2].isNull());
    EXPECT_TRUE(p[2].argumentos.isEmpty());
}

// Each text must throw, and its Construccion must name the offending construct. The match ignores
// case, so for example TOP (@n) is matched on @n.
TEST(TraductorSqlServer, LoIntraducibleSeNombra)
{
    const std::vector<std::pair<const char *, const char *>> casos = {
        {"SELECT TOP 10 PERCENT * FROM t", "PERCENT"},
        {"SELECT TOP (@n) * FROM t", "@n"},
        {"DECLARE @x int", "DECLARE"},
        {"SELECT * INTO #t FROM x", "SELECT INTO"},
        {"SELECT a FROM t WHERE b = @p", "@p"},
        {"SET ROWCOUNT 5", "SET ROWCOUNT"},
        {"EXEC ('select 1')", "EXEC"},
        {"SELECT 'abc", "literal"},
        {"SELECT (1", "paréntesis"},
        {"SELECT TOP 5 a FROM t UNION SELECT b FROM u", "UNION"},
        {"SELECT 1 ELSE SELECT 2", "ELSE"},
        {"DELETE TOP (1) FROM t WHERE a = 1", "DELETE TOP (1)"},
        {"SELECT 1\r\nGO\r\nSELECT 2", "GO"},
    };
    for (const auto &c : casos) {
        try {
            TraductorSqlServer::Traduce(QString::fromUtf8(c.first));
            // Reached only when Traduce returned without throwing.
            ADD_FAILURE() << "sin error: " << c.first;
        } catch (const ErrorTraduccion &e) {
            EXPECT_TRUE(e.Construccion.contains(QString::fromUtf8(c.second), Qt::CaseInsensitive))
                << c.first << " -> " << e.Construccion.toStdString();
        }
    }
}

// Values written by INSERT ... VALUES and UPDATE ... SET go through the column's conversion, in
// whole texts and in kept pieces alike (NULL too, which an identity column refuses); DEFAULT stays.
TEST(TraductorSqlServer, ValoresEscritosSeConvierten)
{
    // Three statements, the last an IF with both branches. The checks on entonces and sino show
    // that ConvierteValores descends into nested steps.
    auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "UPDATE t SET a = 1, b = 'x' + c, d = NULL WHERE k = 2 INSERT INTO u (x, [y z]) VALUES (1, 'it''s'), (2, DEFAULT) "
        "IF EXISTS (SELECT 1 FROM t) UPDATE dbo.t SET a = 3 ELSE INSERT t (a) VALUES (N'w')"));
    TraductorSqlServer::ConvierteValores(p);
    ASSERT_EQ(p.size(), 3u);
    // A plain value becomes SQLSRV_VALOR(table, column, value), and NULL is wrapped too. The
    // expression 'x' + c becomes SQLSRV_VALORCALCULADO with an extra '' argument. The WHERE
    // comparison uses SQLSRV_LADO with the column name.
    EXPECT_EQ(p[0].sql, QStringLiteral("UPDATE t SET a = SQLSRV_VALOR('t', 'a', 1), b = SQLSRV_VALORCALCULADO('t', 'b', SQLSRV_SUMA('x', c) "
                                       "COLLATE SQLSRV, ''), d = SQLSRV_VALOR('t', 'd', NULL) WHERE k = SQLSRV_LADO('k', 2)"));
    // The bracketed column [y z] becomes "y z" in the column list and 'y z' in the calls. DEFAULT
    // in the second row is left unwrapped, and 'it''s' keeps its doubled quote.
    EXPECT_EQ(p[1].sql, QStringLiteral("INSERT INTO u(x, \"y z\") VALUES (SQLSRV_VALOR('u', 'x', 1), SQLSRV_VALOR('u', 'y z', "
                                       "'it''s')), (SQLSRV_VALOR('u', 'x', 2), DEFAULT)"));
    ASSERT_EQ(p[2].entonces.size(), 1u);
    // The dbo. prefix is removed, so the table passed to SQLSRV_VALOR is 't'. The N prefix of N'w'
    // is dropped in the sino branch.
    EXPECT_EQ(p[2].entonces[0].sql, QStringLiteral("UPDATE t SET a = SQLSRV_VALOR('t', 'a', 3)"));
    EXPECT_EQ(p[2].sino[0].sql, QStringLiteral("INSERT INTO t(a) VALUES (SQLSRV_VALOR('t', 'a', 'w'))"));

    // A statement whose text was changed after its translation is converted from that text.
    auto cambiada = TraductorSqlServer::Traduce(QStringLiteral("UPDATE t SET a = 1"));
    // The text is replaced after translation. The expected output names table u and column b, so
    // the conversion follows the new text and not the statement that was translated.
    cambiada[0].sql = QStringLiteral("UPDATE u SET b = 2");
    TraductorSqlServer::ConvierteValores(cambiada);
    EXPECT_EQ(cambiada[0].sql, QStringLiteral("UPDATE u SET b = SQLSRV_VALOR('u', 'b', 2)"));

    ADODB::LoteTroceado lote;
    // Trocea fills lote and returns true when the batch was cut. The three literals become ?1, ?2
    // and ?3 in order of appearance within the piece.
    ASSERT_TRUE(TraductorSqlServer::Trocea(QStringLiteral("UPDATE t SET a = 1, b = 'x' WHERE k = 2"), lote));
    auto forma = TraductorSqlServer::TraduceForma(lote.trozos[0].forma);
    TraductorSqlServer::ConvierteValores(forma);
    // Only the text parameter ?2 carries COLLATE SQLSRV inside its call; the numeric ?1 and ?3 do
    // not.
    EXPECT_EQ(forma[0].sql, QStringLiteral("UPDATE t SET a = SQLSRV_VALOR('t', 'a', ?1), b = SQLSRV_VALOR('t', 'b', ?2 COLLATE SQLSRV) "
                                           "WHERE k = SQLSRV_LADO('k', ?3)"));
}

// INSERT without a column list converts each value for the column at its position; INSERT ... SELECT
// converts the query's columns after the query (its UNION included); a computed value carries its type.
TEST(TraductorSqlServer, ValoresEscritosSinListaYDesdeSelect)
{
    // Stub schema: p is a number declared decimal(10,2) and f is a date. Any other name gets a
    // default-constructed TipoDeNombre.
    struct Esquema : ADODB::TiposDeColumnas {
        ADODB::TipoDeNombre TipoDe(const QString &c) override
        {
            ADODB::TipoDeNombre t;
            if (c == QLatin1String("p")) { t.familia = ADODB::TipoDeNombre::Numero; t.declarado = QStringLiteral("decimal(10,2)"); }
            else if (c == QLatin1String("f")) { t.familia = ADODB::TipoDeNombre::Fecha; t.declarado = QStringLiteral("date"); }
            return t;
        }
    } esquema;
    // The schema pointer is passed to Traduce, so types are resolved at translation time.
    auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "INSERT INTO t VALUES (1, p, 2.50) INSERT INTO u (a, b) SELECT p, f AS x FROM w UNION ALL SELECT 1.5, f FROM z "
        "UPDATE t SET a = p * 2"), &esquema);
    TraductorSqlServer::ConvierteValores(p);
    ASSERT_EQ(p.size(), 3u);
    // Without a column list, the column is given by its position 0, 1, 2 instead of by name.
    // Column p keeps its declared type, and the literal 2.50 is typed numeric(3,2): three digits,
    // two after the point.
    EXPECT_EQ(p[0].sql, QStringLiteral("INSERT INTO t VALUES (SQLSRV_VALOR('t', 0, 1), SQLSRV_VALORCALCULADO('t', 1, p, 'decimal(10,2)'), "
                                       "SQLSRV_VALOR('t', 2, 2.50, 'numeric(3,2)'))"));
    // The whole UNION ALL query moves into a subquery in FROM. Its unnamed first column is aliased
    // "sqlsrv_1", while f AS x keeps x. The decimal(10,2) of p is reported as numeric(10,2), and f
    // as date.
    EXPECT_EQ(p[1].sql, QStringLiteral("INSERT INTO u(a, b) SELECT SQLSRV_VALORCALCULADO('u', 'a', \"sqlsrv_1\", 'numeric(10,2)'), "
                                       "SQLSRV_VALORCALCULADO('u', 'b', \"x\", 'date') FROM (SELECT p AS \"sqlsrv_1\", f AS x FROM w "
                                       "UNION ALL SELECT 1.5, f FROM z)"));
    // p * 2 multiplies decimal(10,2) by an integer literal: the result is scaled with
    // SQLSRV_ESCALA(…, 2) and typed numeric(12,2), so the precision grows from 10 to 12 with scale
    // 2.
    EXPECT_EQ(p[2].sql, QStringLiteral("UPDATE t SET a = SQLSRV_VALORCALCULADO('t', 'a', SQLSRV_ESCALA(p * 2, 2), 'numeric(12,2)')"));
    // SELECT * and two aliases that differ only in case (x and X) are both refused, with INSERT
    // ... SELECT named.
    for (const char *s : {"INSERT INTO t SELECT * FROM w", "INSERT INTO t (a, b) SELECT 1 AS x, 2 AS X"}) {
        try {
            TraductorSqlServer::Traduce(QString::fromUtf8(s), &esquema);
            ADD_FAILURE() << "sin error: " << s;
        } catch (const ErrorTraduccion &e) {
            EXPECT_TRUE(e.Construccion.contains(QLatin1String("INSERT ... SELECT"))) << e.Construccion.toStdString();
        }
    }
}

// With the schema's column types the translation gives each side of a comparison, and each result of
// a CASE, the type of higher precedence; what it cannot type is refused by name.
TEST(TraductorSqlServer, TiposPorPrecedencia)
{
    // Stub schema: cod is text, n is an int, f is a datetime, and mixta has the Mezcla family. Any
    // other name is left untyped.
    struct Esquema : ADODB::TiposDeColumnas {
        ADODB::TipoDeNombre TipoDe(const QString &c) override
        {
            ADODB::TipoDeNombre t;
            if (c == QLatin1String("cod")) t.familia = ADODB::TipoDeNombre::Texto;
            else if (c == QLatin1String("n")) { t.familia = ADODB::TipoDeNombre::Numero; t.declarado = QStringLiteral("int"); }
            else if (c == QLatin1String("f")) { t.familia = ADODB::TipoDeNombre::Fecha; t.declarado = QStringLiteral("datetime"); }
            else if (c == QLatin1String("mixta")) t.familia = ADODB::TipoDeNombre::Mezcla;
            return t;
        }
    } esquema;
    // In the first case, cod = 1 puts text beside int, so only cod is wrapped in
    // SQLSRV_TEXTOCOMO('int', …) and n = 2 is left alone. In the second, BETWEEN 1 AND 2.5 takes
    // numeric(2,1) from the literal 2.5.
    const std::pair<const char *, const char *> casos[] = {
        {"SELECT 1 FROM t WHERE cod = 1 AND n = 2", "SELECT 1 FROM t WHERE SQLSRV_TEXTOCOMO('int', cod) = 1 AND n = 2"},
        {"SELECT 1 FROM t WHERE cod BETWEEN 1 AND 2.5", "SELECT 1 FROM t WHERE SQLSRV_TEXTOCOMO('numeric(2,1)', cod) BETWEEN 1 AND 2.5"},
        {"SELECT 1 FROM t WHERE n NOT IN ('1', '2')",
         "SELECT 1 FROM t WHERE n NOT IN (SQLSRV_LADO('n', '1') COLLATE SQLSRV, SQLSRV_LADO('n', '2') COLLATE SQLSRV)"},
        {"SELECT 1 FROM t WHERE n * 2 = '4'", "SELECT 1 FROM t WHERE SQLSRV_ENTERO(n * 2, 'int') = SQLSRV_TEXTOCOMO('int', '4')"},
        {"SELECT CASE WHEN n > 0 THEN f ELSE '2026-05-12' END FROM t",
         "SELECT CASE WHEN n > 0 THEN f ELSE SQLSRV_TEXTOCOMO('datetime', '2026-05-12') END FROM t"},
        {"SELECT CASE cod WHEN 1 THEN 'a' END FROM t", "SELECT CASE SQLSRV_TEXTOCOMO('int', cod) WHEN 1 THEN 'a' COLLATE SQLSRV END FROM t"},
        {"SELECT 1 FROM t, u WHERE t.cod = u.n AND u.f > cod", "SELECT 1 FROM t, u WHERE SQLSRV_TEXTOCOMO('int', t.cod) = u.n "
                                                              "AND u.f > SQLSRV_TEXTOCOMO('datetime', cod)"},
        {"SELECT ISNULL(f, '2026-05-12 10:00:00.000') FROM t", "SELECT IFNULL(f, SQLSRV_COMO('f', '2026-05-12 10:00:00.000', 1)) COLLATE SQLSRV FROM t"},
    };
    for (const auto &c : casos) {
        const auto p = TraductorSqlServer::Traduce(QString::fromUtf8(c.first), &esquema);
        // ASSERT inside the loop stops at the first case that splits into several steps.
        ASSERT_EQ(p.size(), 1u) << c.first;
        EXPECT_EQ(p[0].sql.toStdString(), std::string(c.second)) << c.first;
    }
    // Refused: a column of the Mezcla family, a CASE with a subquery branch, a CASE mixing n with
    // f, and an IN list mixing texts with numbers. Each message must contain the given word.
    const std::pair<const char *, const char *> refusals[] = {
        {"SELECT 1 FROM t WHERE mixta = 1", "mixta"},
        {"SELECT CASE WHEN n > 0 THEN 'a' ELSE (SELECT MAX(x) FROM u) END FROM t", "CASE"},
        {"SELECT CASE WHEN n > 0 THEN n ELSE f END FROM t", "CASE"},
        {"SELECT 1 FROM t WHERE cod IN (1, 'a')", "textos y números"},
    };
    for (const auto &c : refusals) {
        try {
            TraductorSqlServer::Traduce(QString::fromUtf8(c.first), &esquema);
            ADD_FAILURE() << c.first;
        } catch (const ErrorTraduccion &e) {
            EXPECT_TRUE(e.Construccion.contains(QString::fromUtf8(c.second))) << e.Construccion.toStdString();
        }
    }
}

TEST(TraductorSqlServer, TablaBase)
{
    // The hint, dbo. and brackets are stripped, leaving the bare table name.
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("select  top 1 * from dbo.[AUX_ERR]  with(nolock) ")), QStringLiteral("AUX_ERR"));
    // A join or a comma list of tables has no single base table, so the result compares equal to
    // an empty QString.
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("SELECT * FROM a INNER JOIN b ON a.x = b.x")), QString());
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("SELECT * FROM a, b")), QString());
}

// Mutated statements of the program's kind, and a few hostile shapes: only ErrorTraduccion may come out.
TEST(TraductorSqlServer, TextoArbitrarioNoRompe)
{
    // Seed statements shaped like the program's own batches; each iteration below mutates one of
    // them.
    const QStringList semillas = {
        QStringLiteral("if exists (select idposicion from ma_posiciones where idposicion='A')\r\nUPDATE ma_POSICIONES SET POSX=1 else INSERT INTO x VALUES('1')"),
        QStringLiteral("SELECT TOP 1 * FROM [t] with(nolock) WHERE a + 'b' = ISNULL(c, 'd') ORDER BY CASE WHEN x THEN 1 END"),
        QStringLiteral("BEGIN TRANSACTION EXEC p 'a', 'b' COMMIT TRANSACTION ROLLBACK"),
        QStringLiteral("SELECT CONVERT(NVARCHAR, GETDATE(), 103) + LEN(SUBSTRING(a,1,2)) - CHARINDEX('x', b) * 2"),
    };
    // Characters inserted one at a time: brackets, quotes, operators, whitespace and letters that
    // form keywords.
    const QString alfabeto = QStringLiteral("()[]'\"+-*/%,.;@#N =<>!abcSELECTIFBEGINEND \r\n");
    // A fixed seed makes every run draw the same mutations, so a failure can be replayed.
    QRandomGenerator azar(20240611);
    for (int n = 0; n < 4000; ++n) {
        QString s = semillas[static_cast<int>(azar.bounded(semillas.size()))];
        // Between 1 and 8 mutations per iteration.
        const int cambios = 1 + static_cast<int>(azar.bounded(8));
        // The isEmpty guard stops positions being drawn from an empty string once deletions have
        // consumed it.
        for (int k = 0; k < cambios && !s.isEmpty(); ++k) {
            const int pos = static_cast<int>(azar.bounded(s.size()));
            // Delete 1 to 5 characters, insert one alphabet character, or insert a copy of up to
            // 19 characters from elsewhere in the string. mid clamps the copy at the end.
            switch (azar.bounded(3)) {
            case 0: s.remove(pos, 1 + static_cast<int>(azar.bounded(5))); break;
            case 1: s.insert(pos, alfabeto[static_cast<int>(azar.bounded(alfabeto.size()))]); break;
            default: s.insert(pos, s.mid(static_cast<int>(azar.bounded(s.size())), static_cast<int>(azar.bounded(20)))); break;
            }
        }
        // Both Traduce and TablaBase are called. Any exception other than ErrorTraduccion escapes
        // the catch and fails the test.
        try {
            TraductorSqlServer::Traduce(s);
            TraductorSqlServer::TablaBase(s);
        } catch (const ErrorTraduccion &) {
        }
    }
    // Thousands of open parentheses, nested IFs, BEGINs and chained additions, sizes far beyond
    // the seeds.
    const QStringList hostiles = {QString(20000, QLatin1Char('(')), QStringLiteral("IF ").repeated(5000) + QStringLiteral("1=1 SELECT 1"),
                                  QStringLiteral("BEGIN ").repeated(5000), QStringLiteral("a + ").repeated(3000) + QStringLiteral("b")};
    for (const QString &s : hostiles) {
        try {
            // Each hostile text is prefixed with SELECT so that it is read as a query.
            TraductorSqlServer::Traduce(QStringLiteral("SELECT ") + s);
        } catch (const ErrorTraduccion &) {
        }
    }
}

} // namespace

namespace {

// The program as text, nested steps included, to compare two translations.
QString Describe(const std::vector<Instruccion> &programa)
{
    // Each step is rendered as [tipo|sql|esDml|nombre|arguments|entonces|sino], with the branches
    // rendered recursively. Two programs match only if they agree at every depth.
    QString r;
    for (const Instruccion &i : programa) {
        // The two-argument arg fills %4 with nombre and %5 with the comma-joined arguments in one
        // call.
        r += QStringLiteral("[%1|%2|%3|%4|%5|").arg(i.tipo).arg(i.sql).arg(i.esDml).arg(i.nombre, i.argumentos.join(QLatin1Char(',')));
        r += Describe(i.entonces) + QLatin1Char('|') + Describe(i.sino) + QLatin1Char(']');
    }
    return r;
}

// Drops the nodes the translation kept, so that the conversion reads the statements' text again.
void OlvidaNodos(std::vector<Instruccion> &programa)
{
    // Walks entonces and sino too, so nodes are dropped at every depth.
    for (Instruccion &i : programa) {
        i.nodosValores.reset();
        OlvidaNodos(i.entonces);
        OlvidaNodos(i.sino);
    }
}

// Counts the steps at any depth that still hold nodosValores.
int ConNodos(const std::vector<Instruccion> &programa)
{
    int n = 0;
    // The bool comparison adds 1 for a step with nodes and 0 for one without.
    for (const Instruccion &i : programa) n += (i.nodosValores != nullptr) + ConNodos(i.entonces) + ConNodos(i.sino);
    return n;
}

// Converting the written values on the nodes the translation kept gives what reading its text
// again gives; returns how many statements kept their nodes.
int MismaConversion(std::vector<Instruccion> programa)
{
    // Counted before conversion, since after ConvierteValores no step is expected to keep its
    // nodes.
    const int conNodos = ConNodos(programa);
    // programa is taken by value. leido is a second copy whose nodes are dropped, so one copy
    // converts from nodes and the other from text.
    std::vector<Instruccion> leido = programa;
    OlvidaNodos(leido);
    TraductorSqlServer::ConvierteValores(programa);
    TraductorSqlServer::ConvierteValores(leido);
    // The two conversions must give the same rendering, branches included.
    EXPECT_EQ(Describe(programa).toStdString(), Describe(leido).toStdString());
    // Conversion clears the nodes it used.
    EXPECT_EQ(ConNodos(programa), 0);
    return conNodos;
}

// Puts each literal back in place of its parameter ?n.
void Sustituye(std::vector<Instruccion> &programa, const ADODB::LoteTroceado &lote, const ADODB::TrozoLote &trozo)
{
    // Compiled once per process and matches ? followed by its number.
    static const QRegularExpression parametro(QStringLiteral("\\?(\\d+)"));
    for (Instruccion &i : programa) {
        QString sql;
        qsizetype desde = 0;
        for (auto it = parametro.globalMatch(i.sql); it.hasNext();) {
            const auto m = it.next();
            // ?n is numbered from 1 within the piece, and primerLiteral locates the piece's first
            // literal in the batch-wide list. For example, with primerLiteral 4, ?2 reads
            // literales[5].
            const ADODB::LiteralLote &l = lote.literales[static_cast<size_t>(trozo.primerLiteral + m.captured(1).toInt() - 1)];
            sql += i.sql.mid(desde, m.capturedStart() - desde);
            // A text literal is decoded from its byte range in lote.bytes, its quotes are doubled
            // and it is quoted again. A number is written from entero.
            if (l.esTexto) {
                sql += QLatin1Char('\'') + QString::fromUtf8(lote.bytes.mid(l.desde, l.largo)).replace(QLatin1String("'"), QLatin1String("''"))
                    + QLatin1Char('\'');
            } else {
                sql += QString::number(l.entero);
            }
            // Copying resumes after the match; the text after the last parameter is appended
            // below.
            desde = m.capturedEnd();
        }
        i.sql = sql + i.sql.mid(desde);
        // Parameters inside nested branches are replaced as well.
        Sustituye(i.entonces, lote, trozo);
        Sustituye(i.sino, lote, trozo);
    }
}

} // namespace

// Translating a batch piece by piece, literals as parameters, gives the program of the whole
// batch; pieces that do not translate alone send the batch back to the whole translation.
TEST(TraductorSqlServer, PiezasDanElMismoPrograma)
{
    // Batches mixing IF/ELSE, transactions, EXEC, DDL, comments, N'…' literals, an unterminated
    // literal and a ? placeholder. Both the pieces that translate and those that send the batch
    // back are reached.
    const char *lotes[] = {
        "BEGIN TRANSACTION\r\n\r\nif exists (select idposicion from ma_posiciones where idposicion='A01' and iddeposito='D1')\r\n"
        "UPDATE ma_POSICIONES SET POSX=10,POSy=20,Width=40,height=20,Imagen='',color='255' where idposicion='A01' and iddeposito='D1'\r\n"
        " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX,POSY) VALUES('D1','A01','10','20')\r\n"
        "DELETE FROM MA_POSICIONES_NOTAS  where iddeposito='D1' and idposicion='02'\r\n"
        "INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,POSX,NOTA) VALUES('D1','5',N'Nota ''uno''')",
        "UPDATE t SET a = 'x' + b, c = -5, d = N'ñ' WHERE e IN ('p', 'q', 3) AND f LIKE 'a%' ESCAPE '!' COMMIT",
        "IF @@ROWCOUNT = 0 INSERT INTO t VALUES (1) ELSE IF 2 > 1 BEGIN UPDATE t SET a = 1 DELETE t WHERE b = 'c' END "
        "ELSE UPDATE t SET a = 3 INSERT t (a) VALUES (4)",
        "SELECT TOP 5 a, 'x' AS 'y' FROM t ORDER BY 1; UPDATE t SET a = (SELECT TOP (2) b FROM u ORDER BY 1 DESC)",
        "UPDATE t SET a = CONVERT(varchar(10), b, 103), c = CAST(d AS decimal(10, 2)) WHERE e = DATEADD(day, 1, GETDATE())",
        "INSERT INTO t ('a', 'b') VALUES ('x', 'y') INSERT INTO t (a) SELECT 'z' FROM u WHERE v = 1",
        "EXEC KQ_TMP_Posiciones_Asistente 'D1' UPDATE t SET a = 1 ROLLBACK TRANSACTION",
        "UPDATE t SET a = CASE WHEN b = 'x' THEN 1 ELSE 2 END WHERE c = 3 -- comentario 'x'\r\n/* 'y' */ UPDATE [t] SET \"a\" = 4",
        "CREATE TABLE x (a int DEFAULT 0, b varchar(10) DEFAULT 'q', FOREIGN KEY (a) REFERENCES y ON DELETE CASCADE) INSERT INTO x VALUES (1, 'b')",
        "SET NOCOUNT ON UPDATE t SET a = 1 WHERE b = 99999999999999999999 AND c = 1.5 AND d = 70",
        "UPDATE t SET a = 1 WHERE b = 'sin cerrar",
        "INSERT INTO t (a, b) VALUES (1, 'x') INSERT INTO t (a, b) VALUES (22, N'y''z') INSERT INTO t (a, b) VALUES (3e1, 'w') "
        "INSERT INTO t (a, b) VALUES (4, 'v') INSERT INTO t (a, b) VALUES (5, 'u'), (6, 't') INSERT INTO t (a, b) VALUES (7, 's')",
        "IF EXISTS (SELECT * FROM t WHERE a = 'p') UPDATE t SET b = 1 WHERE a = 'p' ELSE INSERT INTO t VALUES ('p', 1)\r\n"
        "IF EXISTS (SELECT * FROM t WHERE a = 'q') UPDATE t SET b = 12 WHERE a = 'q' ELSE INSERT INTO t VALUES ('q', 12)\r\n"
        "IF EXISTS (SELECT * FROM t WHERE a = 'r') UPDATE t SET b = 13 WHERE a = 'r' ELSE INSERT INTO t VALUES ('r', 13.5)\r\n"
        "IF EXISTS (SELECT * FROM t WHERE a = 's') UPDATE t SET b = 14 WHERE a = 's' ELSE INSERT INTO t VALUES ('s', 14)",
        "UPDATE t SET a = 1 WHERE b = ?",
        "UPDATE t SET a = 1 WHERE b = 12/7 AND c = 5 % 3 AND d = 8 / (2)",
        "UPDATE t SET a = ROUND(748.58, -3), b = POWER(2.0, 3), c = IIF(d > 1, 'x', 'y'), e = CHOOSE(2, 'p', 'q') WHERE f = CONCAT('a', 1)\r\n"
        "UPDATE t SET g = TRY_CAST('7' AS int), h = DATALENGTH(i) SELECT TOP (1 + 2) a FROM t ORDER BY a",
        "UPDATE t SET a = 'abcdefgh', b = 'abc''defg''', c = N'Depósito central', d = 'abcdefgñ', e = '''''''''' WHERE f = 'abcdefghi'",
    };
    // Sums, over every MismaConversion call, the steps that kept nodes.
    int convertidas = 0;
    // True when the batch was cut into pieces that all translate.
    auto compara = [&convertidas](const QString &texto) {
        try {
            // The whole batch is tried first only to check the conversion on its nodes; a refusal
            // is ignored here.
            convertidas += MismaConversion(TraductorSqlServer::Traduce(texto));
        } catch (const ErrorTraduccion &) {
        }
        ADODB::LoteTroceado lote, leido;
        // Called with the default third argument, while leido is cut again with false. Both
        // cuttings must agree on every field checked below.
        const bool troceado = TraductorSqlServer::Trocea(texto, lote);
        // Matching a piece against the one before cuts exactly as reading it token by token.
        EXPECT_EQ(TraductorSqlServer::Trocea(texto, leido, false), troceado);
        // A batch that is not cut counts as not compared.
        if (!troceado) return false;
        EXPECT_EQ(lote.bytes, leido.bytes);
        EXPECT_EQ(lote.literales.size(), leido.literales.size());
        for (size_t k = 0; k < std::min(lote.literales.size(), leido.literales.size()); ++k) {
            const ADODB::LiteralLote &a = lote.literales[k], &b = leido.literales[k];
            EXPECT_TRUE(a.esTexto == b.esTexto && a.entero == b.entero && a.desde == b.desde && a.largo == b.largo) << k;
        }
        EXPECT_EQ(lote.trozos.size(), leido.trozos.size());
        for (size_t k = 0; k < std::min(lote.trozos.size(), leido.trozos.size()); ++k) {
            EXPECT_EQ(lote.trozos[k].forma, leido.trozos[k].forma) << k;
            EXPECT_EQ(lote.trozos[k].primerLiteral, leido.trozos[k].primerLiteral) << k;
            EXPECT_EQ(lote.trozos[k].literales, leido.trozos[k].literales) << k;
        }
        std::vector<Instruccion> porPiezas;
        for (const ADODB::TrozoLote &t : lote.trozos) {
            try {
                // Each piece is translated from its form with ?n still in the text. The conversion
                // is checked on that form before the literals are put back.
                std::vector<Instruccion> p = TraductorSqlServer::TraduceForma(t.forma);
                convertidas += MismaConversion(p);
                Sustituye(p, lote, t);
                for (Instruccion &i : p) porPiezas.push_back(std::move(i));
            } catch (const ErrorTraduccion &) {
                // One piece that refuses sends the whole batch back, so nothing is compared.
                return false;
            }
        }
        std::vector<Instruccion> todo;
        try {
            // When every piece translates, the whole batch must translate too; otherwise this is a
            // failure.
            todo = TraductorSqlServer::Traduce(texto);
        } catch (const ErrorTraduccion &e) {
            ADD_FAILURE() << "las piezas traducen y el lote no: " << e.what();
            return false;
        }
        // A lifted number comes back without its leading zeros.
        static const QRegularExpression ceros(QStringLiteral("(?<![\\w.])0+(?=\\d)"));
        // The pattern removes zeros before a digit unless a word character or a dot precedes them.
        // For example, 007 becomes 7, while 100 and 1.05 stay as they are.
        EXPECT_EQ(Describe(porPiezas).replace(ceros, QString()).toStdString(), Describe(todo).replace(ceros, QString()).toStdString());
        return true;
    };
    int enPiezas = 0;
    for (const char *l : lotes) {
        SCOPED_TRACE(l);
        enPiezas += compara(QString::fromUtf8(l));
    }
    // At least 8 of the listed batches must be cut and compared.
    EXPECT_GE(enPiezas, 8);
    // Session settings, and N'...' beside LIKE, which stays in the piece's form.
    for (const char *l : {
             "UPDATE t SET a = 1 WHERE b LIKE 'x' UPDATE t SET a = 1 WHERE b LIKE N'x ' UPDATE t SET a = 1 WHERE c = 2 AND N'y ' LIKE b",
             "SET DATEFIRST 7 UPDATE t SET a = DATEPART(dw, '2007-04-21') SET DATEFORMAT mdy UPDATE t SET b = 1 WHERE c = '12/31/2010' "
             "SET LANGUAGE N'Español' UPDATE t SET d = DATENAME(month, e)",
         }) {
        SCOPED_TRACE(l);
        // Both session-setting batches must be cut into pieces that all translate and match the
        // whole.
        EXPECT_TRUE(compara(QString::fromUtf8(l)));
    }

    // The same on mangled copies of them.
    QRandomGenerator azar(20250101);
    // This alphabet adds ELSE and digits, so mutations can also create new branches and numbers.
    const QString alfabeto = QStringLiteral("()[]'\"+-*/%,.;@#N =<>!abIFBEGINENDELSE123 \r\n");
    for (int n = 0; n < 3300; ++n) {
        // Picks one of the listed batches to mutate.
        QString s = QString::fromUtf8(lotes[azar.bounded(static_cast<int>(std::size(lotes)))]);
        // Between 1 and 6 mutations, stopping early if the text becomes empty.
        for (int k = 1 + static_cast<int>(azar.bounded(6)); k > 0 && !s.isEmpty(); --k) {
            const int pos = static_cast<int>(azar.bounded(s.size()));
            switch (azar.bounded(3)) {
            case 0: s.remove(pos, 1 + static_cast<int>(azar.bounded(5))); break;
            case 1: s.insert(pos, alfabeto[static_cast<int>(azar.bounded(alfabeto.size()))]); break;
            default: {   // drawn one after the other: the order of a call's arguments is the compiler's
                const int desde = static_cast<int>(azar.bounded(s.size()));
                // The copy is up to 29 characters long.
                const int largo = static_cast<int>(azar.bounded(30));
                s.insert(pos, s.mid(desde, largo));
                break;
            }
            }
        }
        SCOPED_TRACE(s.toStdString());
        // Successes on the mangled copies add to the same total as the listed batches.
        enPiezas += compara(s);
    }
    // Both thresholds apply to the combined totals over the listed batches and the 3300 mutated
    // copies.
    EXPECT_GE(enPiezas, 1000);
    EXPECT_GE(convertidas, 3000);
}

// Texts that do not read back as the nodes they were written from (a control character the reader
// has no token for is dropped; "s. 1" is written "s.1", read as s and .1; a style or LIMIT -1 the
// translation adds reads as - and 1): the values are converted alike with the kept nodes and from
// the text.
TEST(TraductorSqlServer, ConversionDeTextosQueNoSeRelee)
{
    // Each text holds a control character, a spaced dot, or a construct with a style or OFFSET.
    // Conversion from the kept nodes and from the text must still agree.
    for (const char *s : {"INSERT INTO t (a\x01, b) VALUES ('x', 'y')", "INSERT INTO t (a) VALUES (1\x17)",
                          "UPDATE t SET a = 'x'\x02, b = 2 WHERE c = 1", "INSERT INTO t (a) SELECT s. 1c0(a)",
                          "UPDATE t SET a = 1 . b", "UPDATE t SET a = CONVERT(date, CAST('2020-01-01' AS date))",
                          "INSERT INTO t (a) SELECT b FROM u ORDER BY b OFFSET 2 ROWS"}) {
        SCOPED_TRACE(s);
        MismaConversion(TraductorSqlServer::Traduce(QString::fromUtf8(s)));
    }
    // The \x17 after 1 is absent from the expected output, so the value converts as the plain
    // literal 1.
    auto p = TraductorSqlServer::Traduce(QString::fromUtf8("INSERT INTO t (a) VALUES (1\x17)"));
    TraductorSqlServer::ConvierteValores(p);
    EXPECT_EQ(p[0].sql, QStringLiteral("INSERT INTO t(a) VALUES (SQLSRV_VALOR('t', 'a', 1))"));
}
