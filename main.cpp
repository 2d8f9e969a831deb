// The program's entry: the start-up window runs the start-up sequence and lists the depots.
#include "app/frmacceso.h"
#include "app/frmquivera.h"
#include "app/modglobal.h"
#include "diagram/vistasdiagrama.h"
#include "platform/dialogos.h"
#include "platform/dialogosqt.h"
#include "position/consultasposicionreales.h"
#include "position/frmverdatosposicion.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    // Qt's own dialogs (colour, file, printer) in Spanish when the translation is installed.
    QTranslator traduccionQt;
    if (traduccionQt.load(QLocale(QStringLiteral("es")), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        aplicacion.installTranslator(&traduccionQt);
    plataforma::DialogosQt dialogos;
    plataforma::EstableceDialogos(&dialogos);
    schema::RegistraProcedimientos();
    VistasDiagrama::InstalaVistasDiagrama();
    frmVerDatosPosicion::Instala();
    ConsultasPosicionReales::Instala();
    frmAcceso::Instala();

    FrmQuivera ventana;
    const ModGlobal::ResultadoInicio resultado = ventana.Form_Load();
    if (resultado != ModGlobal::ResultadoInicio::Correcto)
        return ModGlobal::CodigoSalida(resultado);
    ventana.show();
    return aplicacion.exec();
}
