#pragma once
// Process-wide values of the running session. The start-up code (app/) sets them; the
// gateway and the statement runner read them. Plain globals, one definition in sesion.cpp.
#include <QString>

// The application user logged in (name as typed at login); written into AUX_ERR rows and
// used by the gateway's administrator test.
extern QString gUsuarioActual;
// The application user's password as the start-up sequence holds it. Never logged or stored.
extern QString gClaveActual;
// Id of the CONTROL_ACCESO row this run wrote last.
extern long gIdSesion;

// Setting SS_CONFIDENCIALIDAD: restricted views apply also to statements naming MV_ASIENTOS.
extern bool gConfidencialidad;
// Setting UTILIZARFECHADIA ("SI"): when the server date cannot be read, FECHAOPERHASTA is used.
extern bool gUtilizarFechaDia;
