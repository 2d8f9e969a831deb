#pragma once
// The login dialog as the start-up code calls it. The dialog window is installed here by
// whoever provides it; until then the default answers "Cancelar". Installing it also hands
// it to the gateway, which shows it when it must ask for the connection.
#include "database/db_dll.h"

namespace ModGlobal {

// Installs the dialog (an empty function restores the default that cancels).
void EstableceDialogoAcceso(DB_Dll::DialogoAcceso dialogo);
// Shows the dialog on the values given; true when the user chose "Conectar", and then the
// values hold what was typed.
bool MuestraDialogoAcceso(DatosAcceso &datos);

} // namespace ModGlobal
