#include "ado/traductorsqlserver.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using ADODB::ErrorTraduccion;
using ADODB::Instruccion;
using ADODB::TraductorSqlServer;

namespace {

QString Unica(const QString &sql)
{
    const auto p = TraductorSqlServer::Traduce(sql);
    EXPECT_EQ(p.size(), 1u) << sql.toStdString();
    return p.empty() ? QString() : p.front().sql;
}

struct Caso {
    const char *entrada;
    const char *salida;
};

class Traduccion : public ::testing::TestWithParam<Caso> {};

TEST_P(Traduccion, DaElTextoNativo)
{
    EXPECT_EQ(Unica(QString::fromUtf8(GetParam().entrada)).toStdString(), GetParam().salida);
}

INSTANTIATE_TEST_SUITE_P(
    Formas, Traduccion,
    ::testing::Values(
        Caso{"select  top 1 * from AUX_ERR  with(nolock) ", "select * from AUX_ERR LIMIT 1"},
        Caso{"SELECT TOP (5) IDPOSICION FROM MA_POSICIONES (NOLOCK) ORDER BY IDPOSICION DESC",
             "SELECT IDPOSICION FROM MA_POSICIONES ORDER BY IDPOSICION DESC LIMIT 5"},
        Caso{"SELECT     TOP 100 PERCENT IdFamilia FROM dbo.[V_TA_FAMILIAS] a ORDER BY IdFamilia",
             "SELECT IdFamilia FROM \"V_TA_FAMILIAS\" a ORDER BY IdFamilia"},
        Caso{"SELECT ISNULL(SUM(SALDOPOSICION),0) AS SALDO FROM AC_SALDOSLAYOUT WHERE iddeposito='D1' AND IDPOSICION LIKE 'A%' ",
             "SELECT IFNULL(SUM(SALDOPOSICION), 0) AS SALDO FROM AC_SALDOSLAYOUT WHERE iddeposito = 'D1' COLLATE SQLSRV AND IDPOSICION LIKE 'A%'"},
        Caso{"SELECT * FROM t WHERE x IN (SELECT TOP 1 y FROM u WITH (NOLOCK, ROWLOCK))",
             "SELECT * FROM t WHERE x IN (SELECT y FROM u LIMIT 1)"},
        Caso{"select a + ' - ' + b, n + 1 * 2, -c + d from t", "select SQLSRV_SUMA(SQLSRV_SUMA(a, ' - '), b), SQLSRV_SUMA(n, 1 * 2), SQLSRV_SUMA(- c, d) from t"},
        Caso{"SELECT x FROM t WHERE SUBSTRING(LTRIM(RTRIM(IDPOSICION)),1,2)='A0' AND LEN(RTRIM(LTRIM(IDPOSICION))) > 1",
             "SELECT x FROM t WHERE SUBSTRING(LTRIM(RTRIM(IDPOSICION)), 1, 2) = 'A0' COLLATE SQLSRV AND LEN(RTRIM(LTRIM(IDPOSICION))) > 1"},
        Caso{"select CONVERT(NVARCHAR, fecha, 103), CONVERT(INT, '7'), CAST(n AS varchar(5)), Charindex('-', c) from t",
             "select SQLSRV_CONVERT('NVARCHAR', fecha, 103), SQLSRV_CONVERT('INT', '7'), SQLSRV_CONVERT('varchar(5)', n), Charindex('-', c) from t"},
        Caso{"select  getDate() as fecha", "select GETDATE() as fecha"},
        Caso{"DELETE MA_POSICIONES WHERE IDDEPOSITO = N'D1'", "DELETE FROM MA_POSICIONES WHERE IDDEPOSITO = 'D1' COLLATE SQLSRV"},
        Caso{"INSERT V_MV_FALTANTES (a) values('x')", "INSERT INTO V_MV_FALTANTES(a) values ('x')"},
        Caso{"TRUNCATE TABLE dbo.TMP", "DELETE FROM TMP"},
        Caso{"SELECT CASE WHEN a = 1 THEN 'x' ELSE 'y' END + 'z' FROM t",
             "SELECT SQLSRV_SUMA(CASE WHEN a = 1 THEN 'x' ELSE 'y' END, 'z') FROM t"},
        Caso{"select LEFT(a, 2), RIGHT(a, 1) from t LEFT JOIN u ON t.k = u.k", "select SQLSRV_LEFT(a, 2), SQLSRV_RIGHT(a, 1) from t LEFT JOIN u ON t.k = u.k"},
        Caso{"select DATEADD(day, 1, f), DATEDIFF(mm, f, g) from t", "select SQLSRV_DATEADD('DAY', 1, f), SQLSRV_DATEDIFF('MM', f, g) from t"},
        Caso{"SELECT @@IDENTITY", "SELECT last_insert_rowid()"}),
    [](const ::testing::TestParamInfo<Caso> &i) { return "caso" + std::to_string(i.index); });

// Text inside quotes is data: nothing in it is rewritten.
TEST(TraductorSqlServer, NoTocaLosLiterales)
{
    const QString nota = QStringLiteral("'TOP 5 with(nolock) [x] dbo.y ISNULL( + '' -- /* EXEC p'");
    const QString sql = QStringLiteral("INSERT INTO MA_POSICIONES_NOTAS (NOTA) VALUES(") + nota + QStringLiteral(")");
    EXPECT_TRUE(Unica(sql).contains(nota));
    EXPECT_TRUE(Unica(QStringLiteral("SELECT 'dbo.x' + [a b] FROM t")).contains(QStringLiteral("'dbo.x'")));
}

TEST(TraductorSqlServer, PartelotesSinSeparadores)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "BEGIN TRANSACTION DELETE FROM MA_POSICIONES_NOTAS  where iddeposito='D1' and idposicion='' "
        "INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO,NOTA) VALUES('D1','a') "
        "UPDATE v_ta_deposito SET POSX=1 WHERE IDDEPOSITO='D1' "
        "INSERT INTO t (a) SELECT a FROM u UNION SELECT b FROM w "
        "SET NOCOUNT ON SELECT 1 COMMIT TRAN"));
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].tipo, Instruccion::IniciaTransaccion);
    EXPECT_TRUE(p[1].sql.startsWith(QLatin1String("DELETE")));
    EXPECT_TRUE(p[1].esDml);
    EXPECT_TRUE(p[2].sql.startsWith(QLatin1String("INSERT")));
    EXPECT_TRUE(p[3].sql.startsWith(QLatin1String("UPDATE")));
    EXPECT_TRUE(p[4].sql.endsWith(QLatin1String("UNION SELECT b FROM w")));
    EXPECT_EQ(p[5].tipo, Instruccion::Nada);
    EXPECT_FALSE(p[6].esDml);
    EXPECT_EQ(p[7].tipo, Instruccion::ConfirmaTransaccion);
}

