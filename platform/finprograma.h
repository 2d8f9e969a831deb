#pragma once
// Scope guard for tests: while it lives, FinalizaPrograma throws FinPrograma instead of
// ending the process; the previous handler comes back when it goes.
#include "platform/dialogos.h"
#include "platform/errorvb.h"

namespace plataforma {

class GuardaFinPrograma {
public:
    GuardaFinPrograma() : mAnterior(FinalizadorActual())
    {
        EstableceFinalizador([](int codigo) { throw FinPrograma(codigo); });
    }
    ~GuardaFinPrograma() { EstableceFinalizador(mAnterior); }
    GuardaFinPrograma(const GuardaFinPrograma &) = delete;
    GuardaFinPrograma &operator=(const GuardaFinPrograma &) = delete;

private:
    std::function<void(int)> mAnterior;
};

} // namespace plataforma
