#pragma once
// The busy notice: a modeless window that tells the user a long step is under way.
#include <QPointer>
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
    // processes pending events once. Cancelado: the cancel button was pressed since the
    // window was built. A value that cannot become text throws plataforma::ErrorVB 13.
    void CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1 = std::nullopt,
                       const std::optional<QVariant> &l2 = std::nullopt,
                       const std::optional<QVariant> &l3 = std::nullopt);
    // Hides and destroys the window; the next CartelInicio builds a new one.
    void CartelCerrar();
    // Always on top, or not; position and size stay.
    void Siempre_Visible(bool vNewValue);

    // The window while it exists (tests).
    Lbf_CtrlDisplay *Ventana() const;

private:
    Lbf_CtrlDisplay *Carga();
    // Guarded: the window may be destroyed behind our back (its owner going first).
    QPointer<Lbf_CtrlDisplay> mVentana;
};

// The shared notice of the start-up sequence.
Dll_Display &gCartel();
// The notice shown while a statement waits for another connection's lock.
Dll_Display &gCartelEspera();
