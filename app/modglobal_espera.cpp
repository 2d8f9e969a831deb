// The busy notice shown while a statement waits for a lock that another connection holds.
#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"
#include "app/modglobal.h"

#include "ado/adodb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

namespace {

// A short wait passes unnoticed; a longer one shows the notice.
constexpr qint64 kMsAntesDelCartel = 300;
constexpr qint64 kMsEntreRepintados = 100;

void AvisaEspera(qint64 msEsperados)
{
    static bool mostrado = false;
    static QElapsedTimer repintado;
    Dll_Display &cartel = gCartelEspera();
    if (msEsperados < 0) {
        if (mostrado)
            cartel.CartelCerrar();
        mostrado = false;
        return;
    }
    if (msEsperados < kMsAntesDelCartel)
        return;
    if (!mostrado) {
        cartel.CartelInicio(QStringLiteral("Base de datos ocupada"), false);
        mostrado = true;
        repintado.invalidate();
    }
    if (repintado.isValid() && repintado.elapsed() < kMsEntreRepintados)
        return;
    repintado.start();
    Lbf_CtrlDisplay *ventana = cartel.Ventana();
    if (!ventana)
        return;
    ventana->LblCtrol[0]->setText(QStringLiteral("La base de datos está ocupada por otro usuario"));
    ventana->LblCtrol[1]->setText(QStringLiteral("Esperando... %1 s").arg(msEsperados / 1000));
    ventana->LblCtrol[2]->setText(QStringLiteral("Espere por favor"));
    // The statement is still running on the connection: no user input may start another.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

Dll_Display &gCartelEspera()
{
    static Dll_Display cartel;
    return cartel;
}

namespace ModGlobal {

void InstalaAvisoEspera()
{
    ADODB::EstableceAvisoEspera(&AvisaEspera);
}

} // namespace ModGlobal
