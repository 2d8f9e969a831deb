#include "json/variante.h"
#include "json/errores.h"

#include <cstring>
#include <limits>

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

} // namespace

Variante Variante::Null()
{
    Variante v;
    v.m_indice = iNulo;
    return v;
}

Variante Variante::Nothing()
{
    return Variante(std::shared_ptr<Diccionario>());
}

Variante::Variante(const QString &texto) : m_indice(iCadena)
{
    m_texto = {nullptr, 0};
    if (!texto.isEmpty())
        TomaTexto(texto);
}

// The text's reference passes to the value: no count goes up or down.
Variante::Variante(QString &&texto) : m_indice(iCadena)
{
    m_texto = {nullptr, 0};
    if (texto.isEmpty())
        return;
    QStringPrivate &datos = texto.data_ptr();
    QArrayData *bloque = datos.d_ptr();
    const qsizetype desde = bloque ? datos.data() - Caracteres(bloque) : -1;
    if (desde < 0 || desde > std::numeric_limits<qint32>::max() || texto.size() > std::numeric_limits<qint32>::max()) {
        TomaTexto(texto);
        return;
    }
    m_texto = {bloque, Tramo(quint32(desde), quint32(texto.size()))};
    // Moved into storage that is never destroyed: the text lets go of its reference.
    alignas(QStringPrivate) unsigned char suelta[sizeof(QStringPrivate)];
    new (suelta) QStringPrivate(std::move(datos));
}

// A reference to the text's own block, or to that of a copy when the text has none (literals).
void Variante::TomaTexto(const QString &texto)
{
    QArrayData *bloque = const_cast<QString &>(texto).data_ptr().d_ptr();
    if (!bloque || texto.size() > std::numeric_limits<qint32>::max()) {
        TomaTexto(QString(texto.constData(), texto.size()));
        return;
    }
    const qsizetype desde = texto.data_ptr().data() - Caracteres(bloque);
    if (desde < 0 || desde > std::numeric_limits<qint32>::max()) {
        TomaTexto(QString(texto.constData(), texto.size()));
        return;
    }
    bloque->ref();
    m_texto = {bloque, Tramo(quint32(desde), quint32(texto.size()))};
}

Variante::Variante(std::shared_ptr<Diccionario> diccionario) : m_indice(iDiccionario)
{
    new (&m_diccionario) std::shared_ptr<Diccionario>(std::move(diccionario));
}

Variante::Variante(std::shared_ptr<Coleccion> coleccion)
{
    // A reference to no collection is Nothing, like one to no dictionary.
    if (coleccion) {
        m_indice = iColeccion;
        new (&m_coleccion) std::shared_ptr<Coleccion>(std::move(coleccion));
    } else {
        m_indice = iDiccionario;
        new (&m_diccionario) std::shared_ptr<Diccionario>();
    }
}

void Variante::Copia(const Variante &otra)
{
    m_indice = otra.m_indice;
    switch (m_indice) {
    case iCadena:
        m_texto = otra.m_texto;
        if (m_texto.bloque && EsTrozoChico(m_texto.bloque, m_texto.largo())) {
            m_texto = {nullptr, 0};
            TomaTexto(QString(reinterpret_cast<const QChar *>(Caracteres(otra.m_texto.bloque) + otra.m_texto.desde()),
                              otra.m_texto.largo()));
        } else if (m_texto.bloque) {
            m_texto.bloque->ref();
        }
        break;
    case iNumero: new (&m_numero) Decimal(otra.m_numero); break;
    case iDiccionario: new (&m_diccionario) std::shared_ptr<Diccionario>(otra.m_diccionario); break;
    case iColeccion: new (&m_coleccion) std::shared_ptr<Coleccion>(otra.m_coleccion); break;
    case iBooleano: m_bool = otra.m_bool; break;
    default: break;
    }
}

void Variante::LiberaReferencia() noexcept
{
    switch (m_indice) {
    case iCadena:
        if (m_texto.bloque && !m_texto.bloque->deref())
            DatosTexto::deallocate(m_texto.bloque);
        break;
    case iDiccionario: m_diccionario.~shared_ptr(); break;
    case iColeccion: m_coleccion.~shared_ptr(); break;
    default: break;
    }
}

QString Variante::ComoCadena() const
{
    if (m_indice != iCadena || !m_texto.bloque)
        return QString();
    if (EsTrozoChico(m_texto.bloque, m_texto.largo()))
        return QString(reinterpret_cast<const QChar *>(Caracteres(m_texto.bloque) + m_texto.desde()), m_texto.largo());
    m_texto.bloque->ref();
    return QString(QStringPrivate(static_cast<DatosTexto *>(m_texto.bloque), Caracteres(m_texto.bloque) + m_texto.desde(),
                                  m_texto.largo()));
}

const Decimal &Variante::ComoDecimal() const
{
    static const Decimal cero;
    return m_indice == iNumero ? m_numero : cero;
}

QString Variante::TypeName() const
{
    switch (m_indice) {
    case iVacio: return QStringLiteral("Empty");
    case iNulo: return QStringLiteral("Null");
    case iBooleano: return QStringLiteral("Boolean");
    case iCadena: return QStringLiteral("String");
    case iNumero: return QStringLiteral("Decimal");
    case iColeccion: return QStringLiteral("Collection");
    default: break;
    }
    return m_diccionario ? QStringLiteral("Dictionary") : QStringLiteral("Nothing");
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
