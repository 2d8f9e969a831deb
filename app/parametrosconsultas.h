#pragma once
// The settings of the lookup driver that the start-up sequence prepares: the connection
// string the lookups use, whether they read the mask file, and the mask file's path.
// The driver's members gConnString, gUsarMascarasConsultas and gRutaMascaraConsultas are
// these very variables, so setting them here sets up gConsultas.
#include <QString>

struct ParametrosConsultas {
    QString gConnString;             // "" = the gateway's connection string
    bool gUsarMascarasConsultas = false;
    QString gRutaMascaraConsultas;   // full path of consultas.vrt
};

ParametrosConsultas &gParametrosConsultas();
