#pragma once
// A value of the reader's tree: Empty, Null, Boolean, text, Decimal, or a reference to a
// dictionary or a collection (or to nothing). Copies of an object value share the object.
#include "json/decimal.h"
#include "platform/errorvb.h"
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <memory>

namespace JSON {

class Diccionario;
class Coleccion;

// 16 bytes, two words; the second's top byte holds the kind. A text is its shared block (first
// word), where it starts in it and its length; it may be a slice of a larger text (the block its
// reading decoded it into): it then shares that block, and is not followed by a '\0'. A text made
// from UTF-8 bytes (DeUtf8) is instead its block of bytes, shared by its copies. A number is
// its Decimal, whose two words leave that byte free. A dictionary or collection is the two words of
// its std::shared_ptr (the object and its control block), the second's top byte aside.
class Variante {
public:
    enum Tipo { Vacio, Nulo, Booleano, Cadena, Numero, Objeto };

    Variante() noexcept {} // Empty
    static Variante Null();
    static Variante Nothing();
    Variante(bool valor) : m_a(valor), m_b(Marca(iBooleano)) {}
    Variante(const QString &texto);
    Variante(QString &&texto);
    Variante(const char *texto) : Variante(QString::fromUtf8(texto)) {}
    // A text given as UTF-8 bytes, kept as they are (one copy) and decoded the first time it is
    // asked for; the decoded text is then kept with the bytes, so that it is decoded once. Decoded
    // as the reader decodes: a byte order mark is a character, bytes that are not UTF-8 read as Qt
    // reads them.
    static Variante DeUtf8(QByteArrayView bytes);
    // The same, its bytes written straight into the text's block: escribe(char *destino) writes
    // at most `maximo` bytes there and gives how many it wrote, or -1 for no text (Empty). Empty
    // when there is no memory for `maximo` bytes; escribe is not called then, nor for 0 bytes.
    template <typename F> static Variante DeUtf8(qsizetype maximo, F &&escribe)
    {
        if (maximo <= 0)
            return Variante(QString());
        char *destino = ReservaUtf8(maximo);
        if (!destino)
            return Variante();
        qsizetype largo = -1;
        try {
            largo = escribe(destino);
        } catch (...) {
            CierraUtf8(destino, -1);
            throw;
        }
        return CierraUtf8(destino, largo);
    }
    Variante(const Decimal &numero)
    {
        static_assert(sizeof(Decimal) == 16, "a number is two words");
        std::memcpy(&m_a, &numero, 16);
        m_b = (m_b & ~MascaraTipo) | Marca(iNumero);
    }
    Variante(std::shared_ptr<Diccionario> diccionario);
    Variante(std::shared_ptr<Coleccion> coleccion);

    Variante(const Variante &otra) { Copia(otra); }
    Variante(Variante &&otra) noexcept : m_a(otra.m_a), m_b(otra.m_b) { otra.m_b = 0; }
    Variante &operator=(const Variante &otra)
    {
        if (this != &otra) {
            Variante copia(otra);
            Libera();
            m_a = copia.m_a;
            m_b = copia.m_b;
            copia.m_b = 0;
        }
        return *this;
    }
    Variante &operator=(Variante &&otra) noexcept
    {
        if (this != &otra) {
            Libera();
            m_a = otra.m_a;
            m_b = otra.m_b;
            otra.m_b = 0;
        }
        return *this;
    }
    ~Variante() { Libera(); }

    Tipo tipo() const
    {
        const Indice_ i = Indice();
        return i == iCadena8 ? Cadena : i >= iDiccionario ? Objeto : Tipo(i);
    }
    bool EsVacio() const { return Indice() == iVacio; }
    bool EsNulo() const { return Indice() == iNulo; }
    bool EsCadena() const { return Indice() == iCadena || Indice() == iCadena8; }
    bool EsObjeto() const { return Indice() == iDiccionario || Indice() == iColeccion; }
    bool EsNothing() const { return Indice() == iDiccionario && !m_a; }

    // False, "" or zero when the value is not of that kind.
    bool ComoBooleano() const { return Indice() == iBooleano && m_a; }
    QString ComoCadena() const;
    const Decimal &ComoDecimal() const;
    // Null when the value is not of that kind.
    std::shared_ptr<Diccionario> ComoDiccionario() const;
    std::shared_ptr<Coleccion> ComoColeccion() const;
    // The same without a new reference: valid while this value holds the object.
    Diccionario *DiccionarioEn() const
    {
        return Indice() == iDiccionario ? reinterpret_cast<Diccionario *>(m_a) : nullptr;
    }
    Coleccion *ColeccionEn() const { return Indice() == iColeccion ? reinterpret_cast<Coleccion *>(m_a) : nullptr; }

    // "Empty", "Null", "Boolean", "String", "Decimal", "Dictionary", "Collection", "Nothing".
    QString TypeName() const;

    // The runtime's conversion to text: Empty -> "", Boolean -> "True"/"False", numbers with ".".
    // Null raises 94 (invalid use of Null), an object raises 13 (type mismatch).
    QString ATexto() const;

private:
    // iCadena8: a text kept as UTF-8 bytes, its block the first word (see DeUtf8).
    enum Indice_ : quint8 { iVacio, iNulo, iBooleano, iCadena, iNumero, iDiccionario, iColeccion, iCadena8 };
    static constexpr quint64 MascaraTipo = quint64(0xff) << 56;
    static constexpr quint64 Marca(Indice_ i) { return quint64(i) << 56; }
    Indice_ Indice() const { return Indice_(m_b >> 56); }

    // A text: its characters from the block's first one (bits 0..23) and its length (24..55).
    static constexpr quint32 DesdeMaximo = (1u << 24) - 1;
    quint32 Desde() const { return quint32(m_b & DesdeMaximo); }
    quint32 Largo() const { return quint32(m_b >> 24); }
    void TomaTexto(const QString &texto);
    void Copia(const Variante &otra);
    void Libera() noexcept
    {
        if (Indice() == iCadena || Indice() >= iDiccionario)
            LiberaReferencia();
        m_b = 0;
    }
    void LiberaReferencia() noexcept;
    // Room for a text of up to `maximo` UTF-8 bytes, or null; CierraUtf8 makes it the value's text
    // of `largo` bytes (fitted to them), or gives it back when largo is -1.
    static char *ReservaUtf8(qsizetype maximo);
    static Variante CierraUtf8(char *bytes, qsizetype largo);

    quint64 m_a = 0;
    quint64 m_b = 0; // Empty: every bit clear
};

} // namespace JSON

static_assert(sizeof(JSON::Variante) == 16, "a value is two words");

// Its words hold no pointer into themselves, so lists may move it as plain memory.
Q_DECLARE_TYPEINFO(JSON::Variante, Q_RELOCATABLE_TYPE);
