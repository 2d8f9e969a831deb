#include "platform/dialogos.h"
#include "platform/dialogosfalsos.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace plataforma {

namespace {

ServicioDialogos *gServicioInstalado = nullptr;

std::function<void(int)> &Finalizador()
{
    static std::function<void(int)> finalizador;
    return finalizador;
}

} // namespace

ServicioDialogos &Dialogos()
{
    if (gServicioInstalado)
        return *gServicioInstalado;
    // Nothing installed (a tool or a test without windows): answer as a user who accepts
    // the first button, without keeping a record that would only grow.
    static DialogosFalsos porDefecto(false);
    return porDefecto;
}

void EstableceDialogos(ServicioDialogos *servicio)
{
    gServicioInstalado = servicio;
}

ServicioDialogos *DialogosInstalado()
{
    return gServicioInstalado;
}

void FinalizaPrograma(int codigo)
{
    if (Finalizador()) {
        Finalizador()(codigo);
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::exit(codigo);
}

void EstableceFinalizador(std::function<void(int)> finalizador)
{
    Finalizador() = std::move(finalizador);
}

std::function<void(int)> FinalizadorActual()
{
    return Finalizador();
}

} // namespace plataforma
