// Reading rows of SQLite statements into recordsets, with ADO types from the declared column
// types, and the schema rowsets.
#include "ado/sqlite/pasossqlite.h"



#include <QDateTime>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace ADODB {

using sqlitepaso::Sentencia;

namespace {

enum Conversion : char { CAuto, CEntero, CEntero64, CReal, CTexto, CFecha, CBool };

int Digitos(const char *p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9') return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]" (or with a "T"); invalid when it is anything else.
QDateTime LeeFecha(const char *p, int n)
{
    if (n < 10 || p[4] != '-' || p[7] != '-') return QDateTime();
    const int a = Digitos(p, 4), m = Digitos(p + 5, 2), d = Digitos(p + 8, 2);
    if (a < 0 || m < 0 || d < 0) return QDateTime();
    const QDate fecha(a, m, d);
    if (!fecha.isValid()) return QDateTime();
    if (n == 10) return QDateTime(fecha, QTime(0, 0));
    if (n < 16 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':') return QDateTime();
    const int h = Digitos(p + 11, 2), mi = Digitos(p + 14, 2);
    int s = 0, ms = 0;
    if (n >= 19) {
        if (p[16] != ':') return QDateTime();
        s = Digitos(p + 17, 2);
        if (n > 20 && p[19] == '.') {
            const int largo = std::min(3, n - 20);
            ms = Digitos(p + 20, largo);
            for (int k = largo; k < 3; ++k) ms *= 10;
        }
    }
    const QTime hora(h, mi, s < 0 ? 0 : s, ms < 0 ? 0 : ms);
    if (h < 0 || mi < 0 || s < 0 || ms < 0 || !hora.isValid()) return QDateTime();
    return QDateTime(fecha, hora);
}

Conversion ConversionDe(int tipo)
{
    switch (tipo) {
    case adInteger: case adSmallInt: case adUnsignedTinyInt: case adTinyInt: return CEntero;
    case adBigInt: return CEntero64;
    case adBoolean: return CBool;
    case adDouble: case adSingle: case adCurrency: case adNumeric: case adDecimal: return CReal;
    case adDBTimeStamp: case adDBDate: case adDate: return CFecha;
    case adChar: case adVarChar: case adWChar: case adVarWChar: case adLongVarChar: case adLongVarWChar: case adGUID:
    case adDBTime:
        return CTexto;
    default: return CAuto;
    }
}

// An expression column whose every value is a datetime as the engine keeps it
// ("yyyy-MM-dd HH:mm:ss.zzz") holds dates: its cells become dates.
bool FechasGuardadas(RecordsetData &d, int c)
{
    for (long fila = 0; fila < d.filas; ++fila) {
        const QVariant &v = d.Celda(fila, c);
        if (v.isNull()) continue;
        if (v.typeId() != QMetaType::QString) return false;
        const QByteArray b = v.toString().toLatin1();
        if (b.size() != 23 || b[10] != ' ' || b[19] != '.' || !LeeFecha(b.constData(), b.size()).isValid()) return false;
    }
    d.Materializa();   // the cells are rewritten in place
    for (long fila = 0; fila < d.filas; ++fila) {
        QVariant &v = d.celdas[static_cast<size_t>(fila) * d.campos.size() + static_cast<size_t>(c)];
        if (!v.isNull()) {
            const QByteArray b = v.toString().toLatin1();
            v = LeeFecha(b.constData(), b.size());
        }
    }
    return true;
}

void TipoAdoDe(const QString &declarado, int &tipo, long &tamano)
{
    const QString d = declarado.trimmed().toLower();
    int fin = 0;
    while (fin < d.size() && (d[fin].isLetterOrNumber() || d[fin] == QLatin1Char('_'))) ++fin;
    const QString base = d.left(fin);
    long n = -1;
    const int abre = d.indexOf(QLatin1Char('('));
    if (abre >= 0) {
        bool ok = false;
        n = d.mid(abre + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toLong(&ok);
        if (!ok) n = d.mid(abre + 1).startsWith(QLatin1String("max")) ? 2147483647 : -1;
    }
    struct Par { const char *nombre; int tipo; long tamano; };
    static const Par tabla[] = {
        {"varchar", adVarChar, 1}, {"nvarchar", adVarWChar, 1}, {"char", adChar, 1}, {"nchar", adWChar, 1},
        {"character", adChar, 1}, {"text", adLongVarChar, 2147483647}, {"ntext", adLongVarWChar, 1073741823},
        {"int", adInteger, 4}, {"integer", adInteger, 4}, {"smallint", adSmallInt, 2}, {"tinyint", adUnsignedTinyInt, 1},
        {"bigint", adBigInt, 8}, {"bit", adBoolean, 2}, {"float", adDouble, 8}, {"real", adDouble, 8},
        {"double", adDouble, 8}, {"money", adCurrency, 8}, {"smallmoney", adCurrency, 8}, {"decimal", adNumeric, 19},
        {"numeric", adNumeric, 19}, {"datetime", adDBTimeStamp, 16}, {"smalldatetime", adDBTimeStamp, 16},
        {"datetime2", adDBTimeStamp, 16}, {"date", adDBDate, 6}, {"time", adDBTime, 6},
        {"uniqueidentifier", adGUID, 16}, {"varbinary", adVarBinary, 1}, {"binary", adBinary, 1},
        {"image", adLongVarBinary, 2147483647}, {"blob", adLongVarBinary, 2147483647},
    };
    for (const Par &p : tabla) {
        if (base == QLatin1String(p.nombre)) {
            tipo = p.tipo;
            const bool conLargo = p.tipo == adVarChar || p.tipo == adVarWChar || p.tipo == adChar || p.tipo == adWChar
                || p.tipo == adVarBinary || p.tipo == adBinary;
            tamano = conLargo ? (n > 0 ? n : 1) : p.tamano;
            return;
        }
    }
    tipo = adEmpty;
    tamano = 0;
}

} // namespace

void ProveedorSqlite::TipoAdo(const QString &declarado, int &tipo, long &tamano)
{
    // Recordsets read the same few declared types again and again: the last one read is kept.
    thread_local QString ultimo;
    thread_local int ultimoTipo = adEmpty;
    thread_local long ultimoTamano = 0;
    thread_local bool hay = false;
    if (!hay || declarado != ultimo) {
        int t = adEmpty;
        long n = 0;
        TipoAdoDe(declarado, t, n);
        hay = false;   // a failure below leaves nothing kept
        ultimo = declarado;
        ultimoTipo = t;
        ultimoTamano = n;
        hay = true;
    }
    tipo = ultimoTipo;
    tamano = ultimoTamano;
}

namespace {

// Memory for the cells of a recordset, to be freed with std::free. Large blocks in huge pages
// where the system offers them: a page fault per 2 MB instead of one per 4 KB.
void *ReservaGrande(size_t bytes)
{
    constexpr size_t kPaginaGrande = size_t(2) << 20;
    void *p = nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kPaginaGrande) {
        p = std::aligned_alloc(kPaginaGrande, (bytes + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande);
        if (p) madvise(p, bytes, MADV_HUGEPAGE);
    }
#endif
    if (!p) p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

// The cells of a query as the engine gave them; each becomes a value as LeeFilas always turned it:
// by the column's declared type, dates from their text.
class CeldasSqlite : public CeldasCrudas {
public:
    explicit CeldasSqlite(std::vector<Conversion> conversiones) : m_conversiones(std::move(conversiones)) {}

    // A cell is one word: its kind in the low 3 bits; above them a whole number that fits, or
    // where its bytes start (reals, larger numbers; texts and blobs with their length in the top
    // 21 bits when it fits there, else in 4 bytes before them).
    void Agrega(sqlite3_value *valor)
    {
        quint64 celda = kNulo;
        const int tipo = sqlite3_value_type(valor);
        switch (tipo) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_value_int64(valor);
            if (v >= -(qint64(1) << 60) && v < (qint64(1) << 60)) {
                celda = (static_cast<quint64>(v) << 3) | kEntero;
            } else {
                celda = (Lugar(sizeof v) << 3) | kEnteroGrande;
                std::memcpy(m_bytes.get() + (celda >> 3), &v, sizeof v);
            }
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(valor);
            celda = (Lugar(sizeof v) << 3) | kReal;
            std::memcpy(m_bytes.get() + (celda >> 3), &v, sizeof v);
            break;
        }
        case SQLITE_NULL: break;
        default: {
            // The text or the blob, then its length: each conversion may move the other.
            const char *p = tipo == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(valor))
                                                : static_cast<const char *>(sqlite3_value_blob(valor));
            const quint32 largo = static_cast<quint32>(sqlite3_value_bytes(valor));
            if (tipo == SQLITE_TEXT && largo <= kDentro) {
                // Codes and short texts fit in the cell itself.
                celda = (Dentro(p, largo) << 8) | (quint64(largo) << 3) | kTextoDentro;
                break;
            }
            const bool corto = tipo == SQLITE_TEXT && largo < kLargoEnCelda;
            quint64 desde = Lugar((corto ? 0 : sizeof largo) + largo);
            celda = (desde << 3) | (tipo != SQLITE_TEXT ? kBlob : corto ? kTexto : kTextoLargo);
            if (corto) {
                celda |= quint64(largo) << kBitLargo;
            } else {
                std::memcpy(m_bytes.get() + desde, &largo, sizeof largo);
                desde += sizeof largo;
            }
            Copia(m_bytes.get() + desde, p, largo);
        }
        }
        if (Q_UNLIKELY(m_escribe == m_finBloque)) NuevoBloque();
        *m_escribe++ = celda;
    }

    bool Numero(size_t i, int columna, double &v) const override
    {
        const quint64 celda = Celda(i);
        const Conversion k = m_conversiones[static_cast<size_t>(columna)];
        switch (celda & 7) {
        case kNulo: v = 0; return true;
        case kEntero:
        case kEnteroGrande: {
            if (k == CTexto) return false;
            qint64 n;
            if ((celda & 7) == kEntero) n = static_cast<qint64>(celda) >> 3;
            else std::memcpy(&n, m_bytes.get() + (celda >> 3), sizeof n);
            v = k == CEntero ? double(static_cast<int>(n)) : k == CBool ? (n != 0 ? 1.0 : 0.0) : double(n);
            return true;
        }
        case kReal:
            if (k == CTexto) return false;
            std::memcpy(&v, m_bytes.get() + (celda >> 3), sizeof v);
            return true;
        default: return false;
        }
    }

    int LargoDeTexto(size_t i, int columna, long &largo) const override
    {
        const quint64 celda = Celda(i);
        const quint64 tipo = celda & 7;
        if (tipo == kNulo) return 0;
        const Conversion k = m_conversiones[static_cast<size_t>(columna)];
        if (k != CAuto && k != CTexto) return -1;
        quint32 bytes;
        char dentro[kDentro];
        const char *p = BytesDeTexto(celda, dentro, bytes);
        if (!p) return -1;
        for (quint32 b = 0; b < bytes; ++b)
            if (static_cast<unsigned char>(p[b]) >= 0x80) return -1;   // one character a byte only in ASCII
        largo = static_cast<long>(bytes);
        return 1;
    }

    size_t size() const override
    {
        return m_bloques.empty() ? 0 : (kBloque << (m_bloques.size() - 1)) - kBloque + static_cast<size_t>(m_escribe - m_bloques.back().get());
    }

    // Block k holds kBloque << k cells from cell kBloque * (2^k - 1) on.
    quint64 Celda(size_t i) const
    {
        const size_t q = i + kBloque;
        const int bloque = 63 - __builtin_clzll(q) - kBitsBloque;
        return m_bloques[static_cast<size_t>(bloque)].get()[q - (kBloque << bloque)];
    }

    QVariant Valor(size_t i, int columna) const override
    {
        const quint64 celda = Celda(i);
        const Conversion k = m_conversiones[static_cast<size_t>(columna)];
        const quint64 tipo = celda & 7;
        const char *p = tipo >= kEnteroGrande && tipo != kTextoDentro
            ? m_bytes.get() + ((tipo == kTexto ? celda & kMascaraLugar : celda) >> 3) : nullptr;
        char dentro[kDentro];
        if (tipo == kTextoDentro) {
            for (size_t k = 0; k < kDentro; ++k) dentro[k] = static_cast<char>(celda >> (8 * (k + 1)));
            p = dentro;
        }
        switch (tipo) {
        case kNulo: return QVariant();
        case kEntero:
        case kEnteroGrande: {
            qint64 v;
            if ((celda & 7) == kEntero) v = static_cast<qint64>(celda) >> 3;
            else std::memcpy(&v, p, sizeof v);
            switch (k) {
            case CEntero: return static_cast<int>(v);
            case CBool: return v != 0;
            case CReal: return static_cast<double>(v);
            case CTexto: return QString::number(v);
            case CEntero64: return static_cast<qlonglong>(v);
            default:
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
                return static_cast<qlonglong>(v);
            }
        }
        case kReal: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return k == CTexto ? QVariant(QString::number(v, 'g', 15)) : QVariant(v);
        }
        default: {
            quint32 largo;
            if (tipo == kTextoDentro) {
                largo = static_cast<quint32>((celda >> 3) & 7);
            } else if (tipo == kTexto) {
                largo = static_cast<quint32>(celda >> kBitLargo);
            } else {
                std::memcpy(&largo, p, sizeof largo);
                p += sizeof largo;
            }
            const int bytes = static_cast<int>(largo);
            if (tipo == kBlob) return QByteArray(p, bytes);
            if (k == CFecha) {
                QDateTime f = LeeFecha(p, bytes);
                if (f.isValid()) return f;
            }
            return QString::fromUtf8(p, bytes);
        }
        }
    }

