#include "apoyopruebas.h"

#include "database/db_dll.h"
#include "database/modglobaldb.h"
#include "database/sesion.h"
#include "platform/carpetaprograma.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"
#include "tests/soporte/basenativa.h"

void BaseDemoTest::SetUp()
{
    ASSERT_TRUE(carpeta.isValid());
    plataforma::EstableceCarpetaPrograma(carpeta.path());
    archivo = carpeta.filePath(QStringLiteral("demo.db"));
    schema::CreaBaseDemo(archivo);
    schema::RegistraProcedimientos();
    guardaDialogos = std::make_unique<plataforma::GuardaDialogos>(dialogos);
    guardaFin = std::make_unique<plataforma::GuardaFinPrograma>();
    LiberaBaseDatos();
    DB_Dll::EstableceDialogoAcceso(nullptr);
    ModGlobal::EstableceCfg(nullptr);
    ModGlobal::EstableceTrataError(nullptr);
    gUsuarioActual = QStringLiteral("DEMO");
    gConfidencialidad = false;
    gUtilizarFechaDia = false;
}

void BaseDemoTest::TearDown()
{
    LiberaBaseDatos();
    guardaFin.reset();
    guardaDialogos.reset();
    plataforma::EstableceCarpetaPrograma(QString());
}

void BaseDemoTest::Conecta(bool validaAdmin)
{
    ASSERT_TRUE(soporte::ConectaBaseDemo(archivo, validaAdmin));
}

void BaseDemoTest::RegistraSentencias()
{
    gBaseDatos().gCnn.setFaultHook([this](ADODB::Connection &, const QString &operacion, const QString &texto) {
        if (operacion != QLatin1String("Conectar"))
            sentencias.append(texto);
        return true;
    });
}

namespace {

[[noreturn]] void LanzaEnlacePerdido(ADODB::Connection &c, long numero)
{
    ADODB::Error e;
    e.Number = numero;
    e.NativeError = ADODB::nativeLostLink;
    e.SQLState = QStringLiteral("08S01");
    e.Description = QStringLiteral("Error general de red");
    c.Errors().Add(e);
    throw plataforma::ErrorVB(e.Number, e.Description);
}

} // namespace

void BaseDemoTest::PierdeEnlace(const QString &marca, int veces, bool sinRetorno)
{
    auto restantes = std::make_shared<int>(veces);
    gBaseDatos().gCnn.setFaultHook([=](ADODB::Connection &c, const QString &operacion, const QString &texto) {
        if (operacion == QLatin1String("Conectar")) {
            ++reconexiones;
            if (sinRetorno)
                LanzaEnlacePerdido(c, ADODB::adErrProvider);
            return true;
        }
        sentencias.append(texto);
        if (!texto.contains(marca) || *restantes == 0)
            return true;
        if (*restantes > 0)
            --*restantes;
        ++fallosProvocados;
        LanzaEnlacePerdido(c, ADODB::adErrProvider);
    });
}

QStringList BaseDemoTest::Columna(const QString &sql)
{
    ADODB::Connection cnn;
    cnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=") + ServidorDemo() + QStringLiteral(";Database =demo;"));
    std::shared_ptr<ADODB::Recordset> rs = cnn.Execute(sql);
    QStringList valores;
    for (; rs->State() == ADODB::adStateOpen && !rs->EOF_(); rs->MoveNext())
        valores.append(rs->Fields(0).Value().toString());
    cnn.Close();
    return valores;
}
