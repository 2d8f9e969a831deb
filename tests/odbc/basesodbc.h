#pragma once
// Demo databases reached through the SQLite ODBC driver.
#include <QString>

namespace pruebasodbc {

// Registers the ODBC provider and the procedure emulations (once).
void Prepara();
// A new demo database at archivo. The name must not end in ".db": such a server value
// would select the embedded provider.
void CreaBaseDemo(const QString &archivo);
// The connection string the gateway builds, with the server naming the file for ODBC.
QString Cadena(const QString &archivo);

} // namespace pruebasodbc
