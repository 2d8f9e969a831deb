/*
 * Turns one of the JSON layer's error numbers into the runtime's description of it and throws
 * plataforma::ErrorVB carrying both, so callers never return from LanzaError.
 */
#include "json/errores.h"

namespace JSON {

void LanzaError(NumeroError numero)
{
    // A number with no case below leaves this empty; the error is still thrown with that number.
    QString descripcion;
    switch (numero) {
    case errLlamadaNoValida: descripcion = QStringLiteral("Llamada a procedimiento o argumento no válidos"); break;
    case errDesbordamiento: descripcion = QStringLiteral("Desbordamiento"); break;
    case errSubindice: descripcion = QStringLiteral("El subíndice está fuera del intervalo"); break;
    case errTiposNoCoinciden: descripcion = QStringLiteral("No coinciden los tipos"); break;
    case errUsoNoValidoDeNull: descripcion = QStringLiteral("Uso no válido de Null"); break;
    case errSeRequiereObjeto: descripcion = QStringLiteral("Se requiere un objeto"); break;
    case errClaveDuplicada: descripcion = QStringLiteral("Esta clave ya está asociada a un elemento de esta colección"); break;
    }
    throw plataforma::ErrorVB(numero, descripcion);
}

} // namespace JSON
