#pragma once
// Runs a registration command of the login dialog and waits for it, the window kept alive.
#include <QString>

// Starts the command line Archivo (a program and its arguments) and waits until it ends,
// handling window events meanwhile. False, with ErrDevuelto "Error al ejecutar el comando",
// when it cannot be started, crashes or ends with a code other than 0.
bool EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto);
