#include "entornoapp.h"

#include "ado/adodb.h"
#include "app/dialogoacceso.h"
#include "app/frmquivera.h"
#include "app/modglobal.h"
#include "app/parametrosconsultas.h"
#include "database/sesion.h"
#include "database/textosql.h"
#include "platform/utilidades.h"
#include "schema/basedemo.h"

void EntornoApp::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(EntornoCarpeta::SetUp());
    mTmpAnterior = qgetenv("TMP");
    mTempAnterior = qgetenv("TEMP");
    qputenv("TMP", mDir.path().toUtf8());
    qputenv("TEMP", mDir.path().toUtf8());
    mDatosAnterior = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Ruta("datos").toUtf8());
    ModGlobal::EstableceDialogoAcceso(nullptr);
    FrmQuivera::EstableceAbridorDeposito(nullptr);
    gUsuarioActual.clear();
    gClaveActual.clear();
    gIdSesion = 0;
    ModGlobal::gTablaConfiguracion.clear();
    gParametrosConsultas() = ParametrosConsultas();
}

void EntornoApp::TearDown()
{
    LiberaBaseDatos();
    LiberaBaseEstadisticas();
    ModGlobal::EstableceDialogoAcceso(nullptr);
    FrmQuivera::EstableceAbridorDeposito(nullptr);
    qputenv("TMP", mTmpAnterior);
    qputenv("TEMP", mTempAnterior);
    if (mDatosAnterior.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", mDatosAnterior);
    EntornoCarpeta::TearDown();
}

void EntornoApp::CreaBase(bool demo)
{
    mBase = Ruta(QStringLiteral("base.db"));
    if (demo)
        schema::CreaBaseDemo(mBase);
    else
        schema::CreaBaseVacia(mBase);
}

QString EntornoApp::Parametros(const QString &usuario, const QString &clave, const QString &baseDatos) const
{
    return QStringLiteral("@Server=sqlite:%1;@DbName=%2;@Usuario=%3;@Password=%4;")
        .arg(mBase, baseDatos, usuario, clave);
}

void EntornoApp::Conecta()
{
    if (mBase.isEmpty())
        CreaBase();
    QString conexion;
    ASSERT_TRUE(ModGlobal::ConectaDesdeParametros(Parametros("DEMO", "demo"), conexion, 3));
}

QVariant EntornoApp::Valor(const QString &sql)
{
    ADODB::Connection c;
    c.Open(QStringLiteral("Server=sqlite:") + mBase);
    auto rs = c.Execute(sql);
    QVariant v = (rs && rs->State() == ADODB::adStateOpen && !rs->EOF_()) ? rs->Fields(0).Value() : QVariant();
    c.Close();
    return v;
}

void EntornoApp::Ejecuta(const QString &sql)
{
    ADODB::Connection c;
    c.Open(QStringLiteral("Server=sqlite:") + mBase);
    c.Execute(sql);
    c.Close();
}

void EntornoApp::CreaUsuario(const QString &nombre, const QString &clave, const QString &sistema)
{
    Ejecuta(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES (%1, %2, %3)")
                .arg(textosql::ComillaSQL(nombre), textosql::ComillaSQL(sistema),
                     textosql::ComillaSQL(plataforma::gUtilidades().CifraCredencial(clave))));
}
