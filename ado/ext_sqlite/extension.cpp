// Loadable SQLite module: gives a handle opened by someone else (the SQLite ODBC driver)
// the collation and functions the translated SQL Server text relies on.
#include "ado/sqlitenativo.h"

#include <sqlite3.h>

extern "C" __attribute__((visibility("default")))
int sqlite3_extension_init(sqlite3 *db, char **error, const void *)
{
    (void)error;
    ADODB::sqlite::RegistraExtensiones(db);
    return SQLITE_OK;
}
