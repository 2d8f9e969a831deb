#pragma once
// The launcher of sibling programs: starts a program of the product family from the program
// folder (or a full path) with the session's connection and login as parameter items, handed
// in the child's environment variable LD_PARAMETROS (never in its arguments).
#include <QString>

namespace ModGlobal {

// programa: "SHELL" with one separator and a name or path ("SHELL:Stock.exe"), a full path,
// or a bare name. parametro: extra text; when it holds a blank only what follows the first
// blank is sent, and the caller's variable gets that. idTarea: nonzero when the program
// started, else 0 (and the user is told).
void MenuExes(QString &programa, QString &parametro, long &idTarea);

// The parameter text handed to the sibling program, every value escaped.
QString ParametrosMenuExes(const QString &parametro);
// The program file a program text names (not checked for existence).
QString ProgramaMenuExes(const QString &programa);

} // namespace ModGlobal
