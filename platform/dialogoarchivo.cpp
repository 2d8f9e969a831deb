#include "platform/dialogoarchivo.h"
#include "platform/dialogos.h"

namespace plataforma {

bool DialogoArchivo::MuestraAbrir()
{
    mNombreArchivo = Dialogos().AbrirArchivo(Titulo, Filtro, CarpetaInicial);
    return !mNombreArchivo.isEmpty();
}

} // namespace plataforma