    // The first row from which column c (of n) would hand out a value that is not a date, with
    // that value; -1 when every cell is NULL or a date as the engine keeps it.
    long NoFecha(int c, int n, long filas, QString &valor) const
    {
        for (long fila = 0; fila < filas; ++fila) {
            const size_t i = static_cast<size_t>(fila) * static_cast<size_t>(n) + static_cast<size_t>(c);
            const quint64 celda = Celda(i);
            const quint64 tipo = celda & 7;
            if (tipo == kNulo) continue;
            char dentro[kDentro];
            quint32 largo;
            const char *p = BytesDeTexto(celda, dentro, largo);
            if (p && LeeFecha(p, static_cast<int>(largo)).isValid()) continue;
            valor = Valor(i, c).toString();
            return fila;
        }
        return -1;
    }

private:
    // The bytes of a text cell and their count (a short text copied to dentro); nullptr when the
    // cell holds no text.
    const char *BytesDeTexto(quint64 celda, char *dentro, quint32 &largo) const
    {
        switch (celda & 7) {
        case kTextoDentro:
            largo = static_cast<quint32>((celda >> 3) & 7);
            for (size_t b = 0; b < kDentro; ++b) dentro[b] = static_cast<char>(celda >> (8 * (b + 1)));
            return dentro;
        case kTexto:
            largo = static_cast<quint32>(celda >> kBitLargo);
            return m_bytes.get() + ((celda & kMascaraLugar) >> 3);
        case kTextoLargo: {
            const char *p = m_bytes.get() + (celda >> 3);
            std::memcpy(&largo, p, sizeof largo);
            return p + sizeof largo;
        }
        default: return nullptr;
        }
    }

