/*
 * Times a lookup's wait and drives the shared gAvisoConsulta notice. The clock starts at
 * construction, each Avanza call may show or refresh the notice, and the destructor closes it only
 * if an Avanza call showed it.
 */
#include "lookup/avisodemora.h"

#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// Refreshes come at most once per 100 ms. With the default threshold, calls at 1050, 1100 and 1160
// ms show, skip and update.
constexpr qint64 kMsEntreRepintados = 100;

int &Umbral()
{
    static int ms = 1000;
    return ms;
}

} // namespace

Dll_Display &gAvisoConsulta()
{
    static Dll_Display cartel;
    return cartel;
}

AvisoDemora::AvisoDemora(const QString &titulo) : mTitulo(titulo)
{
    mReloj.start();
}

AvisoDemora::~AvisoDemora()
{
    if (mMostrado)
        gAvisoConsulta().CartelCerrar();
}

void AvisoDemora::EstableceUmbral(int ms)
{
    Umbral() = ms;
}

void AvisoDemora::Avanza(const QString &linea)
{
    if (mReloj.elapsed() < Umbral())
        return;
    if (mRepintado.isValid() && mRepintado.elapsed() < kMsEntreRepintados)
        return;
    mRepintado.start();
    Dll_Display &cartel = gAvisoConsulta();
    if (!mMostrado) {
        cartel.CartelInicio(mTitulo, false);
        mMostrado = true;
    }
    Lbf_CtrlDisplay *ventana = cartel.Ventana();
    if (!ventana)
        return;
    ventana->LblCtrol[0]->setText(linea);
    ventana->LblCtrol[1]->setText(QStringLiteral("Esperando... %1 s").arg(mReloj.elapsed() / 1000));
    ventana->LblCtrol[2]->setText(QStringLiteral("Espere por favor"));
    // The lookup is half built: no user input may act on it meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
