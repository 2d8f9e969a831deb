// The program's entry: the start-up window runs the start-up sequence and lists the depots.
#include "app/frmquivera.h"
#include "app/modglobal.h"
#include "instalacionprograma.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    InstalacionPrograma instalacion(aplicacion);

    FrmQuivera ventana;
    const ModGlobal::ResultadoInicio resultado = ventana.Form_Load();
    if (resultado != ModGlobal::ResultadoInicio::Correcto)
        return ModGlobal::CodigoSalida(resultado);
    ventana.show();
    return aplicacion.exec();
}