    // kTexto: its length in the top bits; kTextoLargo and kBlob: their length in 4 bytes before
    // them; kTextoDentro: up to 7 bytes in the cell, its length in bits 3..5.
    enum : quint64 { kNulo, kEntero, kEnteroGrande, kReal, kTexto, kTextoLargo, kBlob, kTextoDentro };
    static constexpr size_t kDentro = 7;
    static constexpr int kBitLargo = 43;   // bits 3..42 where the bytes start, 43..63 a short length
    static constexpr quint64 kMascaraLugar = (quint64(1) << kBitLargo) - 1;
    static constexpr quint32 kLargoEnCelda = quint32(1) << (64 - kBitLargo);
    struct Libera { void operator()(void *p) const { std::free(p); } };
    // In blocks each twice the one before: growing never copies the cells already read, and a
    // large recordset is held in a few large blocks.
    static constexpr int kBitsBloque = 13;
    static constexpr size_t kBloque = size_t(1) << kBitsBloque;
    std::vector<std::unique_ptr<quint64[], Libera>> m_bloques;
    quint64 *m_escribe = nullptr, *m_finBloque = nullptr;   // the next cell of the last block
    std::vector<Conversion> m_conversiones;

    void NuevoBloque()
    {
        const size_t cuantas = kBloque << m_bloques.size();
        m_bloques.emplace_back(static_cast<quint64 *>(ReservaGrande(cuantas * sizeof(quint64))));
        m_escribe = m_bloques.back().get();
        m_finBloque = m_escribe + cuantas;
    }

