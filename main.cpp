// The program's entry: the start-up window runs the start-up sequence and lists the depots.
#include "app/frmacceso.h"
#include "app/frmquivera.h"
#include "app/modglobal.h"
#include "diagram/vistasdiagrama.h"
#include "platform/dialogos.h"
#include "platform/dialogosqt.h"
#include "schema/posicionesasistente.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    plataforma::DialogosQt dialogos;
    plataforma::EstableceDialogos(&dialogos);
    schema::RegistraProcedimientos();
    VistasDiagrama::InstalaVistasDiagrama();
    frmAcceso::Instala();

    FrmQuivera ventana;
    const ModGlobal::ResultadoInicio resultado = ventana.Form_Load();
    if (resultado != ModGlobal::ResultadoInicio::Correcto)
        return ModGlobal::CodigoSalida(resultado);
    ventana.show();
    return aplicacion.exec();
}
