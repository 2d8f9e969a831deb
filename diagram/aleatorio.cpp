#include "diagram/aleatorio.h"

#include <cstdlib>

namespace Aleatorio {

namespace {
FuenteAleatoria &Instalada()
{
    static FuenteAleatoria fuente;
    return fuente;
}
} // namespace

float Rnd()
{
    if (Instalada())
        return Instalada()();
    // The start-up's Randomize seeds the runtime generator; float rounding must not reach 1.
    const float r = float(double(std::rand()) / (double(RAND_MAX) + 1.0));
    return r < 1.0f ? r : 0.0f;
}

void Semilla(unsigned semilla)
{
    std::srand(semilla);
}

FuenteAleatoria Fuente()
{
    return [] { return Rnd(); };
}

void EstableceFuente(FuenteAleatoria fuente)
{
    Instalada() = std::move(fuente);
}

} // namespace Aleatorio
