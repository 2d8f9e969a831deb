#pragma once
// The native SQLite scripts of schema/, embedded at build time.

namespace schema {

extern const char *const texto_esquema;        // tables, views and triggers
extern const char *const texto_configuracion;  // configuration rows every database starts with
extern const char *const texto_demo;           // the demo depots, users and lookup codes

} // namespace schema