TEST(TraductorSqlServer, IfExistsConSuRamaElse)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "if exists (select idposicion from ma_posiciones where idposicion='A' and iddeposito='D1')\r\n"
        "UPDATE ma_POSICIONES SET POSX=1 where idposicion='A' and iddeposito='D1'\r\n"
        " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION) VALUES('D1','A') "
        "IF NOT EXISTS (SELECT 1 FROM t) BEGIN INSERT INTO t VALUES (1) INSERT INTO t VALUES (2) END"));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].tipo, Instruccion::Si);
    EXPECT_TRUE(p[0].sql.startsWith(QLatin1String("SELECT CASE WHEN exists")));
    ASSERT_EQ(p[0].entonces.size(), 1u);
    EXPECT_TRUE(p[0].entonces[0].sql.startsWith(QLatin1String("UPDATE")));
    ASSERT_EQ(p[0].sino.size(), 1u);
    EXPECT_TRUE(p[0].sino[0].sql.startsWith(QLatin1String("INSERT")));
    EXPECT_EQ(p[1].tipo, Instruccion::Si);
    ASSERT_EQ(p[1].entonces.size(), 1u);
    EXPECT_EQ(p[1].entonces[0].tipo, Instruccion::Bloque);
    EXPECT_EQ(p[1].entonces[0].entonces.size(), 2u);
    EXPECT_TRUE(p[1].sino.empty());
}

