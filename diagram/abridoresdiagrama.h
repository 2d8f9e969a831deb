#pragma once
// How a diagram window opens the windows below it: the next view down (by its class name)
// and the position record editor. Each is installed by the layer that builds it; opening one
// that is not installed tells the user that the view is not available yet.
#include "diagram/contextodiagrama.h"

#include <QString>
#include <functional>
#include <optional>

namespace AbridoresDiagrama {

// Loads the named view on the context given and shows it modally; returns when it closed.
using AbridorVista = std::function<void(const ContextoDiagrama &contexto)>;
// What the position record editor stored: the code of the row and its description.
struct PosicionGuardada {
    QString IdPosicion;
    QString Descripcion;
};
// Opens the position record editor on eIdDeposito, eIdPosicion, eDepositoDescripcion; what
// it saved, or nothing when it closed without saving.
using AbridorEditor = std::function<std::optional<PosicionGuardada>(
    const QString &eIdDeposito, const QString &eIdPosicion, const QString &eDepositoDescripcion)>;

void EstableceVista(const QString &nombreVista, AbridorVista abridor);
void EstableceEditor(AbridorEditor abridor);

// Opens the view, or tells the user it is not available. Returns whether it was opened.
bool AbreVista(const QString &nombreVista, const ContextoDiagrama &contexto);
// Opens the editor (or tells the user it is not available); what it saved.
std::optional<PosicionGuardada> AbreEditor(const QString &eIdDeposito, const QString &eIdPosicion,
                                           const QString &eDepositoDescripcion);

// The message shown for a view that is not installed.
QString MensajeNoDisponible();

} // namespace AbridoresDiagrama
