#pragma once
// The JSON reader: a lenient recursive-descent reader that builds dictionaries, collections and
// plain values, and collects every fault it meets as one line of an error text instead of stopping.
// Positions are 1-based and passed by reference; each procedure leaves the position after what it read.
// Strings are copied out of the text (decoded, from bytes) into blocks the reading shares among
// them; the tree holds none of the text. A string, being a slice of such a block, is not followed
// by a '\0'. From bytes, a string value of a megabyte or more without escapes is copied as its
// bytes, decoded when first asked for (see Variante::DeUtf8).
#include "json/coleccion.h"
#include "json/diccionario.h"
#include "json/variante.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace JSON {

// Containers nested deeper than this end the reading with one fault line.
constexpr int ProfundidadMaxima = 1000;

// Entry point: a dictionary, a collection, or Nothing when the text starts with neither.
Variante Parsear(const QString &texto);
// The same from UTF-8 bytes (a file, a column, a socket), without decoding the whole text first:
// the tree and the faults are those of Parsear(QString::fromUtf8(utf8)), positions in characters.
Variante Parsear(QByteArrayView utf8);
inline Variante Parsear(const QByteArray &utf8) { return Parsear(QByteArrayView(utf8)); }
// The faults of the last reading, one line each (ending in CR LF), or "".
QString ObtenerErrores();

Variante ParsearObjeto(const QString &texto, int &posicion);
Variante ParsearArreglo(const QString &texto, int &posicion);
Variante ParsearValor(const QString &texto, int &posicion);
QString ParsearCadena(const QString &texto, int &posicion);
Variante ParsearNumero(const QString &texto, int &posicion);
bool ParsearBooleano(const QString &texto, int &posicion);
Variante ParsearNulo(const QString &texto, int &posicion);
QString ParsearClave(const QString &texto, int &posicion);
void SaltarBlancos(const QString &texto, int &posicion);

} // namespace JSON
