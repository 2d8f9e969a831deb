// Opens one lookup on a database file the way the program's windows call the lookup driver,
// with the real dialogs, and prints the value returned. The end-to-end lookup runs drive it
// with real keys on a virtual display.
//   consulta_e2e <database file> lista|arbol
#include "app/modglobal.h"
#include "app/parametrosconsultas.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "lookup/lib_clscons3.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"
#include "platform/dialogosqt.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: consulta_e2e <base> lista|arbol\n");
        return 2;
    }
    plataforma::DialogosQt dialogos;
    plataforma::EstableceDialogos(&dialogos);
    schema::RegistraProcedimientos();
    ModGlobal::InstalaServicios();
    gUsuarioActual = QStringLiteral("DEMO");
    DB_Dll &base = gBaseDatos();
    base.gServidor = QStringLiteral("sqlite:") + QString::fromLocal8Bit(argv[1]);
    base.gDBName = QStringLiteral("DEMO");
    base.gUsuario = QStringLiteral("DEMO");
    base.gUserPassWord = DB_Dll::ClaveLoginBase(base.gDBName);
    base.OpenServerADODB(false, ADODB::adUseClient, QString(), false, true);
    if (!base.gOpenFlag)
        return 1;
    ParametrosConsultas &p = gParametrosConsultas();
    p.gConnString = base.gConnString;
    p.gUsarMascarasConsultas = true;
    p.gRutaMascaraConsultas = plataforma::CarpetaPrograma() + QStringLiteral("consultas.vrt");
    if (!plataforma::ExisteArchivo(p.gRutaMascaraConsultas))
        ModGlobal::CreaMascaraConsultas();

    Lib_ClsCons3 &consultas = gConsultas();
    if (qstrcmp(argv[2], "arbol") == 0) {
        consultas.CampoDevuelto = QStringLiteral("IDFAMILIA");
        consultas.ConsultaSearch(QStringLiteral("select IdFamilia, Descripcion from V_TA_FAMILIAS"), QString(), QString(),
                                 QString(), QString(), true);
    } else {
        consultas.CampoDevuelto = QStringLiteral("IdRubro");
        consultas.ConsultaSearch(QStringLiteral("V_TA_RUBROS"));
    }
    std::printf("ValorDevuelto=%s\n", consultas.ValorDevuelto.toString().toUtf8().constData());
    return 0;
}
