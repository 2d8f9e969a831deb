#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

Dll_Display::~Dll_Display()
{
    // The shared notice outlives the application object: a window is only deleted while it lives.
    if (QCoreApplication::instance())
        delete mVentana;
}

Lbf_CtrlDisplay *Dll_Display::Carga()
{
    if (!mVentana && qobject_cast<QApplication *>(QCoreApplication::instance()))
        mVentana = new Lbf_CtrlDisplay();
    return mVentana;
}

void Dll_Display::CartelInicio(const QString &Titulo, bool PermiteCancelar)
{
    Lbf_CtrlDisplay *ventana = Carga();
    if (!ventana)
        return;
    ventana->setWindowTitle(Titulo);
    ventana->CmdDisplayCancelar->setVisible(PermiteCancelar);
    ventana->show();
}

void Dll_Display::CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1, const std::optional<QVariant> &l2,
                                const std::optional<QVariant> &l3)
{
    Lbf_CtrlDisplay *ventana = Carga();
    if (!ventana) {
        Cancelado = false;
        return;
    }
    const std::optional<QVariant> *lineas[] = {&L1, &l2, &l3};
    for (int i = 0; i < 3; ++i) {
        if (lineas[i]->has_value())
            ventana->LblCtrol[i]->setText((*lineas[i])->isNull() ? QString() : (*lineas[i])->toString());
    }
    ventana->repaint();
    Cancelado = ventana->CmdDisplayCancelar->text() == QLatin1String("Abortado");
    QCoreApplication::processEvents();
}

void Dll_Display::CartelCerrar()
{
    if (!mVentana)
        return;
    mVentana->hide();
    delete mVentana;
    mVentana = nullptr;
}

void Dll_Display::Siempre_Visible(bool vNewValue)
{
    Lbf_CtrlDisplay *ventana = Carga();
    if (!ventana)
        return;
    const bool visible = ventana->isVisible();
    ventana->setWindowFlag(Qt::WindowStaysOnTopHint, vNewValue);
    if (visible)
        ventana->show();
}

Dll_Display &gCartel()
{
    static Dll_Display cartel;
    return cartel;
}