    // Up to 7 bytes of a text as a little-endian number, in two loads that may overlap.
    static quint64 Dentro(const char *p, quint32 largo)
    {
        if (largo >= 4) {
            quint32 a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + largo - 4, 4);
            return quint64(a) | (quint64(b) << (8 * (largo - 4)));
        }
        if (largo >= 2) {
            quint16 a, b;
            std::memcpy(&a, p, 2);
            std::memcpy(&b, p + largo - 2, 2);
            return quint64(a) | (quint64(b) << (8 * (largo - 2)));
        }
        return largo ? quint64(static_cast<unsigned char>(*p)) : 0;
    }

    // Codes and descriptions of up to 16 bytes in two fixed moves that may overlap.
    static void Copia(char *a, const char *de, quint32 largo)
    {
        if (largo >= 8 && largo <= 16) {
            std::memcpy(a, de, 8);
            std::memcpy(a + largo - 8, de + largo - 8, 8);
        } else if (largo) {
            std::memcpy(a, de, largo);
        }
    }

    // The bytes of texts, blobs, reals and large numbers, one after another; grown with
    // realloc, which large blocks do without copying.
    std::unique_ptr<char, Libera> m_bytes;
    size_t m_largoBytes = 0, m_capacidadBytes = 0;

    // Room for n more bytes; where they start.
    quint64 Lugar(size_t n)
    {
        if (Q_UNLIKELY(m_largoBytes + n > m_capacidadBytes)) {
            const size_t capacidad = std::max<size_t>({m_capacidadBytes * 2, m_largoBytes + n, 65536});
            char *p = static_cast<char *>(std::realloc(m_bytes.get(), capacidad));
            if (!p) throw std::bad_alloc();
            (void)m_bytes.release();
            m_bytes.reset(p);
            m_capacidadBytes = capacidad;
        }
        const quint64 desde = m_largoBytes;
        m_largoBytes += n;
        return desde;
    }
};

} // namespace

