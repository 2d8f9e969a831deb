#pragma once
// Native access to the SQLite engine for set-up code: the extensions every handle carries
// (collation SQLSRV, LEN, CHARINDEX, GETDATE, ...) and running a native script.
#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace ADODB {
namespace sqlite {

// Registers on db the collation SQLSRV (Spanish, case-insensitive, accent-sensitive, trailing
// blanks ignored) and the functions the translated SQL Server text uses.
void RegistraExtensiones(sqlite3 *db);

// Two UTF-8 texts compared as the collation SQLSRV compares them: below, at or above 0.
int ComparaSqlsrv(const QByteArray &a, const QByteArray &b);

// Whether SQLSRV_VALOR gives back unchanged every value written into a column of this declared
// type (varchar, text, ...: no conversion, no padding).
bool ValorIntacto(const QString &declarado);

// The type of the columns of that name in every table and view of db, read once per schema version.
TipoDeNombre TipoDeColumna(sqlite3 *db, const QString &columna);

// Forgets the column types the written values were converted for (the schema may have changed).
void OlvidaTipos(sqlite3 *db);

// The schema version the types TipoDeColumna gives were read at; -1 when none were read.
int VersionDeTipos(sqlite3 *db);

// The identity column of the table (its INTEGER PRIMARY KEY AUTOINCREMENT), "" when it has none.
QString ColumnaDeIdentidad(sqlite3 *db, const QString &tabla);
// IDENT_CURRENT, IDENT_SEED, IDENT_INCR, and @@IDENTITY, SCOPE_IDENTITY() and @@ROWCOUNT as the
// engine keeps them (a provider's session gives them as the server does).
void RegistraIdentidades(sqlite3 *db);
// SQLSRV_FALLA(number, text), which raises the server's error number with its words where a check
// the translation wrote finds what the server refuses (0: a construct refused by name), and
// SQLSRV_REFERENCIA(key, table, columns), which fails a foreign key whose referred columns are no
// key of their table (1767, 1770, 1774, 1776).
void RegistraEsquema(sqlite3 *db);
// The number and words of a failure SQLSRV_FALLA raised, from the engine's message; false when the
// message is none of them. "{base}" in the words stands for the database's name.
bool FallaDelServidor(const QString &mensaje, long &numero, QString &texto);
// The engine's message for the server's failure, which FallaDelServidor reads back.
QString TextoDeFalla(long numero, const QString &texto);

// Whether a LIKE pattern (UTF-8) is served by an index range: ASCII letters and digits not ending
// in N, then % (see SQLSRV_PREFIJO).
bool PatronConPrefijo(const char *p, int n);

// Opens (creating when missing) the database file, registers the extensions and runs the
// native SQLite script in one transaction. Throws plataforma::ErrorVB on failure.
void EjecutaScriptNativo(const QString &archivo, const QString &script);

} // namespace sqlite
} // namespace ADODB
