#pragma once
// The errors the access objects raise themselves (not the provider's), with ADO's texts.
#include "platform/errorvb.h"

namespace ADODB {

// The text ADO gives for one of its own error numbers.
QString TextoErrorAdo(long numero);
// Throws the ADO error numero raised by the object origen ("ADODB.Connection", ...).
[[noreturn]] void LanzaErrorAdo(long numero, const QString &origen);

} // namespace ADODB
