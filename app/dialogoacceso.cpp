#include "app/dialogoacceso.h"

namespace ModGlobal {

namespace {
DB_Dll::DialogoAcceso &DialogoInstalado()
{
    static DB_Dll::DialogoAcceso dialogo;
    return dialogo;
}
} // namespace

void EstableceDialogoAcceso(DB_Dll::DialogoAcceso dialogo)
{
    DialogoInstalado() = dialogo;
    DB_Dll::EstableceDialogoAcceso(dialogo);
}

bool MuestraDialogoAcceso(DatosAcceso &datos)
{
    const DB_Dll::DialogoAcceso &dialogo = DialogoInstalado();
    return dialogo ? dialogo(datos) : false;
}

} // namespace ModGlobal
