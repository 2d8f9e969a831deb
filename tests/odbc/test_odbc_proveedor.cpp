// The ODBC provider for real: the demo database through unixODBC and the SQLite ODBC
// driver, and a SQL Server that cannot be reached through FreeTDS.
#include "ado/adodb.h"
#include "ado/odbc/odbccadena.h"
#include "ado/odbc/odbcproveedor.h"
#include "tests/odbc/basesodbc.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ADODB;

namespace {

class ProveedorOdbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        pruebasodbc::Prepara();
        ASSERT_TRUE(m_carpeta.isValid());
        m_archivo = m_carpeta.filePath(QStringLiteral("demo.base"));
        pruebasodbc::CreaBaseDemo(m_archivo);
        m_cnn.Open(pruebasodbc::Cadena(m_archivo));
    }

    QVariant Valor(const QString &sql, Connection &cnn)
    {
        auto rs = cnn.Execute(sql);
        EXPECT_EQ(rs->State(), adStateOpen);
        return rs->EOF_() ? QVariant() : rs->Fields(0).Value();
    }
    QVariant Valor(const QString &sql) { return Valor(sql, m_cnn); }

    QTemporaryDir m_carpeta;
    QString m_archivo;
    Connection m_cnn;
};

TEST_F(ProveedorOdbc, ElDestinoSaleDelDriver)
{
    auto *p = dynamic_cast<OdbcProveedor *>(m_cnn.provider());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NombreMotor(), QStringLiteral("SQLite"));
    EXPECT_EQ(m_cnn.Dialect(), QStringLiteral("SQLITE"));
}

// The driver's own handle carries the collation and functions through the loaded module.
TEST_F(ProveedorOdbc, ComparaComoElServidor)
{
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM dbo.[TA_DEPOSITO] with(nolock) WHERE IDDEPOSITO = '0001  '")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LEN('ab  ') + CHARINDEX('B', 'abc')")).toInt(), 4);
}

// SQL cannot load a library on either route, not even the module the driver itself loaded.
TEST_F(ProveedorOdbc, LoadExtensionRechazado)
{
    const QString modulo = OdbcCadena::ModuloSqlite();
    ASSERT_TRUE(QFileInfo::exists(modulo)) << modulo.toStdString();
    Connection embebida;
    embebida.Open(QStringLiteral("Server=sqlite:") + m_archivo);
    for (Connection *c : {&m_cnn, &embebida}) {
        for (const QString &sql : {QStringLiteral("SELECT load_extension('%1')").arg(modulo),
                                   QStringLiteral("SELECT load_extension('%1', 'sqlite3_extension_init')").arg(modulo)}) {
            EXPECT_THROW(c->Execute(sql), plataforma::ErrorVB) << c->Dialect().toStdString() << " " << sql.toStdString();
            ASSERT_GT(c->Errors().Count(), 0);
            EXPECT_TRUE(c->Errors().Item(0).Description.contains(QLatin1String("not authorized")))
                << c->Errors().Item(0).Description.toStdString();
        }
    }
    // The module's functions are still there.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LEN('ab  ')")).toInt(), 2);
}

TEST_F(ProveedorOdbc, TiposYTamanosDeLasColumnas)
{
    auto rs = m_cnn.Execute(QStringLiteral("SELECT IDDEPOSITO, DESCRIPCION, POSX FROM TA_DEPOSITO"));
    struct Caso { const char *campo; int tipo; long tamano; };
    for (const Caso &k : {Caso{"IDDEPOSITO", adChar, 4}, Caso{"DESCRIPCION", adVarChar, 50}, Caso{"POSX", adInteger, 4}}) {
        EXPECT_EQ(rs->Fields(QLatin1String(k.campo)).Type(), k.tipo) << k.campo;
        EXPECT_EQ(rs->Fields(QLatin1String(k.campo)).DefinedSize(), k.tamano) << k.campo;
    }
    EXPECT_EQ(rs->data()->tablaBase.toUpper(), QStringLiteral("TA_DEPOSITO"));
}

