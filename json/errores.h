#pragma once
// Run-time errors the JSON layer raises, with the runtime's own numbers.
#include "platform/errorvb.h"

namespace JSON {

enum NumeroError {
    errLlamadaNoValida = 5,
    errDesbordamiento = 6,
    errSubindice = 9,
    errTiposNoCoinciden = 13,
    errUsoNoValidoDeNull = 94,
    errSeRequiereObjeto = 424,
    errClaveDuplicada = 457
};

// Throws plataforma::ErrorVB with the runtime's description of the number.
[[noreturn]] void LanzaError(NumeroError numero);

} // namespace JSON
