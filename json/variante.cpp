#include "json/variante.h"
#include "json/bloques.h"
#include "json/errores.h"

#include <QStringDecoder>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace JSON {

namespace {

using DatosTexto = QTypedArrayData<char16_t>;
constexpr qsizetype AlineacionTexto = alignof(DatosTexto::AlignmentDummy);

char16_t *Caracteres(QArrayData *bloque)
{
    return DatosTexto::dataStart(bloque, AlineacionTexto);
}

// A text that is a small part of a much larger block (a value read out of a whole JSON text): what
// a caller takes out of the tree is copied then, so it does not keep the whole text alive.
bool EsTrozoChico(QArrayData *bloque, quint32 largo)
{
    return bloque->allocatedCapacity() > 2 * qsizetype(largo) + 64;
}

// A text kept as its UTF-8 bytes (which follow this header), and its decoded text once asked for.
struct TextoUtf8 {
    std::atomic<int> referencias{1};
    std::atomic<QArrayData *> decodificado{nullptr}; // holds a reference of its own
    std::atomic<qsizetype> caracteres{0};            // the decoded text's length
    qsizetype largo = 0;                             // bytes
    const char *Bytes() const { return reinterpret_cast<const char *>(this + 1); }
};

TextoUtf8 *TextoDe(quint64 palabra)
{
    return reinterpret_cast<TextoUtf8 *>(palabra);
}

// The bytes decoded, in a block of its own that starts with them and fits them closely.
QString Decodificado(const TextoUtf8 &t)
{
    QString texto(t.largo, Qt::Uninitialized);
    PidePaginasGrandes(texto.data(), sizeof(char16_t) * std::size_t(t.largo));
    QStringDecoder decodificador(QStringConverter::Utf8,
                                 QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QChar *fin = decodificador.appendToBuffer(texto.data(), QByteArrayView(t.Bytes(), t.largo));
    texto.truncate(fin - texto.constData());
    if (texto.size() < texto.capacity() / 4 * 3)
        texto.squeeze();
    if (texto.isEmpty() || reinterpret_cast<const char16_t *>(texto.constData()) != Caracteres(texto.data_ptr().d_ptr()))
        texto = QString(texto.constData(), texto.size());
    return texto;
}

} // namespace

namespace {

// The two words of a std::shared_ptr: the object, then its control block.
template <typename T> struct Palabras {
    static_assert(sizeof(std::shared_ptr<T>) == 16, "a shared pointer is two words");
    quint64 objeto, control;
};

// Takes the reference the pointer holds; the pointer is left empty.
template <typename T> Palabras<T> Suelta(std::shared_ptr<T> &puntero)
{
    Palabras<T> p;
    std::memcpy(&p, static_cast<void *>(std::addressof(puntero)), sizeof p);
    new (std::addressof(puntero)) std::shared_ptr<T>(); // its reference now belongs to the words
    return p;
}

// A pointer that stands for the reference the words hold, without taking one: never destroyed
// unless that reference is to be given back.
template <typename T> struct Vista {
    alignas(std::shared_ptr<T>) unsigned char bytes[sizeof(std::shared_ptr<T>)];
    explicit Vista(Palabras<T> p) { std::memcpy(bytes, &p, sizeof p); }
    std::shared_ptr<T> &Puntero() { return *std::launder(reinterpret_cast<std::shared_ptr<T> *>(bytes)); }
};

constexpr quint64 MascaraControl = (quint64(1) << 56) - 1;

} // namespace

Variante Variante::Null()
{
    Variante v;
    v.m_b = Marca(iNulo);
    return v;
}

Variante Variante::Nothing()
{
    return Variante(std::shared_ptr<Diccionario>());
}

Variante::Variante(const QString &texto)
{
    m_b = Marca(iCadena);
    if (!texto.isEmpty())
        TomaTexto(texto);
}

// The text's reference passes to the value: no count goes up or down.
Variante::Variante(QString &&texto)
{
    m_b = Marca(iCadena);
    if (texto.isEmpty())
        return;
    QStringPrivate &datos = texto.data_ptr();
    QArrayData *bloque = datos.d_ptr();
    const qsizetype desde = bloque ? datos.data() - Caracteres(bloque) : -1;
    if (desde < 0 || desde > DesdeMaximo || texto.size() > std::numeric_limits<quint32>::max()) {
        TomaTexto(texto);
        return;
    }
    m_a = quintptr(bloque);
    m_b |= quint64(texto.size()) << 24 | quint64(desde);
    // Moved into storage that is never destroyed: the text lets go of its reference.
    alignas(QStringPrivate) unsigned char suelta[sizeof(QStringPrivate)];
    new (suelta) QStringPrivate(std::move(datos));
}

// A reference to the text's own block, or to that of a copy when the text has none (literals) or
// starts too far into it.
void Variante::TomaTexto(const QString &texto)
{
    if (texto.size() > std::numeric_limits<quint32>::max())
        LanzaError(errDesbordamiento);
    QArrayData *bloque = const_cast<QString &>(texto).data_ptr().d_ptr();
    const qsizetype desde = bloque ? texto.data_ptr().data() - Caracteres(bloque) : -1;
    if (desde < 0 || desde > DesdeMaximo) {
        TomaTexto(QString(texto.constData(), texto.size()));
        return;
    }
    bloque->ref();
    m_a = quintptr(bloque);
    m_b = Marca(iCadena) | quint64(texto.size()) << 24 | quint64(desde);
}

Variante Variante::DeUtf8(QByteArrayView bytes)
{
    const Variante v = DeUtf8(bytes.size(), [&](char *destino) {
        std::memcpy(destino, bytes.data(), std::size_t(bytes.size()));
        return bytes.size();
    });
    if (!bytes.isEmpty() && !v.EsCadena())
        throw std::bad_alloc();
    return v;
}

char *Variante::ReservaUtf8(qsizetype maximo)
{
    const std::size_t tam = sizeof(TextoUtf8) + std::size_t(maximo);
    void *p = std::malloc(tam);
    if (!p)
        return nullptr;
    PidePaginasGrandes(p, tam); // the block is written whole, once
    return static_cast<char *>(p) + sizeof(TextoUtf8);
}

Variante Variante::CierraUtf8(char *bytes, qsizetype largo)
{
    void *p = bytes - sizeof(TextoUtf8);
    if (largo <= 0) {
        std::free(p);
        return largo < 0 ? Variante() : Variante(QString());
    }
    // Shrinking gives back the room not written; the C library does it in place.
    if (void *ajustado = std::realloc(p, sizeof(TextoUtf8) + std::size_t(largo)))
        p = ajustado;
    auto *texto = new (p) TextoUtf8;
    texto->largo = largo;
    Variante v;
    v.m_a = quintptr(texto);
    v.m_b = Marca(iCadena8);
    return v;
}

Variante::Variante(std::shared_ptr<Diccionario> diccionario)
{
    const Palabras<Diccionario> p = Suelta(diccionario);
    Q_ASSERT(p.control <= MascaraControl);
    m_a = p.objeto;
    m_b = Marca(iDiccionario) | p.control;
}

Variante::Variante(std::shared_ptr<Coleccion> coleccion)
{
    // A reference to no collection is Nothing, like one to no dictionary.
    const Palabras<Coleccion> p = Suelta(coleccion);
    Q_ASSERT(p.control <= MascaraControl);
    m_a = p.objeto;
    m_b = Marca(p.objeto ? iColeccion : iDiccionario) | p.control;
}

std::shared_ptr<Diccionario> Variante::ComoDiccionario() const
{
    if (Indice() != iDiccionario)
        return nullptr;
    return Vista<Diccionario>({m_a, m_b & MascaraControl}).Puntero();
}

std::shared_ptr<Coleccion> Variante::ComoColeccion() const
{
    if (Indice() != iColeccion)
        return nullptr;
    return Vista<Coleccion>({m_a, m_b & MascaraControl}).Puntero();
}

void Variante::Copia(const Variante &otra)
{
    m_a = otra.m_a;
    m_b = otra.m_b;
    switch (Indice()) {
    case iCadena:
        if (m_a && EsTrozoChico(reinterpret_cast<QArrayData *>(m_a), Largo())) {
            m_a = m_b = 0;
            TomaTexto(QString(reinterpret_cast<const QChar *>(Caracteres(reinterpret_cast<QArrayData *>(otra.m_a))
                                                              + otra.Desde()),
                              otra.Largo()));
        } else if (m_a) {
            reinterpret_cast<QArrayData *>(m_a)->ref();
        }
        break;
    case iDiccionario:
        if (m_a) {
            auto nueva = otra.ComoDiccionario();
            Suelta(nueva); // the new reference passes to these words
        }
        break;
    case iColeccion: {
        auto nueva = otra.ComoColeccion();
        Suelta(nueva);
        break;
    }
    case iCadena8: TextoDe(m_a)->referencias.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
    }
}

void Variante::LiberaReferencia() noexcept
{
    switch (Indice()) {
    case iCadena:
        if (m_a && !reinterpret_cast<QArrayData *>(m_a)->deref())
            DatosTexto::deallocate(reinterpret_cast<QArrayData *>(m_a));
        break;
    case iDiccionario:
        if (m_a)
            Vista<Diccionario>({m_a, m_b & MascaraControl}).Puntero().~shared_ptr();
        break;
    case iColeccion: Vista<Coleccion>({m_a, m_b & MascaraControl}).Puntero().~shared_ptr(); break;
    case iCadena8: {
        TextoUtf8 *texto = TextoDe(m_a);
        if (texto->referencias.fetch_sub(1, std::memory_order_acq_rel) != 1)
            break;
        if (QArrayData *d = texto->decodificado.load(std::memory_order_acquire); d && !d->deref())
            DatosTexto::deallocate(d);
        texto->~TextoUtf8();
        std::free(texto);
        break;
    }
    default: break;
    }
}

QString Variante::ComoCadena() const
{
    if (Indice() == iCadena8) {
        TextoUtf8 &texto = *TextoDe(m_a);
        QArrayData *d = texto.decodificado.load(std::memory_order_acquire);
        if (!d) {
            // Decoded once: of two threads asking at the same time, the first to finish keeps its text.
            QString nuevo = Decodificado(texto);
            QArrayData *bloque = nuevo.data_ptr().d_ptr();
            if (!bloque)
                return nuevo;
            texto.caracteres.store(nuevo.size(), std::memory_order_relaxed);
            bloque->ref();
            if (texto.decodificado.compare_exchange_strong(d, bloque, std::memory_order_acq_rel))
                return nuevo;
            bloque->deref(); // nuevo still holds it
        }
        d->ref();
        return QString(QStringPrivate(static_cast<DatosTexto *>(d), Caracteres(d),
                                      texto.caracteres.load(std::memory_order_relaxed)));
    }
    if (Indice() != iCadena || !m_a)
        return QString();
    QArrayData *bloque = reinterpret_cast<QArrayData *>(m_a);
    const QChar *desde = reinterpret_cast<const QChar *>(Caracteres(bloque) + Desde());
    if (EsTrozoChico(bloque, Largo()))
        return QString(desde, Largo());
    bloque->ref();
    return QString(QStringPrivate(static_cast<DatosTexto *>(bloque), Caracteres(bloque) + Desde(), Largo()));
}

const Decimal &Variante::ComoDecimal() const
{
    static const Decimal cero;
    return Indice() == iNumero ? *std::launder(reinterpret_cast<const Decimal *>(&m_a)) : cero;
}

QString Variante::TypeName() const
{
    switch (Indice()) {
    case iVacio: return QStringLiteral("Empty");
    case iNulo: return QStringLiteral("Null");
    case iBooleano: return QStringLiteral("Boolean");
    case iCadena:
    case iCadena8: return QStringLiteral("String");
    case iNumero: return QStringLiteral("Decimal");
    case iColeccion: return QStringLiteral("Collection");
    default: break;
    }
    return m_a ? QStringLiteral("Dictionary") : QStringLiteral("Nothing");
}

QString Variante::ATexto() const
{
    switch (tipo()) {
    case Vacio: return QString();
    case Nulo: LanzaError(errUsoNoValidoDeNull);
    case Booleano: return ComoBooleano() ? QStringLiteral("True") : QStringLiteral("False");
    case Cadena: return ComoCadena();
    case Numero: return ComoDecimal().ATexto();
    case Objeto: break;
    }
    LanzaError(errTiposNoCoinciden);
}

} // namespace JSON