// Accented text survives a write and a read both as command text and as bound values, and
// the file holds it as the embedded provider reads it.
TEST_F(ProveedorOdbc, AcentosIdaYVuelta)
{
    const QString texto = QStringLiteral("ñandú Peña áéíóú ÑÁÉÍÓÚ ü");
    long afectados = 0;
    m_cnn.Execute(QStringLiteral("UPDATE TA_DEPOSITO SET DESCRIPCION = '%1' WHERE IDDEPOSITO = '0001'").arg(texto), &afectados);
    EXPECT_EQ(afectados, 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT DESCRIPCION FROM TA_DEPOSITO WHERE IDDEPOSITO = '0001'")).toString(), texto);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_DEPOSITO WHERE DESCRIPCION = '%1'").arg(texto.toUpper())).toInt(), 1);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDDEPOSITO, DESCRIPCION FROM TA_DEPOSITO WHERE 1 = 0"), &m_cnn, adOpenDynamic, adLockOptimistic);
    rs.AddNew();
    rs.Fields(QStringLiteral("IDDEPOSITO")).setValue(QStringLiteral("0009"));
    rs.Fields(QStringLiteral("DESCRIPCION")).setValue(texto);
    rs.Update();
    rs.Close();

    Connection directa;
    directa.Open(QStringLiteral("Data Source=sqlite:") + m_archivo);
    EXPECT_EQ(Valor(QStringLiteral("SELECT DESCRIPCION FROM TA_DEPOSITO WHERE IDDEPOSITO = '0009'"), directa).toString(), texto);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_DEPOSITO WHERE DESCRIPCION = '%1'").arg(texto), directa).toInt(), 2);
}

// A batch runs its statements in order; the failing second one is reported with its number
// and what ran before it stays done, as on the server.
TEST_F(ProveedorOdbc, LoteConLaSegundaSentenciaFallida)
{
    const QString lote = QStringLiteral(
        "UPDATE TA_DEPOSITO SET UNIDAD = 'KG' WHERE IDDEPOSITO = '0001'\r\n"
        "INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('0001', 'otra')\r\n"
        "UPDATE TA_DEPOSITO SET UNIDAD = 'NO' WHERE IDDEPOSITO = '0002'");
    EXPECT_THROW(m_cnn.Execute(lote), plataforma::ErrorVB);
    ASSERT_GE(m_cnn.Errors().Count(), 1);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, nativeDuplicateKey);
    EXPECT_EQ(m_cnn.Errors().Item(0).Number, adErrConstraint);
    EXPECT_EQ(Valor(QStringLiteral("SELECT UNIDAD FROM TA_DEPOSITO WHERE IDDEPOSITO = '0001'")).toString(), QStringLiteral("KG"));
    // The duplicate key ends its own statement; the one after it runs, as on the server.
    EXPECT_EQ(Valor(QStringLiteral("SELECT UNIDAD FROM TA_DEPOSITO WHERE IDDEPOSITO = '0002'")).toString(), QStringLiteral("NO"));
}

TEST_F(ProveedorOdbc, TransaccionesAnidadas)
{
    EXPECT_EQ(m_cnn.BeginTrans(), 1);
    m_cnn.Execute(QStringLiteral("DELETE FROM TA_DEPOSITO WHERE IDDEPOSITO = '0002'"));
    EXPECT_EQ(m_cnn.BeginTrans(), 2);
    m_cnn.CommitTrans();   // the inner commit keeps the work pending
    m_cnn.RollbackTrans();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_DEPOSITO WHERE IDDEPOSITO = '0002'")).toInt(), 1);
    EXPECT_THROW(m_cnn.CommitTrans(), plataforma::ErrorVB);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 3902);
}

// Catalog arguments are patterns to the driver ("_" matches any character); the schema
// rowsets answer exact names only.
TEST_F(ProveedorOdbc, EsquemasConNombresExactos)
{
    auto tablas = [&](const QString &nombre) {
        return m_cnn.OpenSchema(adSchemaTables, QVariantList{QVariant(), QVariant(), nombre})->RecordCount();
    };
    EXPECT_EQ(tablas(QStringLiteral("ta_usuarios")), 1);
    EXPECT_EQ(tablas(QStringLiteral("TA_USUARIO_")), 0);
    auto columnas = m_cnn.OpenSchema(adSchemaColumns,
                                     QVariantList{QVariant(), QVariant(), QStringLiteral("TA_DEPOSITO"), QStringLiteral("IDDEPOSITO")});
    ASSERT_EQ(columnas->RecordCount(), 1);
    EXPECT_EQ(columnas->Fields(QStringLiteral("DATA_TYPE")).Value().toInt(), adChar);
    EXPECT_EQ(columnas->Fields(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).Value().toInt(), 4);
}