std::shared_ptr<RecordsetData> ProveedorSqlite::LeeFilas(sqlite3_stmt *st, int &rc, const QStringList *tipos)
{
    // The first step comes before the columns are read: a kept statement the engine prepares
    // again on a schema change gives its new columns only then.
    rc = sqlite3_step(st);
    auto d = std::make_shared<RecordsetData>();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return d;
    const int n = sqlite3_column_count(st);
    std::vector<Conversion> conv(static_cast<size_t>(n));
    QString tablaComun;
    bool unaTabla = true;
    for (int c = 0; c < n; ++c) {
        const char *decl = sqlite3_column_decltype(st, c);
        const char *origen = sqlite3_column_origin_name(st, c);
        const char *tabla = sqlite3_column_table_name(st, c);
        const QString declarado = decl ? QString::fromUtf8(decl) : QString();
        int tipo = adEmpty;
        long tamano = 0;
        if (tipos && tipos->size() == n && !tipos->at(c).isEmpty()) TipoAdo(tipos->at(c), tipo, tamano);   // the translation's
        else if (decl) TipoAdo(declarado, tipo, tamano);
        conv[static_cast<size_t>(c)] = ConversionDe(tipo);
        d->AgregaColumna(QString::fromUtf8(sqlite3_column_name(st, c)), tipo, tamano, declarado,
                         origen ? QString::fromUtf8(origen) : QString());
        const QString t = tabla ? QString::fromUtf8(tabla) : QString();
        if (t.isEmpty() || (c > 0 && t.compare(tablaComun, Qt::CaseInsensitive) != 0)) unaTabla = false;
        if (c == 0) tablaComun = t;
    }
    d->EnlazaCampos();
    if (unaTabla) d->tablaBase = tablaComun;

    // Cells are kept as the engine gives them (numbers, and the bytes of texts and blobs in one
    // buffer) and turned into values when read: reading the rows copies bytes and nothing else.
    std::vector<int> fechas;
    for (int c = 0; c < n; ++c)
        if (conv[static_cast<size_t>(c)] == CFecha) fechas.push_back(c);
    auto crudas = std::make_unique<CeldasSqlite>(std::move(conv));
    long filas = 0;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        for (int c = 0; c < n; ++c) crudas->Agrega(sqlite3_column_value(st, c));   // one engine call per cell
        ++filas;
    }
    // A date column hands out dates only: a cell written there in another form fails by name.
    for (int c : fechas) {
        QString valor;
        if (crudas->NoFecha(c, n, filas, valor) < 0) continue;
        const QString columna = QString::fromUtf8(sqlite3_column_name(st, c));
        throw ErrorProveedor({CreaError(adErrConversion,
                                        QStringLiteral("La columna %1 es de fecha y tiene un valor que no es una fecha: '%2'.")
                                            .arg(columna, valor),
                                        241, QStringLiteral("22007"), QStringLiteral("Proveedor SQLite"))});
    }
    d->crudas = std::move(crudas);
    d->filas = filas;
    // Expression columns take their type from their values.
    for (int c = 0; c < n; ++c) {
        if (d->campos[static_cast<size_t>(c)].Type() != adEmpty) continue;
        int tipo = adVarChar;
        long tamano = 0;
        bool visto = false;
        for (long fila = 0; fila < filas; ++fila) {
            if (visto) {   // the type is known: only the texts' lengths matter, read where they can be
                long largo = 0;
                const int texto = d->crudas ? d->crudas->LargoDeTexto(static_cast<size_t>(fila) * static_cast<size_t>(n)
                                                                          + static_cast<size_t>(c), c, largo)
                                            : -1;
                if (texto == 0) continue;
                if (texto == 1) {
                    tamano = std::max<long>(tamano, largo);
                    continue;
                }
            }
            const QVariant &v = d->Celda(fila, c);
            if (v.isNull()) continue;
            const int id = v.typeId();
            if (!visto) {
                visto = true;
                tipo = id == QMetaType::Int ? adInteger : id == QMetaType::LongLong ? adBigInt
                     : id == QMetaType::Double ? adDouble : id == QMetaType::QByteArray ? adVarBinary : adVarChar;
                if (tipo != adVarChar && tipo != adVarBinary) break;
            }
            if (id == QMetaType::QString) tamano = std::max<long>(tamano, v.toString().size());
        }
        if (tipo == adVarChar && visto && FechasGuardadas(*d, c)) {   // GETDATE(), DATEADD(...): a date field
            d->FijaTipo(c, adDBTimeStamp, 16);
            continue;
        }
        d->FijaTipo(c, tipo, tipo == adInteger ? 4 : tipo == adBigInt || tipo == adDouble ? 8 : std::max<long>(tamano, 1));
    }
    return d;
}

