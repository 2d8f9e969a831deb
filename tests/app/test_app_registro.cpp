// The registration command of the login dialog, and the session row on an Oracle connection.
#include "entornoapp.h"

#include "ado/odbc/odbcproveedor.h"
#include "ado/provider.h"
#include "app/ejecutarcmdregdb.h"
#include "app/modglobal.h"
#include "database/sesion.h"

#include <QFile>
#include <QTimer>

namespace {

// ---------------------------------------------------------------- registration command

TEST(ComandoRegistro, EsperaAlComandoYAtiendeLaVentana)
{
    QTemporaryDir dir;
    const QString marca = dir.filePath(QStringLiteral("listo"));
    int eventos = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&eventos] { ++eventos; });
    reloj.start(20);
    QString error = QStringLiteral("sin tocar");
    EXPECT_TRUE(EjecutarCmdRegDB(QStringLiteral("/bin/sh -c \"sleep 0.4; echo hecho > '") + marca + QStringLiteral("'\""),
                                 error));
    EXPECT_TRUE(QFile::exists(marca));   // it waited for the command
    EXPECT_GE(eventos, 3);               // and the window's events ran meanwhile
    EXPECT_EQ(error, QStringLiteral("sin tocar"));
}

TEST(ComandoRegistro, FallaConSuMensaje)
{
    for (const char *comando : {"/no/existe/programa", "/bin/sh -c \"exit 3\"", "/bin/sh -c \"kill -9 $$\"", ""}) {
        QString error;
        EXPECT_FALSE(EjecutarCmdRegDB(QString::fromUtf8(comando), error)) << comando;
        EXPECT_EQ(error, QStringLiteral("Error al ejecutar el comando")) << comando;
    }
}

// ---------------------------------------------------------------- session row on Oracle

// An Oracle server as the driver shows it: it records every text and answers the block that
// inserts the session row with the key the row was given.
class OracleFalso : public ADODB::Provider {
public:
    static QStringList textos;
    static long clave;

    void Abrir(const ADODB::ConexionParametros &, int) override { mAbierto = true; }
    void Cerrar() override { mAbierto = false; }
    bool EstaAbierto() const override { return mAbierto; }
    ADODB::ResultadoLote Ejecutar(const QString &texto, int) override
    {
        textos.append(texto);
        ADODB::ResultadoLote r;
        auto d = std::make_shared<ADODB::RecordsetData>();
        if (texto.startsWith(QLatin1String("DECLARE")) && texto.contains(QLatin1String("RETURNING Id INTO"))) {
            d->AgregaColumna(QStringLiteral("ID"), ADODB::adNumeric, 19);
            d->EnlazaCampos();
            d->celdas.push_back(QVariant(static_cast<qlonglong>(clave)));
            d->filas = 1;
            r.conjuntos.push_back(d);
        } else if (texto.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            d->AgregaColumna(QStringLiteral("NOMBRE"), ADODB::adVarWChar, 50);
            d->EnlazaCampos();
            r.conjuntos.push_back(d);
        } else {
            r.huboDml = true;
            r.registrosAfectados = 1;
        }
        return r;
    }
    ADODB::ResultadoEscritura EjecutarParametrizado(const QString &, const QVariantList &) override { return {}; }
    QStringList ClavePrimaria(const QString &) override { return {}; }
    long IniciaTransaccion() override { return 1; }
    void ConfirmaTransaccion() override {}
    void RevierteTransaccion() override {}
    int NivelTransaccion() const override { return 0; }
    std::shared_ptr<ADODB::RecordsetData> EsquemaTablas(const QVariantList &) override { return ADODB::RowsetTablas(); }
    std::shared_ptr<ADODB::RecordsetData> EsquemaColumnas(const QVariantList &) override
    {
        return ADODB::RowsetColumnas();
    }
    QString Dialecto() const override { return QStringLiteral("ORACLE"); }
    QString BaseDatosPorDefecto() const override { return QStringLiteral("ORCL"); }
    void EstableceBaseDatos(const QString &) override {}

private:
    bool mAbierto = false;
};
QStringList OracleFalso::textos;
long OracleFalso::clave = 0;

class SesionOracle : public EntornoApp {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EntornoApp::SetUp());
        OracleFalso::textos.clear();
        ADODB::RegistraProveedor(QStringLiteral("odbc"), [] { return std::make_unique<OracleFalso>(); });
    }
    void TearDown() override
    {
        LiberaBaseDatos();
        ADODB::RegistraProveedor(QStringLiteral("odbc"),
                                 [] { return std::unique_ptr<ADODB::Provider>(new ADODB::OdbcProveedor()); });
        EntornoApp::TearDown();
    }
};

TEST_F(SesionOracle, LaClaveVuelveYElEgresoLaMarca)
{
    DB_Dll &base = gBaseDatos();
    base.gServidor = QStringLiteral("#ORA");
    base.gDBName = QStringLiteral("ORCL");
    base.gUsuario = QStringLiteral("KQ");
    base.gUserPassWord = QStringLiteral("kq");
    base.OpenServerADODB(false, ADODB::adUseClient, QString(), false, false);
    ASSERT_TRUE(base.gOpenFlag);
    ASSERT_TRUE(base.EsOracle());
    gUsuarioActual = QStringLiteral("O'Brien");

    OracleFalso::clave = 4711;
    ModGlobal::RegistraIngreso();
    EXPECT_EQ(gIdSesion, 4711);
    const QStringList bloques = OracleFalso::textos.filter(QStringLiteral("DECLARE"));
    ASSERT_EQ(bloques.size(), 1);
    const QString &bloque = bloques.first();
    EXPECT_TRUE(bloque.startsWith(QStringLiteral("DECLARE nClave NUMBER; cClave SYS_REFCURSOR; BEGIN INSERT INTO "
                                                 "Control_Acceso (Maquina, Usuario, Formulario, Tarea, Ingreso, "
                                                 "NombreUsuario) VALUES (")))
        << bloque.toStdString();
    EXPECT_TRUE(bloque.contains(QStringLiteral(", 'O''BRIEN', 'LAYOUTDEPOSITOS', ")));
    EXPECT_TRUE(bloque.endsWith(QStringLiteral(", 'O''Brien') RETURNING Id INTO nClave; OPEN cClave FOR SELECT nClave "
                                               "AS Id FROM DUAL; DBMS_SQL.RETURN_RESULT(cClave); END;")))
        << bloque.toStdString();

    // A second session row moves the id; the exit stamps that row.
    OracleFalso::clave = 4712;
    ModGlobal::RegistraIngreso();
    EXPECT_EQ(gIdSesion, 4712);
    OracleFalso::textos.clear();
    ModGlobal::RegistraEgreso();
    ASSERT_EQ(OracleFalso::textos.size(), 1);
    EXPECT_TRUE(OracleFalso::textos.first().startsWith(QStringLiteral("UPDATE CONTROL_ACCESO  SET EGRESO = TO_DATE('")))
        << OracleFalso::textos.first().toStdString();
    EXPECT_TRUE(OracleFalso::textos.first().endsWith(QStringLiteral(" WHERE EGRESO IS NULL AND  ID = 4712")))
        << OracleFalso::textos.first().toStdString();
    EXPECT_TRUE(mDialogos.Llamadas().isEmpty());
}

} // namespace
