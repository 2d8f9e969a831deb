#pragma once
// A value of the reader's tree: Empty, Null, Boolean, text, Decimal, or a reference to a
// dictionary or a collection (or to nothing). Copies of an object value share the object.
#include "json/decimal.h"
#include "platform/errorvb.h"
#include <QString>
#include <cstring>
#include <memory>

namespace JSON {

class Diccionario;
class Coleccion;

// 24 bytes: a text is held as its shared block, where it starts in it and its length, so a value
// takes two words and its kind. A text may be a slice of a larger one (the JSON text it was read
// from): it then shares that text's block, and is not followed by a '\0'.
class Variante {
public:
    enum Tipo { Vacio, Nulo, Booleano, Cadena, Numero, Objeto };

    Variante() noexcept {} // Empty
    static Variante Null();
    static Variante Nothing();
    Variante(bool valor) : m_indice(iBooleano) { m_bool = valor; }
    Variante(const QString &texto);
    Variante(QString &&texto);
    Variante(const char *texto) : Variante(QString::fromUtf8(texto)) {}
    Variante(const Decimal &numero) : m_indice(iNumero) { CopiaPalabras(&m_numero, &numero, 2); }
    static_assert(sizeof(Decimal) == 16, "a number is two words");
    Variante(std::shared_ptr<Diccionario> diccionario);
    Variante(std::shared_ptr<Coleccion> coleccion);

    Variante(const Variante &otra) { Copia(otra); }
    Variante(Variante &&otra) noexcept { Mueve(otra); }
    Variante &operator=(const Variante &otra)
    {
        if (this != &otra) {
            Variante copia(otra);
            Libera();
            Mueve(copia);
        }
        return *this;
    }
    Variante &operator=(Variante &&otra) noexcept
    {
        if (this != &otra) {
            Libera();
            Mueve(otra);
        }
        return *this;
    }
    ~Variante() { Libera(); }

    Tipo tipo() const { return m_indice >= iDiccionario ? Objeto : Tipo(m_indice); }
    bool EsVacio() const { return m_indice == iVacio; }
    bool EsNulo() const { return m_indice == iNulo; }
    bool EsCadena() const { return m_indice == iCadena; }
    bool EsObjeto() const { return m_indice >= iDiccionario; }
    bool EsNothing() const { return m_indice == iDiccionario && !m_diccionario; }

    // False, "" or zero when the value is not of that kind.
    bool ComoBooleano() const { return m_indice == iBooleano && m_bool; }
    QString ComoCadena() const;
    const Decimal &ComoDecimal() const;
    // Null when the value is not of that kind.
    std::shared_ptr<Diccionario> ComoDiccionario() const
    {
        return m_indice == iDiccionario ? m_diccionario : nullptr;
    }
    std::shared_ptr<Coleccion> ComoColeccion() const { return m_indice == iColeccion ? m_coleccion : nullptr; }
    // The same without a new reference: valid while this value holds the object.
    Diccionario *DiccionarioEn() const { return m_indice == iDiccionario ? m_diccionario.get() : nullptr; }
    Coleccion *ColeccionEn() const { return m_indice == iColeccion ? m_coleccion.get() : nullptr; }

    // "Empty", "Null", "Boolean", "String", "Decimal", "Dictionary", "Collection", "Nothing".
    QString TypeName() const;

    // The runtime's conversion to text: Empty -> "", Boolean -> "True"/"False", numbers with ".".
    // Null raises 94 (invalid use of Null), an object raises 13 (type mismatch).
    QString ATexto() const;

private:
    enum Indice : quint8 { iVacio, iNulo, iBooleano, iCadena, iNumero, iDiccionario, iColeccion };
    struct Texto {
        QArrayData *bloque; // null for the empty text
        quint64 tramo;      // characters from the block's first one (low half) and length (high half)
        quint32 desde() const { return quint32(tramo); }
        quint32 largo() const { return quint32(tramo >> 32); }
    };
    static quint64 Tramo(quint32 desde, quint32 largo) { return quint64(largo) << 32 | desde; }

    void TomaTexto(const QString &texto);
    void Copia(const Variante &otra);
    // The contents move as plain memory (texts, numbers and shared references hold no pointer
    // into themselves); the source forgets them and is left Empty.
    // Copied word by word through general registers: every kind writes its value as whole words,
    // so each word is read back from where it was just written without the processor stalling, as
    // it does on a wider read spanning two writes.
    static void CopiaPalabras(void *destino, const void *origen, int palabras) noexcept
    {
        const char *de = static_cast<const char *>(origen);
        char *a = static_cast<char *>(destino);
        quint64 w0, w1, w2 = 0;
        std::memcpy(&w0, de, 8);
        std::memcpy(&w1, de + 8, 8);
        if (palabras == 3)
            std::memcpy(&w2, de + 16, 8);
        asm("" : "+r"(w0), "+r"(w1), "+r"(w2));
        std::memcpy(a, &w0, 8);
        std::memcpy(a + 8, &w1, 8);
        if (palabras == 3)
            std::memcpy(a + 16, &w2, 8);
    }
    void Mueve(Variante &otra) noexcept
    {
        CopiaPalabras(this, &otra, 3);
        otra.m_indice = iVacio;
    }
    void Libera() noexcept
    {
        if (m_indice == iCadena || m_indice >= iDiccionario)
            LiberaReferencia();
        m_indice = iVacio;
    }
    void LiberaReferencia() noexcept;

    union {
        bool m_bool;
        Texto m_texto = {nullptr, 0}; // every word written, whatever the kind
        Decimal m_numero;
        std::shared_ptr<Diccionario> m_diccionario;
        std::shared_ptr<Coleccion> m_coleccion;
    };
    quint64 m_indice = iVacio; // a whole word, written at once: its copies read it back whole
};

} // namespace JSON

static_assert(sizeof(JSON::Variante) == 24, "a value is three words");

// Its members hold no pointer into themselves, so lists may move it as plain memory.
Q_DECLARE_TYPEINFO(JSON::Variante, Q_RELOCATABLE_TYPE);