std::shared_ptr<RecordsetData> ProveedorSqlite::EsquemaTablas(const QVariantList &restricciones)
{
    auto d = RowsetTablas();
    auto restriccion = [&](int k) { return k < restricciones.size() && !restricciones[k].isNull() ? restricciones[k].toString() : QString(); };
    const QString esquema = restriccion(1), tabla = restriccion(2), tipo = restriccion(3);
    if (!esquema.isEmpty() && esquema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0) return d;
    Sentencia s;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND substr(name,1,7) <> 'sqlite_' "
                           "ORDER BY type, name",
                           -1, &s.st, nullptr) != SQLITE_OK)
        Falla(sqlite3_errcode(m_db));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const QString nombre = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0)));
        const QString clase = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 1))) == QLatin1String("view")
            ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
        if (!tabla.isEmpty() && nombre.compare(tabla.trimmed(), Qt::CaseInsensitive) != 0) continue;
        if (!tipo.isEmpty() && clase.compare(tipo.trimmed(), Qt::CaseInsensitive) != 0) continue;
        d->celdas.emplace_back(m_baseDatos);
        d->celdas.emplace_back(QStringLiteral("dbo"));
        d->celdas.emplace_back(nombre);
        d->celdas.emplace_back(clase);
        ++d->filas;
    }
    if (rc != SQLITE_DONE) Falla(rc);
    return d;
}

