/*
 * Fills the lookup settings from the open gateway's connection string, turns masks on with the
 * mask file in the program folder, and creates that file; OlvidaConsultas clears the shower, the
 * driver and the settings.
 */
#include "preparaconsultas.h"

#include "app/modglobal.h"
#include "app/parametrosconsultas.h"
#include "database/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "platform/carpetaprograma.h"

void PreparaConsultas()
{
    ParametrosConsultas &p = gParametrosConsultas();
    p.gConnString = gBaseDatos().gConnString;
    p.gUsarMascarasConsultas = true;
    p.gRutaMascaraConsultas = plataforma::CarpetaPrograma() + QStringLiteral("consultas.vrt");
    ModGlobal::CreaMascaraConsultas();
}

void OlvidaConsultas()
{
    Lib_ClsCons3::EstableceMostrador(nullptr);
    LiberaConsultas();
    // Assigning a default-constructed value resets every setting at once.
    gParametrosConsultas() = ParametrosConsultas();
}
