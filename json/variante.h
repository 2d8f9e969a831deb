#pragma once
// A value of the reader's tree: Empty, Null, Boolean, text, Decimal, or a reference to a
// dictionary or a collection (or to nothing). Copies of an object value share the object.
#include "json/decimal.h"
#include "platform/errorvb.h"
#include <QString>
#include <memory>
#include <variant>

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
    Variante(QString &&texto);
    Variante(const char *texto) : Variante(QString::fromUtf8(texto)) {}
    Variante(const Decimal &numero);
    Variante(std::shared_ptr<Diccionario> diccionario);
    Variante(std::shared_ptr<Coleccion> coleccion);

    Tipo tipo() const { return m_valor.index() >= 5 ? Objeto : Tipo(m_valor.index()); }
    bool EsVacio() const { return tipo() == Vacio; }
    bool EsNulo() const { return tipo() == Nulo; }
    bool EsCadena() const { return tipo() == Cadena; }
    bool EsObjeto() const { return tipo() == Objeto; }
    bool EsNothing() const;

    // False, "" or zero when the value is not of that kind.
    bool ComoBooleano() const;
    const QString &ComoCadena() const;
    const Decimal &ComoDecimal() const;
    // Null when the value is not of that kind.
    std::shared_ptr<Diccionario> ComoDiccionario() const;
    std::shared_ptr<Coleccion> ComoColeccion() const;

    // "Empty", "Null", "Boolean", "String", "Decimal", "Dictionary", "Collection", "Nothing".
    QString TypeName() const;

    // The runtime's conversion to text: Empty -> "", Boolean -> "True"/"False", numbers with ".".
    // Null raises 94 (invalid use of Null), an object raises 13 (type mismatch).
    QString ATexto() const;

private:
    struct NuloTag {};
    // Index order: Vacio, Nulo, Booleano, Cadena, Numero, then the two kinds of object
    // (a null dictionary pointer is Nothing).
    using Valor = std::variant<std::monostate, NuloTag, bool, QString, Decimal, std::shared_ptr<Diccionario>,
                               std::shared_ptr<Coleccion>>;
    Valor m_valor;
};

} // namespace JSON

// Its members hold no pointer into themselves, so lists may move it as plain memory.
Q_DECLARE_TYPEINFO(JSON::Variante, Q_RELOCATABLE_TYPE);
