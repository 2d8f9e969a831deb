#pragma once
// The settings of the lookup driver that the start-up sequence prepares: the connection
// string the lookups use, whether they read the mask file, and the mask file's path.
// The lookup driver reads them from here.
#include <QString>

struct ParametrosConsultas {
    QString gConnString;             // "" = the gateway's connection string
    bool gUsarMascarasConsultas = false;
    QString gRutaMascaraConsultas;   // full path of consultas.vrt
};

ParametrosConsultas &gParametrosConsultas();
