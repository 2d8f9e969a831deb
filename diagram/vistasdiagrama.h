#pragma once
// Installs the diagram views where the program opens them: the start-up window's
// "Ver Diagrama" opens the depot view, and Explorar opens the hall, aisle and position views.
#include <QString>

namespace VistasDiagrama {

void InstalaVistasDiagrama();

// The openers themselves: load the view and show it modally.
void AbreDeposito(const QString &deposito, const QString &descripcion);

} // namespace VistasDiagrama