// Without the module the text would compare the wrong way: the connection is refused.
TEST(ProveedorOdbcSinModulo, NoAbre)
{
    pruebasodbc::Prepara();
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("demo.base"));
    pruebasodbc::CreaBaseDemo(archivo);
    qputenv("LD_ODBC_SQLITE_EXT", carpeta.filePath(QStringLiteral("no_existe.so")).toUtf8());
    Connection cnn;
    EXPECT_THROW(cnn.Open(pruebasodbc::Cadena(archivo)), plataforma::ErrorVB);
    qunsetenv("LD_ODBC_SQLITE_EXT");
    EXPECT_EQ(cnn.State(), adStateClosed);
}

// A file that is not there is reported, never created empty.
TEST(ProveedorOdbcSinModulo, ArchivoInexistente)
{
    pruebasodbc::Prepara();
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("falta.base"));
    Connection cnn;
    EXPECT_THROW(cnn.Open(pruebasodbc::Cadena(archivo)), plataforma::ErrorVB);
    EXPECT_GE(cnn.Errors().Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(archivo));
}

// FreeTDS reports an unreachable server with two records; both are kept, in order, and both
// read as the lost link the gateway reconnects on. The password appears nowhere.
TEST(ProveedorOdbcSqlServer, ServidorInalcanzable)
{
    pruebasodbc::Prepara();
    Connection cnn;
    cnn.setConnectionTimeout(3);
    EXPECT_THROW(cnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,1;Database =KQ;UId=KQ;Pwd=clave_secreta;")),
                 plataforma::ErrorVB);
    ASSERT_GE(cnn.Errors().Count(), 2);
    EXPECT_EQ(cnn.Errors().Item(0).SQLState, QStringLiteral("08S01"));
    EXPECT_EQ(cnn.Errors().Item(1).SQLState, QStringLiteral("08001"));
    for (int i = 0; i < cnn.Errors().Count(); ++i) {
        const Error &e = cnn.Errors().Item(i);
        EXPECT_EQ(e.NativeError, nativeLostLink);
        EXPECT_FALSE(e.Description.startsWith(QLatin1Char('['))) << e.Description.toStdString();
        EXPECT_FALSE(e.Description.contains(QLatin1String("clave_secreta")));
    }
}

// A real SQL Server, when LD_ODBC_PRUEBA_SQLSERVER holds a connection string for one
// ("PROVIDER=SQLOLEDB;Server=host,1433;Database =tempdb;UId=usuario;Pwd=clave;").
TEST(ProveedorOdbcSqlServer, ServidorReal)
{
    const QString cadena = qEnvironmentVariable("LD_ODBC_PRUEBA_SQLSERVER");
    if (cadena.isEmpty())
        GTEST_SKIP() << "LD_ODBC_PRUEBA_SQLSERVER no está definida";
    pruebasodbc::Prepara();
    Connection cnn;
    cnn.Open(cadena);
    EXPECT_EQ(cnn.Dialect(), QStringLiteral("SQLSERVER"));
    cnn.Execute(QStringLiteral("CREATE TABLE #ld_prueba (ID int PRIMARY KEY, TEXTO nvarchar(40), CORTO varchar(4))"));

    const QString texto = QStringLiteral("ñandú Peña áéíóú");
    long afectados = 0;
    cnn.Execute(QStringLiteral("INSERT INTO #ld_prueba VALUES (1, N'%1', 'abcd')").arg(texto), &afectados);
    EXPECT_EQ(afectados, 1);
    auto rs = cnn.Execute(QStringLiteral("SELECT TEXTO, CORTO FROM #ld_prueba WHERE ID = 1"));
    EXPECT_EQ(rs->Fields(QStringLiteral("TEXTO")).Value().toString(), texto);
    EXPECT_EQ(rs->Fields(QStringLiteral("TEXTO")).Type(), adVarWChar);
    EXPECT_EQ(rs->Fields(QStringLiteral("TEXTO")).DefinedSize(), 40);
    EXPECT_EQ(rs->Fields(QStringLiteral("CORTO")).Type(), adVarChar);

    // The error of the second statement is behind the first one's result: it is not lost.
    EXPECT_THROW(cnn.Execute(QStringLiteral("SELECT ID FROM #ld_prueba\r\nINSERT INTO #ld_prueba VALUES (1, 'x', 'y')")),
                 plataforma::ErrorVB);
    ASSERT_GE(cnn.Errors().Count(), 1);
    EXPECT_EQ(cnn.Errors().Item(0).NativeError, nativeDuplicateKey);
    EXPECT_THROW(cnn.Execute(QStringLiteral("UPDATE #ld_prueba SET CORTO = 'abcde'")), plataforma::ErrorVB);
    EXPECT_EQ(cnn.Errors().Item(0).NativeError, nativeTruncation);
}

} // namespace
