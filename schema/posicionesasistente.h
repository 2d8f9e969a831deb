#pragma once
// Emulation of the stored procedure KQ_TMP_Posiciones_Asistente for SQLite databases.
#include <QString>
#include <QStringList>

namespace schema {

// KQ_TMP_Posiciones_Asistente '<depot>': the native statements that replace the depot's rows
// of TMP_POSICIONES_ASISTENTE with one row per stored position of the depot (every level,
// codes trimmed). Other depots are left alone. Throws ADODB::ErrorProveedor (native 201)
// when the depot argument is missing.
QStringList PosicionesAsistente(const QStringList &argumentos);

// Registers the emulations above with the database objects; call once at start-up.
void RegistraProcedimientos();

} // namespace schema
