#pragma once
// What the user reads of a provider or access-object error: the common texts of the engines
// (locks, time-outs, read-only files, closed objects, broken links, keys, conversions) told in
// the program's language. Number, native number and state stay as the engine gave them.
#include "ado/adodb.h"

namespace ADODB {

// The error as it is raised: locks, time-outs, read-only files, a lost link and the engine's
// own phrases in Spanish; the statement's faults keep the engine's text for their callers.
Error EnEspanol(Error e);
// The description of an error numero (native number nativo) in Spanish; the text given when
// it is none of the known ones.
QString DescripcionEnEspanol(long numero, long nativo, const QString &descripcion);

} // namespace ADODB
