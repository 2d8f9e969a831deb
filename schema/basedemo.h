#pragma once
// Creation of SQLite database files with the product's schema.
#include <QString>

namespace schema {

// Creates a new file with the schema, the configuration rows and the demo data: two small
// depots, the large depot of depositodemo.h, the lookup codes and the users DEMO / demo and
// OPERADOR / operador, their passwords salted anew for each file. Throws plataforma::ErrorVB when the file
// already exists or the script fails; a failed creation leaves no file behind.
void CreaBaseDemo(const QString &archivo);

// The same with the schema and the configuration rows only.
void CreaBaseVacia(const QString &archivo);

// The whole native script that CreaBaseDemo runs (schema, configuration, demo data).
QString ScriptBaseDemo();

} // namespace schema
