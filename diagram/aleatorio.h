#pragma once
// The run's one random sequence, as the diagram colours draw from it. The start-up window
// seeds it once (the runtime's generator seeded from the time of day); tests put a fixed
// sequence in its place.
#include "diagram/layout_diagrama.h"

namespace Aleatorio {

// The next draw in [0, 1).
float Rnd();
// Seeds the sequence.
void Semilla(unsigned semilla);
// A source that draws from Rnd(), for a diagram model.
FuenteAleatoria Fuente();
// Replaces the sequence (tests); an empty function goes back to the runtime's generator.
void EstableceFuente(FuenteAleatoria fuente);

} // namespace Aleatorio
