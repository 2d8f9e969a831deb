// The text rewrites and literals, without a database.
#include "database/reescrituraoracle.h"
#include "database/textosql.h"
#include "database/vistasrestringidas.h"
#include "platform/errorvb.h"
#include "tests/soporte/imprimeqt.h"

#include <gtest/gtest.h>

namespace {

// Checks, without any database connection, the pure text functions that turn T-SQL-style
// statements into Oracle ones, split batches into transaction steps, swap restricted table names
// for their SS_ views, and build or read SQL literals. Table-driven cases go through gtest
// value-parameterised suites, Caso for the Oracle passes and CasoVista for the views. Each case
// compares the produced string character for character with the expected one, so the blanks left
// where words were removed are part of what is checked. The batch tests also tie functions
// together: SentenciaDeLote must equal DescartaSentenciaNoOracle applied to Traduce. Bad input is
// expected to throw plataforma::ErrorVB or textosql::TextoNoAdmitido.
struct Caso {
    const char *entrada;
    const char *esperado;
};

// gtest finds this overload by argument-dependent lookup in the same namespace and uses it to name
// a failing parameter by its input text instead of a byte dump.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.entrada; }

// ---------------------------------------------------------------- Oracle statement passes

class TraduceOracle : public ::testing::TestWithParam<Caso> {};

// Each case runs the whole Traduce chain at once, so an expected string shows the combined effect
// of every pass, including the doubled and trailing blanks the passes leave behind.
TEST_P(TraduceOracle, CadaPaso)
{
    EXPECT_EQ(ReescrituraOracle::Traduce(QString::fromUtf8(GetParam().entrada)), QString::fromUtf8(GetParam().esperado));
}

// The cases fix where things go. With no WHERE, the row limit becomes a new WHERE placed before
// ORDER BY or GROUP BY; after an existing WHERE it is joined with AND. An empty-string comparison
// turns into IS NULL only after WHERE, so A = '' in the select list stays. Day-first and ISO dates
// become TO_DATE, and a time adds HH24:MI:SS.
INSTANTIATE_TEST_SUITE_P(
    Pasos, TraduceOracle,
    ::testing::Values(
        // a single word
        Caso{"len", "LENGTH"}, Caso{"descripcion", "descripcion"},
        // row limit: before ORDER BY without WHERE, appended with AND after a WHERE
        Caso{"SELECT TOP 10 * FROM T ORDER BY A", "SELECT  * FROM T    WHERE ROWNUM <= 10  ORDER BY A"},
        Caso{"SELECT TOP 5 A FROM T WHERE B = 1", "SELECT  A FROM T WHERE B = 1  AND ROWNUM <= 5  "},
        Caso{"SELECT TOP 3 A, COUNT(*) FROM T GROUP BY A",
             "SELECT  A, COUNT(*) FROM T    WHERE ROWNUM <= 3  GROUP BY A "},
        // LEN with up to four blanks, brackets, Charindex, CONVERT, SUBSTRING, ISNULL
        Caso{"SELECT LEN (A), LEN    (B) FROM T", "SELECT LENGTH(A), LENGTH(B) FROM T"},
        Caso{"SELECT [Nombre Largo] FROM [T]", "SELECT \"Nombre Largo\" FROM \"T\""},
        Caso{"SELECT charindex('-', B) FROM T", "SELECT InStr('-', B) FROM T"},
        Caso{"SELECT CONVERT(NVARCHAR, F, 103), CONVERT(INT, X) FROM T",
             "SELECT TO_CHAR( F, 'DD/MM/YYYY'), TO_NUMBER( X) FROM T"},
        Caso{"SELECT SUBSTRING(A,1,2), isnull(B,0) FROM T", "SELECT SUBSTR(A,1,2), NVL(B,0) FROM T"},
        // 103 only as the style argument of TO_CHAR
        Caso{"SELECT A FROM T WHERE N = 103", "SELECT A FROM T WHERE N = 103"},
        // empty-string tests after WHERE only
        Caso{"SELECT A = '' FROM T WHERE B = '' AND C=''", "SELECT A = '' FROM T WHERE B  IS NULL  AND C IS NULL "},
        // dates: every occurrence; codes untouched; a time is kept; TO_DATE arguments not wrapped again
        Caso{"SELECT * FROM T WHERE F = '25/12/2024' OR G = '25/12/2024' OR C = 'A01'",
             "SELECT * FROM T WHERE F = TO_DATE('25/12/2024','DD/MM/YYYY') OR G = TO_DATE('25/12/2024','DD/MM/YYYY') "
             "OR C = 'A01'"},
        Caso{"UPDATE T SET F = '2024-12-25 10:30:00'",
             "UPDATE T SET F = TO_DATE('25/12/2024 10:30:00','DD/MM/YYYY HH24:MI:SS')"},
        Caso{"SELECT * FROM T WHERE F > TO_DATE('25/12/2024','DD/MM/YYYY')",
             "SELECT * FROM T WHERE F > TO_DATE('25/12/2024','DD/MM/YYYY')"},
        // nothing inside a literal changes, doubled quotes included
        Caso{"SELECT A FROM T WHERE D = 'ISNULL([x]) top 3 LEN (y) = ''''' AND B = ISNULL(C, 0)",
             "SELECT A FROM T WHERE D = 'ISNULL([x]) top 3 LEN (y) = ''''' AND B = NVL(C, 0)"}));

// A quote left open and a TOP with nothing after it both throw ErrorVB rather than returning
// partly rewritten text.
TEST(TraduceOracle, ErroresDelTexto)
{
    EXPECT_THROW(ReescrituraOracle::Traduce(QStringLiteral("SELECT A FROM T WHERE B = 'abierto")), plataforma::ErrorVB);
    EXPECT_THROW(ReescrituraOracle::Traduce(QStringLiteral("SELECT TOP 5")), plataforma::ErrorVB);
}

// AdaptaSelect places the row limit differently from Traduce: it goes after the FROM clause as
// WHERE ROWNUM <= n, with its own blank pattern. AdaptaSelect still maps the lone word len to
// LENGTH and leaves a 'top 1' inside a literal alone.
TEST(AdaptaSelectOracle, PrimerasFilas)
{
    EXPECT_EQ(ReescrituraOracle::AdaptaSelect(QStringLiteral("SELECT TOP 10 * FROM ARTICULOS")),
              QStringLiteral("SELECT  *  FROM ARTICULOS WHERE ROWNUM <=  10 "));
    EXPECT_EQ(ReescrituraOracle::AdaptaSelect(QStringLiteral("len")), QStringLiteral("LENGTH"));
    EXPECT_EQ(ReescrituraOracle::AdaptaSelect(QStringLiteral("SELECT * FROM T WHERE A = 'top 1'")),
              QStringLiteral("SELECT * FROM T WHERE A = 'top 1'"));
}

// ---------------------------------------------------------------- Oracle batches

using Paso = ReescrituraOracle::Paso;

// Carriage returns separate the statements, and a run of them yields no empty steps. BEGIN
// TRANSACTION becomes a Comienza step holding SET TRANSACTION, and COMMIT TRANSACTION becomes a
// Confirma step holding COMMIT. A \r inside a quoted value does not split the statement.
TEST(LoteOracle, TransaccionYSentencias)
{
    const QVector<Paso> pasos = ReescrituraOracle::DivideLote(QStringLiteral(
        "BEGIN TRANSACTION \r\r\rINSERT INTO A VALUES (1)\rUPDATE B SET X = 'INSERT y\r' WHERE Z = 1\rCOMMIT TRANSACTION"));
    const QVector<Paso> esperados = {
        {Paso::Comienza, QStringLiteral("SET TRANSACTION")},
        {Paso::Sentencia, QStringLiteral("INSERT INTO A VALUES (1)")},
        {Paso::Sentencia, QStringLiteral("UPDATE B SET X = 'INSERT y\r' WHERE Z = 1")},
        {Paso::Confirma, QStringLiteral("COMMIT")},
    };
    EXPECT_EQ(pasos, esperados);
}

TEST(LoteOracle, CortesPorPalabraClave)
{
    // GO lines and SET NOCOUNT go; IF NOT EXIST is cut out and then dropped; a keyword at
    // the end of a column name cuts there; ROLLBACK TRANS is the rollback step.
    const QVector<Paso> pasos = ReescrituraOracle::DivideLote(QStringLiteral(
        "SET NOCOUNT ON\r\nIF NOT EXISTS (SELECT 1 FROM A) INSERT INTO A VALUES (1)\r\nGO\r\n"
        "UPDATE T SET LASTUPDATE = 1 ROLLBACK TRANS"));
    const QVector<Paso> esperados = {
        {Paso::Sentencia, QStringLiteral("IF NOT EXISTS (SELECT 1 FROM A)")},
        {Paso::Sentencia, QStringLiteral("INSERT INTO A VALUES (1)")},
        {Paso::Sentencia, QStringLiteral("UPDATE T SET LAST")},
        {Paso::Sentencia, QStringLiteral("UPDATE = 1")},
        {Paso::Deshace, QStringLiteral("ROLLBACK")},
    };
    EXPECT_EQ(pasos, esperados);
    // The check turns the IF NOT EXISTS step into an empty string and returns an ordinary INSERT
    // unchanged.
    EXPECT_EQ(ReescrituraOracle::DescartaSentenciaNoOracle(pasos[0].texto), QString());
    EXPECT_EQ(ReescrituraOracle::DescartaSentenciaNoOracle(pasos[1].texto), pasos[1].texto);
    // Text made only of blanks and line ends gives no steps at all, not an error.
    EXPECT_TRUE(ReescrituraOracle::DivideLote(QStringLiteral("  \r\n")).isEmpty());
}

// A batch statement is made ready for Oracle in one reading of its literals, with the answer of
// the dialect passes and the check one after the other; a literal that looks like a keyword or a
// date the check would drop stays a literal.
TEST(LoteOracle, SentenciaDeLoteEsTraduceYDescarta)
{
    // The inputs mix statements the check drops, a bare function word, a plain name, and literals
    // holding keywords or a date. The combined pass is therefore compared with the two-step result
    // on both dropped and kept statements.
    for (const char *s : {"IF NOT EXISTS (SELECT 1 FROM A)", "SET NOCOUNT ON", "LEN", "X",
                          "SELECT TOP 5 * FROM T WHERE D = '25/12/2024' AND N = 'IF NOT EXISTS'",
                          "UPDATE [T] SET A = ISNULL(B, 'SET NOCOUNT') WHERE LEN(C) = 2"}) {
        const QString sentencia = QString::fromUtf8(s);
        EXPECT_EQ(ReescrituraOracle::SentenciaDeLote(sentencia),
                  ReescrituraOracle::DescartaSentenciaNoOracle(ReescrituraOracle::Traduce(sentencia))) << s;
    }
    // SET NOCOUNT appearing only inside a quoted value keeps the statement whole, so the drop
    // check looks past literals.
    EXPECT_EQ(ReescrituraOracle::SentenciaDeLote(QStringLiteral("UPDATE T SET A = 'SET NOCOUNT'")),
              QStringLiteral("UPDATE T SET A = 'SET NOCOUNT'"));
}

TEST(LoteOracle, TextoSinPalabraClaveEsError)
{
    // Batch text containing none of the splitting keywords is an error rather than one statement,
    // even a plain SELECT.
    for (const char *lote : {"DECLARE @x int INSERT INTO A VALUES (1)", "EXEC KQ_TMP_Posiciones_Asistente 'D1'",
                             "SELECT * FROM T"}) {
        EXPECT_THROW(ReescrituraOracle::DivideLote(QString::fromUtf8(lote)), plataforma::ErrorVB) << lote;
    }
}

// ---------------------------------------------------------------- restricted views

struct CasoVista {
    // The first three fields are passed in order as the braced Contexto for SS_TSinonimos. In the
    // cases, an @Admin_ marker is stripped whether admin is true or false.
    bool admin;
    // The dotted MV_ASIENTOS.A is rewritten to SS_MV_ASIENTOS.A in the cases where this is true
    // and left alone in the case where it is false.
    bool confidencialidad;
    // Selects the rule set: the same V_TA_FAMILIAS query is rewritten for layoutdepositos and left
    // alone for qtr.
    const char *programa;
    const char *entrada;
    const char *esperado;
};

void PrintTo(const CasoVista &c, std::ostream *os) { *os << c.entrada; }

class Vistas : public ::testing::TestWithParam<CasoVista> {};

TEST_P(Vistas, SS_TSinonimos)
{
    const CasoVista &c = GetParam();
    EXPECT_EQ(VistasRestringidas::SS_TSinonimos(QString::fromUtf8(c.entrada),
                                                {c.admin, c.confidencialidad, QString::fromUtf8(c.programa)}),
              QString::fromUtf8(c.esperado));
}

// An @Admin_ marker is removed and also leaves the other names in that statement unprefixed, as
// the MA_CUENTAS after JOIN shows. A name that ends the text is not rewritten, as in the third
// case. Names are matched whole, so AC_CUENTASDIARIO_CCOSTO maps to SS_AC_CUENTAS_DIARIO_CCOSTO
// and not to the prefix of AC_CUENTASDIARIO.
INSTANTIATE_TEST_SUITE_P(
    Contextos, Vistas,
    ::testing::Values(
        CasoVista{true, false, "layoutdepositos", "SELECT * FROM @Admin_MA_CUENTAS , ma_cuentas X",
                  "SELECT * FROM MA_CUENTAS , ma_cuentas X"},
        CasoVista{false, false, "layoutdepositos", "select * from ma_cuentas where x=1",
                  "select * from SS_MA_CUENTAS where x=1"},
        CasoVista{false, false, "layoutdepositos", "select * from ma_cuentas", "select * from ma_cuentas"},
        CasoVista{false, false, "layoutdepositos", "SELECT {MA_CUENTAS.A},(MA_CUENTAS.B) FROM X,MA_CUENTAS.T, {V_TA_CAJAS.C}",
                  "SELECT {SS_MA_CUENTAS.A},(SS_MA_CUENTAS.B) FROM X,SS_MA_CUENTAS.T, {V_TA_CAJAS.C}"},
        CasoVista{false, true, "layoutdepositos", "SELECT MV_ASIENTOS.A FROM X,MV_ASIENTOS WHERE 1=1",
                  "SELECT SS_MV_ASIENTOS.A FROM X,MV_ASIENTOS WHERE 1=1"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM MA_CUENTAS M, MV_ASIENTOS A",
                  "SELECT * FROM MA_CUENTAS M, MV_ASIENTOS A"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM @Admin_V_TA_DEPOSITO D JOIN MA_CUENTAS C ON 1=1",
                  "SELECT * FROM V_TA_DEPOSITO D JOIN MA_CUENTAS C ON 1=1"},
        CasoVista{false, false, "layoutdepositos",
                  "SELECT * FROM V_TA_DEPOSITO D, (V_TA_FAMILIAS F) JOIN AC_CUENTASDIARIO_CCOSTO K JOIN AC_CUENTASDIARIO Z",
                  "SELECT * FROM SS_V_TA_DEPOSITO D, (SS_V_TA_FAMILIAS F) JOIN SS_AC_CUENTAS_DIARIO_CCOSTO K JOIN "
                  "SS_AC_CUENTASDIARIO Z"},
        CasoVista{false, false, "qtr", "SELECT * FROM V_TA_FAMILIAS F", "SELECT * FROM V_TA_FAMILIAS F"}));

// Text inside quoted values is never rewritten, never loses a marker and never switches a
// rewrite off; the names around the values still are rewritten.
INSTANTIATE_TEST_SUITE_P(
    Literales, Vistas,
    ::testing::Values(
        CasoVista{false, false, "layoutdepositos", "UPDATE T SET A = ' V_TA_DEPOSITO ' WHERE B IN (SELECT X FROM V_TA_DEPOSITO )",
                  "UPDATE T SET A = ' V_TA_DEPOSITO ' WHERE B IN (SELECT X FROM SS_V_TA_DEPOSITO )"},
        CasoVista{true, false, "layoutdepositos", "INSERT INTO T VALUES ('a @Admin_ b', 'it''s @admin_x')",
                  "INSERT INTO T VALUES ('a @Admin_ b', 'it''s @admin_x')"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM V_TA_DEPOSITO WHERE DESCRIPCION = 'MV_ASIENTOS'",
                  "SELECT * FROM SS_V_TA_DEPOSITO WHERE DESCRIPCION = 'MV_ASIENTOS'"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM MA_CUENTAS WHERE X = '@Admin_'",
                  "SELECT * FROM SS_MA_CUENTAS WHERE X = '@Admin_'"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM V_TA_CAJAS WHERE X = 'unclosed  V_TA_CAJAS ",
                  "SELECT * FROM SS_V_TA_CAJAS WHERE X = 'unclosed  V_TA_CAJAS "}));

// Each name alone, in any letter case (a long s compares as "s"), and a marker alone, are found.
INSTANTIATE_TEST_SUITE_P(
    CadaNombre, Vistas,
    ::testing::Values(
        CasoVista{false, false, "layoutdepositos", "ma_cuentas.a FROM ma_cuentas x", "ma_cuentas.a FROM SS_MA_CUENTAS x"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM Ma_Cuentaſ x", "SELECT * FROM SS_MA_CUENTAS x"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM v_Ta_Deposito D", "SELECT * FROM SS_V_TA_DEPOSITO D"},
        CasoVista{false, true, "layoutdepositos", "SELECT mv_asientos.A FROM X", "SELECT SS_MV_ASIENTOS.A FROM X"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM V_TA_FAMILIAS F", "SELECT * FROM SS_V_TA_FAMILIAS F"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM (V_TA_CAJAS.C)", "SELECT * FROM (SS_V_TA_CAJAS.C)"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM ac_cuentasdiario Z", "SELECT * FROM SS_AC_CUENTASDIARIO Z"},
        CasoVista{true, false, "layoutdepositos", "SELECT 1 FROM T WHERE @aDmIn_X=1", "SELECT 1 FROM T WHERE X=1"},
        CasoVista{false, false, "layoutdepositos", "SELECT * FROM MA_CUENTA_S, V_TA_DEPO, AC_SALDOSLAYOUT WHERE A='@Admin'",
                  "SELECT * FROM MA_CUENTA_S, V_TA_DEPO, AC_SALDOSLAYOUT WHERE A='@Admin'"}));

// PreparaEjecucion strips markers from any statement, but the SS_ rewrite shows up only in the
// CREATE VIEW ... DROP VIEW texts: the DELETE keeps V_TA_FAMILIAS. A marker outside quotes still
// keeps MA_CUENTAS unprefixed. CREATE, DROP or @ADMIN_ inside a literal count for nothing.
TEST(Vistas, PreparaEjecucionSoloReescribeCreateYDrop)
{
    const VistasRestringidas::Contexto usuario{false, false, QStringLiteral("layoutdepositos")};
    const std::pair<const char *, const char *> casos[] = {
        {"SELECT * FROM @Admin_V_TA_FAMILIAS F", "SELECT * FROM V_TA_FAMILIAS F"},
        {"DELETE FROM V_TA_FAMILIAS WHERE 1=1", "DELETE FROM V_TA_FAMILIAS WHERE 1=1"},
        {"CREATE VIEW X AS SELECT * FROM MA_CUENTAS ; DROP VIEW Y", "CREATE VIEW X AS SELECT * FROM SS_MA_CUENTAS ; DROP VIEW Y"},
        {"create view x as select * from @admin_V_TA_CAJAS , MA_CUENTAS ; drop view y",
         "create view x as select * from V_TA_CAJAS , MA_CUENTAS ; drop view y"},
        {"INSERT INTO T VALUES ('CREATE @Admin_ DROP')", "INSERT INTO T VALUES ('CREATE @Admin_ DROP')"},
        {"CREATE VIEW X AS SELECT '@ADMIN_' AS M FROM MA_CUENTAS ; DROP VIEW Y",
         "CREATE VIEW X AS SELECT '@ADMIN_' AS M FROM SS_MA_CUENTAS ; DROP VIEW Y"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(VistasRestringidas::PreparaEjecucion(QString::fromUtf8(c.first), usuario), QString::fromUtf8(c.second));
}

// ---------------------------------------------------------------- literals

TEST(TextoSQL, ComillasYFechas)
{
    // Each embedded quote is doubled before the value is wrapped in quotes.
    EXPECT_EQ(textosql::ComillaSQL(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // A null QString still gives the empty literal ''.
    EXPECT_EQ(textosql::ComillaSQL(QString()), QStringLiteral("''"));
    // FechaSQL writes the ISO form with a T separator, seconds, and zero-padded fields.
    EXPECT_EQ(textosql::FechaSQL(QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7))), QStringLiteral("'2024-02-01T09:05:07'"));

    // LeeFecha accepts day-first text with slashes or dashes, two-digit years, ISO with T, and
    // year-first slashes with surrounding blanks and a time without seconds. Each parsed value
    // comes back through the pointer.
    const std::pair<const char *, QDateTime> fechas[] = {
        {"01/02/2024", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {"1-2-24", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {"2024-02-01T09:05:07", QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7))},
        {" 2024/2/1 9:05 ", QDateTime(QDate(2024, 2, 1), QTime(9, 5))},
    };
    for (const auto &f : fechas) {
        QDateTime leida;
        EXPECT_TRUE(textosql::LeeFecha(QString::fromUtf8(f.first), &leida)) << f.first;
        EXPECT_EQ(leida, f.second) << f.first;
    }
    // Rejected inputs are a code, an impossible day, a bare year, empty text and a decimal number.
    // These calls pass no output pointer, so that argument has a default.
    for (const char *no : {"A01", "31/02/2024", "2024", "", "12.5"})
        EXPECT_FALSE(textosql::LeeFecha(QString::fromUtf8(no))) << no;
}

// A NUL character ends a text for the engine and the drivers: no literal is ever written with one.
TEST(TextoSQL, CaracterNuloNoLlegaANingunaSentencia)
{
    // Concatenating QChar(0) builds a real embedded NUL, which a C string literal would cut short.
    const QString nulo = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // If ComillaSQL returns normally, ADD_FAILURE fails the test. The catch checks error number 5
    // and that the message equals both AvisoCaracterNulo and the fixed Spanish text, so changing
    // one without the other breaks the test.
    try {
        textosql::ComillaSQL(nulo);
        ADD_FAILURE() << "quoted";
    } catch (const textosql::TextoNoAdmitido &e) {
        EXPECT_EQ(e.Number, 5);
        EXPECT_EQ(e.Description, textosql::AvisoCaracterNulo());
        EXPECT_EQ(e.Description,
                  "El texto ingresado contiene un caracter nulo (codigo 0), que la base de datos no admite.");
    }
    EXPECT_TRUE(textosql::TieneCaracterNulo(nulo));
    // Only code 0 is refused: code 1 passes the check and is quoted unchanged.
    EXPECT_FALSE(textosql::TieneCaracterNulo(QStringLiteral("a") + QChar(1) + QStringLiteral("b")));
    EXPECT_EQ(textosql::ComillaSQL(QStringLiteral("a") + QChar(1) + QStringLiteral("b")),
              QStringLiteral("'a") + QChar(1) + QStringLiteral("b'"));
}

// Literals are what the T-SQL lexer calls literals: a quote inside a comment or a quoted name
// opens none, and nested comments end where the outermost one ends.
TEST(TextoSQL, EnmascaraSoloLosLiterales)
{
    // Each pair is a statement and the number of entries EnmascaraLiterales must collect. A quote
    // in a line comment, a bracketed name, a nested block comment or a double-quoted name opens no
    // literal. N'b' counts as one. 'x''y' followed by '' gives 1.
    const std::pair<const char *, int> casos[] = {
        {"SELECT 'a' -- it's\nFROM t", 1},
        {"SELECT [it's] FROM t WHERE x = N'b'", 1},
        {"SELECT 1 /* a /* 'b */ c' */ , 'd'", 1},
        {"SELECT \"it's\" FROM t", 0},
        {"SELECT 'x''y', '' FROM t", 1},
    };
    for (const auto &c : casos) {
        const QString sql = QString::fromUtf8(c.first);
        const textosql::TextoEnmascarado e = textosql::EnmascaraLiterales(sql);
        EXPECT_EQ(e.literales.size(), c.second) << c.first;
        // Restaura on the masked text must give back the input exactly, comments and brackets
        // included.
        EXPECT_EQ(e.Restaura(e.texto), sql) << c.first;
    }
    // An unclosed quote throws ErrorVB, as it does in Traduce.
    EXPECT_THROW(textosql::EnmascaraLiterales(QStringLiteral("SELECT 'a")), plataforma::ErrorVB);
}

} // namespace
