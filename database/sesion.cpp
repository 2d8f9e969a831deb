#include "database/sesion.h"

QString gUsuarioActual;
QString gClaveActual;
long gIdSesion = 0;
bool gConfidencialidad = false;
bool gUtilizarFechaDia = false;