std::shared_ptr<RecordsetData> ProveedorSqlite::EsquemaColumnas(const QVariantList &restricciones)
{
    auto tablas = EsquemaTablas(QVariantList{QVariant(), restricciones.value(1), restricciones.value(2)});
    auto d = RowsetColumnas();
    const QVariant columna = restricciones.value(3);
    Sentencia s;
    if (sqlite3_prepare_v2(m_db, "SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info(?)", -1, &s.st, nullptr) != SQLITE_OK)
        Falla(sqlite3_errcode(m_db));
    for (long t = 0; t < tablas->filas; ++t) {
        const QString nombreTabla = tablas->Celda(t, 2).toString();
        const QByteArray b = nombreTabla.toUtf8();
        sqlite3_reset(s.st);
        sqlite3_bind_text(s.st, 1, b.constData(), b.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            const QString nombre = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 1)));
            if (!columna.isNull() && nombre.compare(columna.toString().trimmed(), Qt::CaseInsensitive) != 0) continue;
            int tipo = adEmpty;
            long tamano = 0;
            TipoAdo(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 2))), tipo, tamano);
            const bool texto = tipo == adVarChar || tipo == adVarWChar || tipo == adChar || tipo == adWChar
                || tipo == adLongVarChar || tipo == adLongVarWChar;
            d->celdas.emplace_back(m_baseDatos);
            d->celdas.emplace_back(QStringLiteral("dbo"));
            d->celdas.emplace_back(nombreTabla);
            d->celdas.emplace_back(nombre);
            d->celdas.emplace_back(sqlite3_column_int(s.st, 0) + 1);
            d->celdas.emplace_back(tipo == adEmpty ? static_cast<int>(adVariant) : tipo);
            d->celdas.emplace_back(texto ? QVariant(static_cast<int>(tamano)) : QVariant());
            d->celdas.emplace_back(sqlite3_column_int(s.st, 3) == 0 && sqlite3_column_int(s.st, 4) == 0);
            ++d->filas;
        }
    }
    return d;
}

} // namespace ADODB
