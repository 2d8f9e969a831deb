#include "app/parametrosconsultas.h"

ParametrosConsultas &gParametrosConsultas()
{
    static ParametrosConsultas parametros;
    return parametros;
}
