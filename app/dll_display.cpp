#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"
#include "platform/errorvb.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

QString TextoLinea(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    if (!valor.canConvert<QString>())
        throw plataforma::ErrorVB(13, QStringLiteral("Type mismatch"));
    return valor.toString();
}

} // namespace

Dll_Display::~Dll_Display()
{
    // The shared notice outlives the application object: a window is only deleted while it lives.
    if (QCoreApplication::instance())
        delete mVentana.data();
}

Lbf_CtrlDisplay *Dll_Display::Ventana() const
{
    return mVentana.data();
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
            ventana->LblCtrol[i]->setText(TextoLinea(**lineas[i]));
    }
    if (ventana->isVisible())
        ventana->repaint();
    Cancelado = ventana->CmdDisplayCancelar->text() == QLatin1String("Abortado");
    // Once, so that the animation and the button live while the caller works.
    QCoreApplication::processEvents();
}

void Dll_Display::CartelCerrar()
{
    if (!mVentana)
        return;
    mVentana->hide();
    delete mVentana.data();
}

void Dll_Display::Siempre_Visible(bool vNewValue)
{
    Lbf_CtrlDisplay *ventana = Carga();
    if (!ventana)
        return;
    // Changing a flag hides a shown window and may move it: restore both.
    const bool visible = ventana->isVisible();
    const QPoint posicion = ventana->pos();
    ventana->setWindowFlag(Qt::WindowStaysOnTopHint, vNewValue);
    ventana->move(posicion);
    if (visible)
        ventana->show();
}

Dll_Display &gCartel()
{
    static Dll_Display cartel;
    return cartel;
}
