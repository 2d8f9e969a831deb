#pragma once
// A value of the reader's tree: Empty, Null, Boolean, text, Decimal, or a reference to a
// dictionary or a collection (or to nothing). Copies of an object value share the object.
#include "json/decimal.h"
#include "platform/errorvb.h"
#include <QString>
#include <memory>

namespace JSON {

class Diccionario;
class Coleccion;

class Variante {
public:
    enum Tipo { Vacio, Nulo, Booleano, Cadena, Numero, Objeto };

    Variante() = default; // Empty
    static Variante Null();
    static Variante Nothing();
    Variante(bool valor);
    Variante(const QString &texto);
    Variante(const char *texto) : Variante(QString::fromUtf8(texto)) {}
    Variante(const Decimal &numero);
    Variante(std::shared_ptr<Diccionario> diccionario);
    Variante(std::shared_ptr<Coleccion> coleccion);

    Tipo tipo() const { return m_tipo; }
    bool EsVacio() const { return m_tipo == Vacio; }
    bool EsNulo() const { return m_tipo == Nulo; }
    bool EsCadena() const { return m_tipo == Cadena; }
    bool EsObjeto() const { return m_tipo == Objeto; }
    bool EsNothing() const { return m_tipo == Objeto && !m_diccionario && !m_coleccion; }

    bool ComoBooleano() const { return m_booleano; }
    const QString &ComoCadena() const { return m_texto; }
    const Decimal &ComoDecimal() const { return m_numero; }
    // Null when the value is not of that kind.
    std::shared_ptr<Diccionario> ComoDiccionario() const { return m_diccionario; }
    std::shared_ptr<Coleccion> ComoColeccion() const { return m_coleccion; }

    // "Empty", "Null", "Boolean", "String", "Decimal", "Dictionary", "Collection", "Nothing".
    QString TypeName() const;

    // The runtime's conversion to text: Empty -> "", Boolean -> "True"/"False", numbers with ".".
    // Null raises 94 (invalid use of Null), an object raises 13 (type mismatch).
    QString ATexto() const;

private:
    Tipo m_tipo = Vacio;
    bool m_booleano = false;
    QString m_texto;
    Decimal m_numero;
    std::shared_ptr<Diccionario> m_diccionario;
    std::shared_ptr<Coleccion> m_coleccion;
};

} // namespace JSON