TEST(TraductorSqlServer, ExecConArgumentos)
{
    const auto p = TraductorSqlServer::Traduce(QStringLiteral(
        "EXEC KQ_TMP_Posiciones_Asistente 'D''1' EXECUTE dbo.[Otro] 'a', 5, NULL exec p3"));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].tipo, Instruccion::Procedimiento);
    EXPECT_EQ(p[0].nombre, QStringLiteral("KQ_TMP_Posiciones_Asistente"));
    EXPECT_EQ(p[0].argumentos, QStringList{QStringLiteral("D'1")});
    EXPECT_EQ(p[1].nombre, QStringLiteral("Otro"));
    ASSERT_EQ(p[1].argumentos.size(), 3);
    EXPECT_EQ(p[1].argumentos[1], QStringLiteral("5"));
    EXPECT_TRUE(p[1].argumentos[2].isNull());
    EXPECT_TRUE(p[2].argumentos.isEmpty());
}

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
    };
    for (const auto &c : casos) {
        try {
            TraductorSqlServer::Traduce(QString::fromUtf8(c.first));
            ADD_FAILURE() << "sin error: " << c.first;
        } catch (const ErrorTraduccion &e) {
            EXPECT_TRUE(e.Construccion.contains(QString::fromUtf8(c.second), Qt::CaseInsensitive))
                << c.first << " -> " << e.Construccion.toStdString();
        }
    }
}

TEST(TraductorSqlServer, TablaBase)
{
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("select  top 1 * from dbo.[AUX_ERR]  with(nolock) ")), QStringLiteral("AUX_ERR"));
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("SELECT * FROM a INNER JOIN b ON a.x = b.x")), QString());
    EXPECT_EQ(TraductorSqlServer::TablaBase(QStringLiteral("SELECT * FROM a, b")), QString());
}

// Mutated statements of the program's kind, and a few hostile shapes: only ErrorTraduccion may come out.
TEST(TraductorSqlServer, TextoArbitrarioNoRompe)
{
    const QStringList semillas = {
        QStringLiteral("if exists (select idposicion from ma_posiciones where idposicion='A')\r\nUPDATE ma_POSICIONES SET POSX=1 else INSERT INTO x VALUES('1')"),
        QStringLiteral("SELECT TOP 1 * FROM [t] with(nolock) WHERE a + 'b' = ISNULL(c, 'd') ORDER BY CASE WHEN x THEN 1 END"),
        QStringLiteral("BEGIN TRANSACTION EXEC p 'a', 'b' COMMIT TRANSACTION ROLLBACK"),
        QStringLiteral("SELECT CONVERT(NVARCHAR, GETDATE(), 103) + LEN(SUBSTRING(a,1,2)) - CHARINDEX('x', b) * 2"),
    };
    const QString alfabeto = QStringLiteral("()[]'\"+-*/%,.;@#N =<>!abcSELECTIFBEGINEND \r\n");
    QRandomGenerator azar(20240611);
    for (int n = 0; n < 4000; ++n) {
        QString s = semillas[static_cast<int>(azar.bounded(semillas.size()))];
        const int cambios = 1 + static_cast<int>(azar.bounded(8));
        for (int k = 0; k < cambios && !s.isEmpty(); ++k) {
            const int pos = static_cast<int>(azar.bounded(s.size()));
            switch (azar.bounded(3)) {
            case 0: s.remove(pos, 1 + static_cast<int>(azar.bounded(5))); break;
            case 1: s.insert(pos, alfabeto[static_cast<int>(azar.bounded(alfabeto.size()))]); break;
            default: s.insert(pos, s.mid(static_cast<int>(azar.bounded(s.size())), static_cast<int>(azar.bounded(20)))); break;
            }
        }
        try {
            TraductorSqlServer::Traduce(s);
            TraductorSqlServer::TablaBase(s);
        } catch (const ErrorTraduccion &) {
        }
    }
    const QStringList hostiles = {QString(20000, QLatin1Char('(')), QStringLiteral("IF ").repeated(5000) + QStringLiteral("1=1 SELECT 1"),
                                  QStringLiteral("BEGIN ").repeated(5000), QStringLiteral("a + ").repeated(3000) + QStringLiteral("b")};
    for (const QString &s : hostiles) {
        try {
            TraductorSqlServer::Traduce(QStringLiteral("SELECT ") + s);
        } catch (const ErrorTraduccion &) {
        }
    }
}

} // namespace
