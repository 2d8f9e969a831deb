#pragma once
// The busy notice: a modeless window that tells the user a long step is under way.
#include <QString>
#include <QVariant>
#include <optional>

class Lbf_CtrlDisplay;

class Dll_Display {
public:
    Dll_Display() = default;
    ~Dll_Display();
    Dll_Display(const Dll_Display &) = delete;
    Dll_Display &operator=(const Dll_Display &) = delete;

    // Shows the notice with its title; the cancel button only when PermiteCancelar.
    void CartelInicio(const QString &Titulo, bool PermiteCancelar);
    // Sets each line given (a null value empties it, a missing one leaves it), repaints and
    // processes pending events once. Cancelado: the cancel button was pressed.
    void CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1 = std::nullopt,
                       const std::optional<QVariant> &l2 = std::nullopt,
                       const std::optional<QVariant> &l3 = std::nullopt);
    // Hides and destroys the window; the next CartelInicio builds a new one.
    void CartelCerrar();
    // Always on top, or not.
    void Siempre_Visible(bool vNewValue);

    // The window while it exists (tests).
    Lbf_CtrlDisplay *Ventana() const { return mVentana; }

private:
    Lbf_CtrlDisplay *Carga();
    Lbf_CtrlDisplay *mVentana = nullptr;
};

// The shared notice of the start-up sequence.
Dll_Display &gCartel();
