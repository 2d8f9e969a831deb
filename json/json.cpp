#include "json/json.h"
#include "json/bloques.h"
#include "json/errores.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace JSON {

namespace {

// The text being read: its code units, UTF-16 (a QString) or UTF-8 bytes (whose strings are
// decoded as they are read). Positions count its units.
template <typename U> struct Fuente {
    const U *p;
    int n;
};
using Fuente16 = Fuente<char16_t>;
using Fuente8 = Fuente<char>;

Fuente16 DeCadena(const QString &texto)
{
    return {reinterpret_cast<const char16_t *>(texto.constData()), int(texto.size())};
}

template <typename U> inline char16_t Unidad(U u)
{
    return char16_t(std::make_unsigned_t<U>(u));
}

// State of the current reading (one per thread, so readings in different threads do not mix).
thread_local QString tErrores;
thread_local int tProfundidad = 0;
thread_local bool tCortado = false; // the depth limit was passed: every open container ends at once
// Position of the last value that could not be read and was not consumed (0: none). The containers
// around it meet it again and end there without a second report.
thread_local int tIlegible = 0;
thread_local const void *tTextoIlegible = nullptr; // the text that position belongs to

template <typename U> void MarcaIlegible(const Fuente<U> &t, int posicion)
{
    tIlegible = posicion;
    tTextoIlegible = t.p;
}

template <typename U> bool EsIlegible(const Fuente<U> &t, int posicion)
{
    return posicion == tIlegible && t.p == tTextoIlegible;
}

// References to a block taken in bulk: a reading shares the same few blocks (its keys', its
// strings') among many values, so it adds a reserve of references to such a block in
// one atomic step, hands them out one by one without one, and takes back what it did not hand out.
struct Reserva {
    QArrayData *bloque = nullptr;
    qsizetype libres = 0;

    void Toma(QArrayData *b, qsizetype cuantas)
    {
        Devuelve();
        if (!b || cuantas <= 0)
            return;
        b->ref_.fetchAndAddRelaxed(int(cuantas));
        bloque = b;
        libres = cuantas;
    }
    // True when a reference to b was handed out of the reserve; else the caller takes its own.
    bool Da(const QArrayData *b)
    {
        if (b != bloque || libres == 0)
            return false;
        --libres;
        return true;
    }
    // The block is still held by its owner here, so the count never reaches zero.
    void Devuelve()
    {
        if (bloque && libres)
            bloque->ref_.fetchAndSubRelease(int(libres));
        bloque = nullptr;
        libres = 0;
    }
};

thread_local bool tLeyendo = false; // inside Parsear: reserves are taken and given back at its end

// Recent keys of the current reading: a key met again shares the text already built.
constexpr int HuecosDeClaves = 512;
constexpr int ClaveCompartidaMaxima = 32; // longer keys are built each time
struct Hueco {
    QString clave;
    std::string bytes; // the key's UTF-8 bytes, when it was read from bytes
    Reserva reserva;
};
thread_local std::array<Hueco, HuecosDeClaves> tClaves;

// More references than a reading of the text can hand out: a shared string or key takes at
// least two of its units.
qsizetype ReferenciasPosibles(int unidades) { return unidades / 2 + 1; }

void OlvidaClaves()
{
    for (Hueco &h : tClaves) {
        h.reserva.Devuelve();
        h.clave = QString();
        h.bytes.clear();
    }
}

thread_local qsizetype tPosibles = 0; // ReferenciasPosibles of the text being read

// The strings read from bytes are decoded one after another into shared blocks of this many
// characters; a longer string gets a block of its own. A text taken out of the tree is copied
// when it is a small part of its block (see Variante), so it does not keep the block.
constexpr qsizetype CaracteresPorBloque = 2048;
// Up to this many characters a string shares them; a longer one is written into a text of its
// own, held by the string being written, so that a string a fault cuts short leaves nothing behind.
constexpr qsizetype CaracteresEnBloque = CaracteresPorBloque / 4;

// Room for a string of up to `maximo` characters, of its own.
QString Propia(qsizetype maximo)
{
    QString propia(maximo, Qt::Uninitialized);
    PidePaginasGrandes(propia.data(), sizeof(char16_t) * size_t(maximo));
    return propia;
}

// That string, `largo` characters written.
QString CierraPropia(QString &&propia, qsizetype largo)
{
    if (largo == 0)
        return QString();
    propia.truncate(largo);
    if (largo < propia.capacity() / 4 * 3)
        propia.squeeze();
    return std::move(propia);
}

// The shared blocks of the current reading. Room is taken at the end of the current block and
// only counted as used when its string is closed: a string a fault cuts short leaves it to the next.
class Almacen {
public:
    // Room for up to `maximo` (at most CaracteresEnBloque) characters; Cierra gives the string
    // written there.
    char16_t *Pide(qsizetype maximo)
    {
        if (m_fin - m_libre < maximo) {
            Suelta();
            m_bloque = QString(CaracteresPorBloque, Qt::Uninitialized);
            m_libre = reinterpret_cast<char16_t *>(m_bloque.data());
            m_fin = m_libre + CaracteresPorBloque;
            m_reserva.Toma(m_bloque.data_ptr().d_ptr(), CaracteresPorBloque);
        }
        return m_libre;
    }
    QString Cierra(char16_t *desde, char16_t *hasta)
    {
        const qsizetype largo = hasta - desde;
        if (largo == 0)
            return QString();
        m_libre = hasta;
        QStringPrivate &datos = m_bloque.data_ptr();
        if (!m_reserva.Da(datos.d_ptr()))
            datos.d_ptr()->ref();
        return QString(QStringPrivate(datos.d_ptr(), desde, largo));
    }
    // Ends the reading: the strings handed out keep their blocks.
    void Suelta()
    {
        m_reserva.Devuelve();
        m_bloque = QString();
        m_libre = m_fin = nullptr;
    }

private:
    QString m_bloque;
    char16_t *m_libre = nullptr;
    char16_t *m_fin = nullptr;
    Reserva m_reserva;
};
thread_local Almacen tAlmacen;

// Fault positions in bytes are counted on from the last one shown, so that many faults do not
// read the text again each.
thread_local const void *tTextoContado = nullptr;
thread_local int tBytesContados = 0, tCaracteresContados = 0;

// Gives back what a reading reserved, however it ends.
class Lectura {
public:
    template <typename U> explicit Lectura(const Fuente<U> &t)
    {
        DevuelvePartesSueltas();
        OlvidaClaves();
        tTextoContado = nullptr;
        tLeyendo = true;
        tPosibles = ReferenciasPosibles(t.n);
    }
    ~Lectura()
    {
        tAlmacen.Suelta();
        OlvidaClaves();
        tLeyendo = false;
    }
    Lectura(const Lectura &) = delete;
    Lectura &operator=(const Lectura &) = delete;
};

const QLatin1String CRLF("\r\n");

// A stack of values. The values of its top, once moved elsewhere (left Empty), are forgotten
// without a destructor each.
class Pila {
public:
    Pila() = default;
    Pila(const Pila &) = delete;
    Pila &operator=(const Pila &) = delete;
    ~Pila()
    {
        resize(0);
        std::free(m_v);
    }
    size_t size() const { return m_n; }
    Variante *data() { return m_v; }
    template <typename A> void emplace_back(A &&a)
    {
        if (m_n == m_capacidad)
            Crece();
        new (m_v + m_n) Variante(std::forward<A>(a));
        ++m_n;
    }
    void push_back(Variante &&v) { emplace_back(std::move(v)); }
    void resize(size_t n)
    {
        for (size_t i = n; i < m_n; ++i)
            m_v[i].~Variante();
        m_n = std::min(n, m_n);
    }
    // The values from n on were moved elsewhere: they are Empty and need no destructor.
    void Olvida(size_t n) { m_n = n; }
    void clear() { resize(0); }

private:
    void Crece()
    {
        const size_t capacidad = m_capacidad ? 2 * m_capacidad : 256;
        // Its values move as plain memory (see Variante).
        auto *v = static_cast<Variante *>(std::realloc(static_cast<void *>(m_v), capacidad * sizeof(Variante)));
        if (!v)
            throw std::bad_alloc();
        m_v = v;
        m_capacidad = capacidad;
    }
    Variante *m_v = nullptr;
    size_t m_n = 0;
    size_t m_capacidad = 0;
};

// The elements of the arrays being read, innermost last.
thread_local Pila tElementos;

template <typename U> inline char16_t CaracterEn(const Fuente<U> &t, int posicion)
{
    return posicion >= 1 && posicion <= t.n ? Unidad(t.p[posicion - 1]) : char16_t(0);
}

template <typename U> inline bool DentroDelTexto(const Fuente<U> &t, int posicion)
{
    return posicion >= 1 && posicion <= t.n;
}

// Characters on which SaltarBlancos may move on: TAB, LF, CR, blank, "(", ")", "*", "/".
constexpr quint64 PosiblesBlancos = (1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 32) | (1ULL << 40)
    | (1ULL << 41) | (1ULL << 42) | (1ULL << 47);

// The characters a number is collected from: digits, "+", "-", ".", "e", "E".
inline bool EsDeNumero(char16_t u)
{
    return unsigned(u) - u'0' <= 9u || u == u'+' || u == u'-' || u == u'.' || u == u'e' || u == u'E';
}

template <typename U> inline bool EsCifra(U u)
{
    return unsigned(Unidad(u)) - u'0' <= 9u;
}

// The digits from index i (0-based) on, added to the mantissa; i is left after them. From bytes,
// eight at a time where the text allows.
template <typename U> [[gnu::always_inline]] inline void Cifras(const U *p, int n, int &i, quint64 &mantisa)
{
    if constexpr (sizeof(U) == 1) {
        static constexpr quint64 Potencias[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        constexpr quint64 Unos = 0x0101010101010101ULL;
        while (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            const quint64 t = w ^ (Unos * 0x30);
            // Bit 7 of each byte that is not a digit ('0' ^ 0x30 .. '9' ^ 0x30 are 0..9).
            const quint64 otros = (((t & (Unos * 0x7F)) + Unos * 0x76) | t) & (Unos * 0x80);
            const int k = otros ? __builtin_ctzll(otros) / 8 : 8;
            if (k < 4) { // a short run: one digit at a time costs less
                for (const int fin = i + k; i < fin; ++i)
                    mantisa = mantisa * 10 + (Unidad(p[i]) - u'0');
                return;
            }
            quint64 v = (t & (Unos * 0x0F)) << (8 * (8 - k)); // the k digits last, zeros before
            v = (v * 2561) >> 8 & 0x00FF00FF00FF00FFULL;
            v = (v * 6553601) >> 16 & 0x0000FFFF0000FFFFULL;
            v = (v * 42949672960001ULL) >> 32;
            mantisa = mantisa * Potencias[k] + v;
            i += k;
            if (k < 8)
                return;
        }
    }
    while (i < n && EsCifra(p[i]))
        mantisa = mantisa * 10 + (Unidad(p[i++]) - u'0');
}

// The run of number characters from index i (0-based) on; i is left after it. True, with the
// number, when the run is the usual number, [+|-]digits[.digits][e[+|-]digits] with at most 19
// digits and an exponent of up to 4 digits that needs no rounding; any other run is left to the
// general conversion.
template <typename U>
[[gnu::always_inline]] inline bool NumeroEnSuLugar(const U *p, int n, int &i, Decimal &numero)
{
    bool negativo = false;
    if (i < n && (p[i] == U('-') || p[i] == U('+')))
        negativo = p[i++] == U('-');
    quint64 mantisa = 0;
    const int primera = i;
    Cifras(p, n, i, mantisa);
    int cifras = i - primera;
    int decimales = 0;
    if (i < n && p[i] == U('.')) {
        const int punto = ++i;
        Cifras(p, n, i, mantisa);
        decimales = i - punto;
        cifras += decimales;
    }
    bool sencillo = cifras > 0 && cifras <= 19; // 19 digits always fit in 64 bits
    int escala = decimales;
    if (sencillo && i < n && (p[i] == U('e') || p[i] == U('E'))) {
        // An exponent of up to 4 digits moves the scale; a result that fits as it is needs no rounding.
        int j = i + 1;
        bool expNegativo = false;
        if (j < n && (p[j] == U('-') || p[j] == U('+')))
            expNegativo = p[j++] == U('-');
        const int desde = j;
        int exponente = 0;
        while (j < n && j - desde < 5 && EsCifra(p[j]))
            exponente = exponente * 10 + (Unidad(p[j++]) - u'0');
        sencillo = j > desde && j - desde <= 4;
        escala = expNegativo ? decimales + exponente : decimales - exponente;
        for (; sencillo && escala < 0; ++escala) // whole numbers: multiplied while they fit
            sencillo = !__builtin_mul_overflow(mantisa, quint64(10), &mantisa);
        sencillo = sencillo && escala <= Decimal::EscalaMaxima;
        i = j;
    }
    // The rest of the run, if any, is read as the general conversion reads it.
    while (i < n && EsDeNumero(Unidad(p[i]))) {
        sencillo = false;
        ++i;
    }
    if (sencillo)
        numero = Decimal::DesdeEntero(mantisa, escala, negativo);
    return sencillo;
}

template <typename U> void Saltar(const Fuente<U> &t, int &posicion);

// Saltar, without the call when the character at the position ends it at once.
// Plain blanks and line breaks at the start leave its state as it begins, so they are passed
// here; it runs for the rest only when the next character could start something it skips.
constexpr quint64 Blancos_ = (1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 32);

// How many blanks (" ") there are from index i (0-based) on, up to 16 bytes or 8 units looked at
// together; 0 when the text has not that many left.
inline int Espacios(const char *p, int n, int i)
{
#ifdef __SSE2__
    if (i + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned otros = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')))) & 0xFFFFu;
        return otros ? __builtin_ctz(otros) : 16;
    }
#endif
    (void)p, (void)n, (void)i;
    return 0;
}

inline int Espacios(const char16_t *p, int n, int i)
{
#ifdef __SSE2__
    if (i + 8 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned otros = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_set1_epi16(' ')))) & 0xFFFFu;
        return otros ? __builtin_ctz(otros) / 2 : 8;
    }
#endif
    (void)p, (void)n, (void)i;
    return 0;
}

template <typename U> inline void Blancos(const Fuente<U> &t, int &posicion)
{
    if (posicion < 1)
        return;
    while (posicion <= t.n) {
        const char16_t u = Unidad(t.p[posicion - 1]);
        if (u >= 64 || !((PosiblesBlancos >> u) & 1))
            return;
        if (!((Blancos_ >> u) & 1)) {
            Saltar(t, posicion);
            return;
        }
        // A run of blanks (indentation) is passed at once.
        const int espacios = u == u' ' ? Espacios(t.p, t.n, posicion - 1) : 0;
        posicion += espacios ? espacios : 1;
    }
}

// The first position (1-based) from posicion on holding a or b, or past the end: a vector of
// units compared at a time where the processor can.
inline int BuscaUnoDeDos(const char16_t *p, int n, int posicion, char16_t a, char16_t b)
{
    int i = posicion - 1;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)));
        if (m)
            return i + __builtin_ctz(unsigned(m)) / 2 + 1;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b)
            return i + 1;
    return n + 1;
}

inline int BuscaUnoDeDos(const char *p, int n, int posicion, char16_t a, char16_t b)
{
    int i = posicion - 1;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(char(a));
    const __m128i vb = _mm_set1_epi8(char(b));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (m)
            return i + __builtin_ctz(unsigned(m)) + 1;
    }
#endif
    for (; i < n; ++i)
        if (Unidad(p[i]) == a || Unidad(p[i]) == b)
            return i + 1;
    return n + 1;
}

// Where the string whose escape starts at the position (a backslash) ends: its closing quote,
// each backslash taking the next unit with it, or past the end of the text.
template <typename U> inline int FinDeCadena(const U *p, int n, int posicion, char16_t comilla)
{
    while (posicion <= n) {
        if (Unidad(p[posicion - 1]) == comilla)
            return posicion;
        posicion += 2; // the backslash and the unit it takes
        if (posicion > n)
            break;
        posicion = BuscaUnoDeDos(p, n, posicion, comilla, u'\\');
    }
    return n + 1;
}

// UTF-8 bytes [a, b) decoded into out, which has room for b - a + 1 characters; the end of what
// was written. Well-formed sequences are decoded here; from the first that is not, Qt decodes the
// rest, so that such bytes read as they read in the whole text decoded by Qt.
char16_t *Decodifica(const char *a, const char *b, char16_t *out)
{
    const auto u = [](const char *p) { return static_cast<unsigned char>(*p); };
    const auto sigue = [&](const char *p) { return (u(p) & 0xC0) == 0x80; };
    while (a < b) {
        // The ASCII bytes from a on, up to the first other one: 16 or 8 widened at a time (all of
        // them written, as there is room for them; only the ASCII ones are kept).
#ifdef __SSE2__
        const __m128i cero = _mm_setzero_si128();
        if (b - a >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(x, cero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(x, cero));
            const unsigned otros = unsigned(_mm_movemask_epi8(x));
            const int k = otros ? __builtin_ctz(otros) : 16;
            a += k;
            out += k;
            if (k == 16)
                continue;
        } else if (b - a >= 8) {
            const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(x, cero));
            const unsigned otros = unsigned(_mm_movemask_epi8(x)) & 0xFFu;
            const int k = otros ? __builtin_ctz(otros) : 8;
            a += k;
            out += k;
            if (k == 8)
                continue;
        } else
#endif
        {
            while (a < b && u(a) < 0x80)
                *out++ = char16_t(u(a++));
            if (a == b)
                break;
        }
        const unsigned c = u(a);
        if (c >= 0xC2 && c <= 0xDF && b - a >= 2 && sigue(a + 1)) {
            *out++ = char16_t((c & 0x1F) << 6 | (u(a + 1) & 0x3F));
            a += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF && b - a >= 3 && sigue(a + 1) && sigue(a + 2)) {
            const unsigned v = (c & 0x0F) << 12 | (u(a + 1) & 0x3F) << 6 | (u(a + 2) & 0x3F);
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                *out++ = char16_t(v);
                a += 3;
                continue;
            }
        }
        if (c >= 0xF0 && c <= 0xF4 && b - a >= 4 && sigue(a + 1) && sigue(a + 2) && sigue(a + 3)) {
            const unsigned v = (c & 0x07) << 18 | (u(a + 1) & 0x3F) << 12 | (u(a + 2) & 0x3F) << 6 | (u(a + 3) & 0x3F);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                *out++ = char16_t(0xD800 + ((v - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((v - 0x10000) & 0x3FF));
                a += 4;
                continue;
            }
        }
        QStringDecoder decodificador(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        return reinterpret_cast<char16_t *>(
            decodificador.appendToBuffer(reinterpret_cast<QChar *>(out), QByteArrayView(a, b - a)));
    }
    return out;
}

// UTF-8 bytes as text, a byte order mark among them a character (Qt's plain decoding drops one that
// comes first): only the document's own first one is not part of the text.
QString DeUtf8(const char *p, qsizetype n)
{
    QStringDecoder decodificador(QStringConverter::Utf8,
                                 QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decodificador.decode(QByteArrayView(p, n));
}

// The text of the units [desde, desde + largo) (0-based, clipped to the text).
QString Texto(const Fuente16 &t, int desde, int largo)
{
    largo = std::min(largo, t.n - desde);
    return largo > 0 ? QString(reinterpret_cast<const QChar *>(t.p + desde), largo) : QString();
}

QString Texto(const Fuente8 &t, int desde, int largo)
{
    largo = std::min(largo, t.n - desde);
    if (largo <= 0)
        return QString();
    // A byte order mark is a character here: only the document's first one is not part of the text.
    QStringDecoder decodificador(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                             | QStringConverter::Flag::ConvertInitialBom);
    return decodificador.decode(QByteArrayView(t.p + desde, largo));
}

// The characters of the text from the position (1-based, in units) on, at most `cuantos`.
template <typename U> QString Siguientes(const Fuente<U> &t, int posicion, int cuantos)
{
    if (!DentroDelTexto(t, posicion))
        return QString();
    // A character takes at most four bytes.
    return Texto(t, posicion - 1, sizeof(U) == 1 ? 4 * cuantos : cuantos).left(cuantos);
}

// Excerpt of the rest of the text shown in a fault line: bounded, whatever the text's length.
constexpr int LargoDelResto = 40;

template <typename U> QString Resto(const Fuente<U> &t, int posicion)
{
    return Siguientes(t, posicion, LargoDelResto);
}

template <typename U> QString Siguientes20(const Fuente<U> &t, int posicion)
{
    return Siguientes(t, posicion, 20);
}

QString Ultimos20(const Fuente16 &t)
{
    return Texto(t, std::max(0, t.n - 20), 20);
}

QString Ultimos20(const Fuente8 &t)
{
    int desde = std::max(0, t.n - 80);
    // From the start of a character.
    for (int k = 0; k < 3 && desde > 0 && (static_cast<unsigned char>(t.p[desde]) & 0xC0) == 0x80; ++k)
        --desde;
    return Texto(t, desde, t.n - desde).right(20);
}

// The position shown in a fault line: in characters of the text, as a QString counts them.
int Posicion(const Fuente16 &, int posicion)
{
    return posicion;
}


int Posicion(const Fuente8 &t, int posicion)
{
    if (tTextoContado != t.p || posicion - 1 < tBytesContados) {
        tTextoContado = t.p;
        tBytesContados = tCaracteresContados = 0;
    }
    const int hasta = std::clamp(posicion - 1, 0, t.n);
    tCaracteresContados += int(DeUtf8(t.p + tBytesContados, hasta - tBytesContados).size());
    tBytesContados = hasta;
    return tCaracteresContados + 1 + (posicion - 1 - hasta);
}

template <typename U> QString EnPosicion(const Fuente<U> &t, int posicion)
{
    return QString::number(Posicion(t, posicion));
}

// True when the units from the position are the ASCII word.
template <typename U> bool EsPalabra(const Fuente<U> &t, int posicion, const char *palabra, int largo)
{
    if (!DentroDelTexto(t, posicion) || posicion - 1 + largo > t.n)
        return false;
    for (int k = 0; k < largo; ++k)
        if (Unidad(t.p[posicion - 1 + k]) != char16_t(palabra[k]))
            return false;
    return true;
}

void Anota(const QString &linea)
{
    tErrores += linea;
    tErrores += CRLF;
}

// Counts one open container for as long as it is being read.
class Nivel {
public:
    Nivel() { ++tProfundidad; }
    ~Nivel() { --tProfundidad; }
    Nivel(const Nivel &) = delete;
    Nivel &operator=(const Nivel &) = delete;
};

template <typename U> Variante Objeto(const Fuente<U> &t, int &posicion);
template <typename U> Variante Arreglo(const Fuente<U> &t, int &posicion);
QString Cadena(const Fuente16 &t, int &posicion);
Variante CadenaComoValor(const Fuente16 &t, int &posicion);
Variante CadenaComoValor(const Fuente8 &t, int &posicion);
template <typename U> Variante Numero(const Fuente<U> &t, int &posicion);
template <typename U> bool Booleano(const Fuente<U> &t, int &posicion);
template <typename U> Variante Nulo(const Fuente<U> &t, int &posicion);
template <typename U> QString Clave(const Fuente<U> &t, int &posicion);

// True (after recording the fault) when the value at the position is a container that would
// pass the depth limit. The reading then ends: every open container closes with what it holds.
template <typename U> bool PasaElLimite(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    const char16_t c = CaracterEn(t, posicion);
    if (c != u'{' && c != u'[')
        return false;
    Anota(QStringLiteral("Nesting level exceeded at position ") + EnPosicion(t, posicion));
    tCortado = true;
    posicion = t.n + 1;
    return true;
}

// A value, inline in the containers' loops.
template <typename U> inline Variante Valor(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    const char16_t c = CaracterEn(t, posicion);
    if (c == u'{')
        return Objeto(t, posicion);
    if (c == u'[')
        return Arreglo(t, posicion);
    if (c == u'"' || c == u'\'')
        return CadenaComoValor(t, posicion);
    if (c == u't' || c == u'f')
        return Variante(Booleano(t, posicion));
    if (c == u'n')
        return Nulo(t, posicion);
    return Numero(t, posicion);
}

template <typename U> inline bool DemasiadoProfundo(const Fuente<U> &t, int &posicion)
{
    return tProfundidad >= ProfundidadMaxima && PasaElLimite(t, posicion);
}

// The code unit of the (up to) four units from the position, all hexadecimal digits;
// anything else, or nothing left, is a type mismatch.
template <typename U> char16_t CaracterHexadecimal(const Fuente<U> &t, int posicion)
{
    const int fin = DentroDelTexto(t, posicion) ? std::min(posicion + 4, t.n + 1) : posicion;
    if (fin == posicion)
        LanzaError(errTiposNoCoinciden);
    unsigned valor = 0;
    for (int i = posicion; i < fin; ++i) {
        const char16_t c = Unidad(t.p[i - 1]);
        unsigned cifra;
        if (c >= u'0' && c <= u'9')
            cifra = c - u'0';
        else if (c >= u'a' && c <= u'f')
            cifra = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            cifra = c - u'A' + 10;
        else
            LanzaError(errTiposNoCoinciden);
        valor = valor * 16 + cifra;
    }
    return char16_t(valor);
}

template <typename U> Variante Lee(const Fuente<U> &t)
{
    tErrores.clear();
    Lectura lectura(t);
    tProfundidad = 0;
    tCortado = false;
    MarcaIlegible(t, 0);
    int posicion = 1;
    try {
        Blancos(t, posicion);
        const char16_t c = CaracterEn(t, posicion);
        if (c == u'{')
            return Objeto(t, posicion);
        if (c == u'[')
            return Arreglo(t, posicion);
    } catch (const plataforma::ErrorVB &) {
        // The readers below record their own faults; nothing else is expected here.
        return Variante::Nothing();
    }
    tErrores = QStringLiteral("Invalid JSON");
    return Variante::Nothing();
}

// The members of the objects being read, innermost last: an object takes its own at its end, so
// that its dictionary is sized once. An object that passes the size a dictionary searches in
// order moves them into its dictionary at once and goes on there, where keys are indexed.
thread_local std::vector<QString> tClavesLeidas;
thread_local std::vector<Variante> tValoresLeidos;

// The outermost container starts a new reading, also when a container reader is called directly.
template <typename U> void EmpiezaLectura(const Fuente<U> &t)
{
    if (tProfundidad != 0)
        return;
    tCortado = false;
    MarcaIlegible(t, 0);
    tElementos.clear();
    tClavesLeidas.clear();
    tValoresLeidos.clear();
}

template <typename U> bool ArregloDeNumeros(const Fuente<U> &t, int &posicion, Pila &elementos, Variante &arreglo);

class Miembros {
public:
    Miembros() : m_claves(tClavesLeidas), m_valores(tValoresLeidos), m_base(m_claves.size()) {}
    ~Miembros() { Suelta(); }
    Miembros(const Miembros &) = delete;
    Miembros &operator=(const Miembros &) = delete;

    // Like Diccionario::Add: a key already present raises 457 and adds nothing (the key is then
    // left as it was; else it is taken).
    void Agrega(QString &clave, Variante &&valor)
    {
        if (m_grande) {
            m_grande->Add(clave, std::move(valor));
            return;
        }
        for (size_t i = m_base; i < m_claves.size(); ++i)
            if (m_claves[i] == clave)
                LanzaError(errClaveDuplicada);
        m_claves.push_back(std::move(clave));
        m_valores.push_back(std::move(valor));
        if (m_claves.size() - m_base > size_t(Diccionario::HastaSinIndice)) {
            m_grande = Crea();
            Suelta();
        }
    }

    Variante Toma()
    {
        if (m_grande)
            return Variante(m_grande);
        Variante d(Crea());
        Suelta();
        return d;
    }

private:
    std::shared_ptr<Diccionario> Crea()
    {
        return Diccionario::CreaConMiembros(m_claves.data() + m_base, m_valores.data() + m_base,
                                            int(m_claves.size() - m_base));
    }
    void Suelta()
    {
        m_claves.resize(m_base);
        m_valores.resize(m_base);
    }

    std::vector<QString> &m_claves;
    std::vector<Variante> &m_valores;
    const size_t m_base;
    std::shared_ptr<Diccionario> m_grande;
};

// The members of an object from its "{" on; see ParsearObjeto for the faults.
template <typename U> void LeeMiembros(const Fuente<U> &t, int &posicion, Miembros &miembros)
{
    Nivel nivel;
    ++posicion;
    for (;;) {
        Blancos(t, posicion);
        char16_t c = CaracterEn(t, posicion);
        if (c == u'}') {
            ++posicion;
            return;
        }
        if (c == u',') {
            ++posicion;
            Blancos(t, posicion);
            c = CaracterEn(t, posicion);
            // A comma must be followed by a member: "{a:1,,b:2}" and "{a:1,}" are faults.
            if (c == u',' || c == u'}') {
                Anota(QStringLiteral("Invalid Key at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
                      + Siguientes20(t, posicion));
                return;
            }
        } else if (!DentroDelTexto(t, posicion)) {
            Anota(QStringLiteral("Missing '}': ") + Ultimos20(t));
            return;
        }
        if (EsIlegible(t, posicion))
            return;
        QString clave;
        int inicio = 0;
        try {
            clave = Clave(t, posicion);
            Blancos(t, posicion);
            inicio = posicion;
            if (DemasiadoProfundo(t, posicion))
                return;
            Variante valor;
            if (CaracterEn(t, posicion) != u'[' || !ArregloDeNumeros(t, posicion, tElementos, valor))
                valor = Valor(t, posicion);
            if (tCortado) {
                miembros.Agrega(clave, std::move(valor));
                return;
            }
            // A value that consumed nothing has recorded its fault; reading on would never end.
            if (posicion == inicio && DentroDelTexto(t, posicion)) {
                MarcaIlegible(t, posicion);
                return;
            }
            miembros.Agrega(clave, std::move(valor));
        } catch (const plataforma::ErrorVB &e) {
            if (!tCortado) {
                Anota(e.Description + QStringLiteral(": ") + clave);
                if (posicion == inicio)
                    MarcaIlegible(t, posicion);
            }
            return;
        }
    }
}

template <typename U> Variante Objeto(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    if (CaracterEn(t, posicion) != u'{') {
        Anota(QStringLiteral("Invalid Object at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
              + Resto(t, posicion));
        return Variante(std::allocate_shared<Diccionario>(AsignadorDeBloques<Diccionario>()));
    }
    if (DemasiadoProfundo(t, posicion)) // direct callers only; the loops check first
        return Variante(std::allocate_shared<Diccionario>(AsignadorDeBloques<Diccionario>()));
    EmpiezaLectura(t);
    Miembros miembros;
    LeeMiembros(t, posicion, miembros);
    return miembros.Toma();
}

// An array of usual numbers only, "[1.5,-2]" with nothing between them but commas, read at once
// from its "[" (at the position) into a collection: the general reading would read the same. False,
// with nothing read, for any other array.
template <typename U> bool ArregloDeNumeros(const Fuente<U> &t, int &posicion, Pila &elementos, Variante &arreglo)
{
    if (tProfundidad >= ProfundidadMaxima)
        return false;
    const U *p = t.p;
    const int n = t.n;
    const size_t base = elementos.size();
    int i = posicion; // 0-based, after the "["
    for (;;) {
        if (i >= n || !(EsCifra(p[i]) || p[i] == U('-')))
            break;
        Decimal numero;
        if (!NumeroEnSuLugar(p, n, i, numero) || i >= n)
            break;
        elementos.emplace_back(numero);
        if (p[i] == U(',')) {
            ++i;
            continue;
        }
        if (p[i] != U(']'))
            break;
        arreglo = Variante(Coleccion::CreaConItems(elementos.data() + base, elementos.data() + elementos.size()));
        elementos.Olvida(base);
        posicion = i + 2;
        return true;
    }
    elementos.Olvida(base); // numbers need no destructor
    return false;
}

// The elements of an array from its "[" on, left at the end of the stack of elements; see
// ParsearArreglo for the faults.
template <typename U> void LeeElementos(const Fuente<U> &t, int &posicion, Pila &elementos)
{
    Nivel nivel;
    ++posicion;
    for (;;) {
        Blancos(t, posicion);
        const char16_t c = CaracterEn(t, posicion);
        if (c == u']') {
            ++posicion;
            return;
        }
        if (c == u',') {
            ++posicion;
            Blancos(t, posicion);
        } else if (!DentroDelTexto(t, posicion)) {
            Anota(QStringLiteral("Missing ']': ") + Ultimos20(t));
            return;
        }
        if (EsIlegible(t, posicion))
            return;
        // The usual number is read straight into its place among the elements.
        const char16_t u = CaracterEn(t, posicion);
        if (unsigned(u) - u'0' <= 9u || u == u'-') {
            int i = posicion - 1;
            Decimal numero;
            if (NumeroEnSuLugar(t.p, t.n, i, numero) && i < t.n) {
                posicion = i + 1;
                elementos.emplace_back(numero);
                continue;
            }
        } else if (u == u'[') {
            Variante arreglo;
            if (ArregloDeNumeros(t, posicion, elementos, arreglo)) {
                elementos.push_back(std::move(arreglo));
                continue;
            }
        }
        const int inicio = posicion;
        try {
            if (DemasiadoProfundo(t, posicion))
                return;
            Variante valor = Valor(t, posicion);
            if (tCortado) {
                elementos.push_back(std::move(valor));
                return;
            }
            // A value that consumed nothing has recorded its fault; reading on would never end.
            if (posicion == inicio && DentroDelTexto(t, posicion)) {
                MarcaIlegible(t, posicion);
                return;
            }
            elementos.push_back(std::move(valor));
        } catch (const plataforma::ErrorVB &e) {
            if (!tCortado) {
                Anota(e.Description + QStringLiteral(": ") + Siguientes20(t, posicion));
                if (posicion == inicio)
                    MarcaIlegible(t, posicion);
            }
            return;
        }
    }
}

template <typename U> Variante Arreglo(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    if (CaracterEn(t, posicion) != u'[') {
        Anota(QStringLiteral("Invalid Array at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
              + Siguientes20(t, posicion));
        return Variante(std::make_shared<Coleccion>());
    }
    if (DemasiadoProfundo(t, posicion)) // direct callers only; the loops check first
        return Variante(std::make_shared<Coleccion>());
    Pila &elementos = tElementos;
    EmpiezaLectura(t);
    // Nested arrays stack their elements above these and take them away when they end, so the
    // collection is made once, of its final size.
    const size_t base = elementos.size();
    LeeElementos(t, posicion, elementos);
    Variante resultado(Coleccion::CreaConItems(elementos.data() + base, elementos.data() + elementos.size()));
    elementos.Olvida(base);
    return resultado;
}

// Where a string read is written: over the units of the text, escapes write their character.
// From UTF-16 a string with escapes is written into room for the whole rest of the string
// (escapes and decoding only shorten it).
struct Escritura16 {
    const Fuente16 &t;
    QString cadena;
    char16_t *escribe = nullptr;

    void Abre(int tramo, int fin)
    {
        if (escribe)
            return;
        cadena.resize(fin - tramo);
        PidePaginasGrandes(cadena.data(), sizeof(char16_t) * size_t(fin - tramo));
        escribe = reinterpret_cast<char16_t *>(cadena.data());
    }
    void Copia(int tramo, int fin)
    {
        if (fin > tramo) {
            std::memcpy(escribe, t.p + tramo - 1, sizeof(char16_t) * size_t(fin - tramo));
            escribe += fin - tramo;
        }
    }
    QString Termina(int tramo, int fin)
    {
        if (!escribe) {
            // Copied out of the text, so that the tree does not hold it: into the reading's blocks
            // of strings, or on its own when a string is read outside a reading.
            if (fin <= tramo)
                return QString();
            if (!tLeyendo)
                return QString(reinterpret_cast<const QChar *>(t.p + tramo - 1), fin - tramo);
            if (fin - tramo > CaracteresEnBloque) {
                QString propia = Propia(fin - tramo);
                std::memcpy(static_cast<void *>(propia.data()), t.p + tramo - 1, sizeof(char16_t) * size_t(fin - tramo));
                return propia;
            }
            char16_t *desde = tAlmacen.Pide(fin - tramo);
            std::memcpy(desde, t.p + tramo - 1, sizeof(char16_t) * size_t(fin - tramo));
            return tAlmacen.Cierra(desde, desde + (fin - tramo));
        }
        Copia(tramo, fin);
        cadena.truncate(escribe - reinterpret_cast<const char16_t *>(cadena.constData()));
        return cadena.isEmpty() ? QString() : cadena;
    }
};

// A string without escapes from bytes: [tramo, fin) (1-based) decoded into the reading's blocks of
// strings (see Almacen), or, when longer, into a text of its own.
QString SinEscapes(const Fuente8 &t, int tramo, int fin)
{
    if (fin <= tramo)
        return QString();
    const qsizetype maximo = fin - tramo + 1;
    if (maximo > CaracteresEnBloque) {
        QString propia = Propia(maximo);
        char16_t *desde = reinterpret_cast<char16_t *>(propia.data());
        const qsizetype largo = Decodifica(t.p + tramo - 1, t.p + fin - 1, desde) - desde;
        return CierraPropia(std::move(propia), largo);
    }
    char16_t *desde = tAlmacen.Pide(maximo);
    return tAlmacen.Cierra(desde, Decodifica(t.p + tramo - 1, t.p + fin - 1, desde));
}

// A string with escapes from bytes, written as SinEscapes writes one; its text of its own, when
// it takes one, is held here until the string is closed.
struct Escritura8 {
    explicit Escritura8(const Fuente8 &fuente) : t(fuente) {}

    const Fuente8 &t;
    char16_t *desde = nullptr;
    char16_t *escribe = nullptr;
    QString propia;

    void Abre(int tramo, int fin)
    {
        if (escribe)
            return;
        const qsizetype maximo = fin - tramo + 1;
        if (maximo > CaracteresEnBloque) {
            propia = Propia(maximo);
            desde = escribe = reinterpret_cast<char16_t *>(propia.data());
        } else {
            desde = escribe = tAlmacen.Pide(maximo);
        }
    }
    void Copia(int tramo, int fin)
    {
        if (fin > tramo)
            escribe = Decodifica(t.p + tramo - 1, t.p + fin - 1, escribe);
    }
    QString Termina(int tramo, int fin)
    {
        if (!escribe)
            return SinEscapes(t, tramo, fin);
        Copia(tramo, fin);
        if (!propia.isNull())
            return CierraPropia(std::move(propia), escribe - desde);
        return tAlmacen.Cierra(desde, escribe);
    }
};

// hallada: where the string's first quote or backslash was already found, or 0.
template <typename U, typename E> QString LeeCadena(const Fuente<U> &t, int &posicion, E &&w, int hallada = 0)
{
    Blancos(t, posicion);
    const char16_t comilla = CaracterEn(t, posicion);
    const U *p = t.p;
    const int n = t.n;
    ++posicion;
    int tramo = posicion; // first unit not yet collected
    for (;;) {
        if (hallada)
            posicion = std::exchange(hallada, 0);
        else if (posicion >= 1 && posicion <= n)
            posicion = BuscaUnoDeDos(p, n, posicion, comilla, u'\\');
        if (!DentroDelTexto(t, posicion))
            return w.Termina(tramo, posicion); // no closing quote: what was read
        if (Unidad(p[posicion - 1]) == comilla) {
            ++posicion;
            return w.Termina(tramo, posicion - 1);
        }
        // A backslash.
        if (!w.escribe)
            w.Abre(tramo, FinDeCadena(p, n, posicion, comilla));
        w.Copia(tramo, posicion);
        ++posicion;
        const char16_t e = CaracterEn(t, posicion);
        switch (e) {
        case '"': case '\\': case '/': case '\'':
            *w.escribe++ = e;
            ++posicion;
            break;
        case 'b': *w.escribe++ = 8; ++posicion; break;
        case 'f': *w.escribe++ = 12; ++posicion; break;
        case 'n': *w.escribe++ = 10; ++posicion; break;
        case 'r': *w.escribe++ = 13; ++posicion; break;
        case 't': *w.escribe++ = 9; ++posicion; break;
        case 'u':
            ++posicion;
            *w.escribe++ = CaracterHexadecimal(t, posicion);
            posicion += 4;
            break;
        default:
            // The backslash is dropped; the next pass takes e as an ordinary character.
            break;
        }
        tramo = posicion;
    }
}

QString Cadena(const Fuente16 &t, int &posicion)
{
    return LeeCadena(t, posicion, Escritura16{t, {}, nullptr});
}

Variante CadenaComoValor(const Fuente16 &t, int &posicion)
{
    return Variante(Cadena(t, posicion));
}

// A string value read from bytes whose first this many bytes hold neither its closing quote nor a
// backslash is kept as its bytes and decoded when asked for (see Variante::DeUtf8): the reading
// writes one copy of its bytes, half the memory of its decoded text or less.
constexpr int BytesSinDecodificar = 1 << 20;

// Such a string, its bytes copied a piece at a time as they are scanned, while the piece is in the
// processor's cache, into a block that can hold the rest of the text: its bytes are read once.
// The position is left after it; Empty, and the position unchanged, when a backslash comes after
// all (the general reading then reads the string).
Variante LargaSinEscapes(const Fuente8 &t, int &posicion, char16_t comilla)
{
    const int desde = posicion + 1; // its first byte
    return Variante::DeUtf8(qsizetype(t.n) - desde + 1, [&](char *destino) -> qsizetype {
        constexpr int Trozo = 64 * 1024;
        for (int leido = desde;;) {
            const int hasta = int(std::min<qint64>(t.n, qint64(leido) + Trozo - 1)); // the piece's last byte
            const int fin = BuscaUnoDeDos(t.p, hasta, leido, comilla, u'\\');
            std::memcpy(destino + (leido - desde), t.p + leido - 1, size_t(std::min(fin, hasta + 1) - leido));
            if (fin <= hasta) {
                if (Unidad(t.p[fin - 1]) != comilla)
                    return -1;
                posicion = fin + 1;
                return fin - desde;
            }
            if (hasta == t.n) { // no closing quote: what was read
                posicion = t.n + 1;
                return t.n - desde + 1;
            }
            leido = hasta + 1;
        }
    });
}

// From its opening quote, at the position.
Variante CadenaComoValor(const Fuente8 &t, int &posicion)
{
    const char16_t comilla = CaracterEn(t, posicion);
    const int desde = posicion + 1;
    // Its first megabyte at most: the usual string ends there, with no escape.
    const int hasta = int(std::min<qint64>(t.n, qint64(desde) - 1 + BytesSinDecodificar));
    const int fin = BuscaUnoDeDos(t.p, hasta, desde, comilla, u'\\');
    if (fin <= hasta && Unidad(t.p[fin - 1]) == comilla) {
        posicion = fin + 1;
        return Variante(SinEscapes(t, desde, fin));
    }
    if (fin > hasta && hasta == t.n) { // no closing quote: what was read
        posicion = t.n + 1;
        return Variante(SinEscapes(t, desde, posicion));
    }
    if (fin <= hasta) // a backslash
        return Variante(LeeCadena(t, posicion, Escritura8{t}, fin));
    Variante larga = LargaSinEscapes(t, posicion, comilla);
    if (larga.EsCadena())
        return larga;
    return Variante(LeeCadena(t, posicion, Escritura8{t}));
}

QString DeUnidades(const Fuente16 &t, int desde, int largo)
{
    return QString(reinterpret_cast<const QChar *>(t.p + desde), largo);
}

QString DeUnidades(const Fuente8 &t, int desde, int largo)
{
    return QString::fromLatin1(t.p + desde, largo);
}

template <typename U> Variante Numero(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    const int inicio = posicion;
    if (posicion < 1)
        return Variante();
    int i = posicion - 1;
    Decimal numero;
    const bool sencillo = NumeroEnSuLugar(t.p, t.n, i, numero);
    posicion = i + 1;
    if (!DentroDelTexto(t, posicion))
        return Variante();
    if (sencillo)
        return Variante(numero);
    // The run holds only number characters, all ASCII.
    return Variante(Decimal::DesdeTexto(DeUnidades(t, inicio - 1, posicion - inicio)));
}

template <typename U> bool Booleano(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    if (EsPalabra(t, posicion, "true", 4)) {
        posicion += 4;
        return true;
    }
    if (EsPalabra(t, posicion, "false", 5)) {
        posicion += 5;
        return false;
    }
    Anota(QStringLiteral("Invalid Boolean at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
          + Resto(t, posicion));
    return false;
}

template <typename U> Variante Nulo(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    if (EsPalabra(t, posicion, "null", 4)) {
        posicion += 4;
        return Variante::Null();
    }
    Anota(QStringLiteral("Invalid null value at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
          + Resto(t, posicion));
    return Variante();
}

// The hueco of a key and whether it already holds that key.
Hueco &HuecoDe(const char16_t *p, int n)
{
    // The length and three units tell a program's keys apart well enough: another key in the
    // same slot only costs building that key's text again.
    const quint32 h = (quint32(n) * 0x9E3779B1u) ^ (quint32(p[0]) * 0x85EBCA77u) ^ (quint32(p[n / 2]) * 0xC2B2AE3Du)
        ^ (quint32(p[n - 1]) * 0x27D4EB2Fu);
    return tClaves[(h >> 16) % HuecosDeClaves];
}

Hueco &HuecoDe(const char *p, int n)
{
    const auto u = [](char c) { return quint32(static_cast<unsigned char>(c)); };
    const quint32 h = (quint32(n) * 0x9E3779B1u) ^ (u(p[0]) * 0x85EBCA77u) ^ (u(p[n / 2]) * 0xC2B2AE3Du)
        ^ (u(p[n - 1]) * 0x27D4EB2Fu);
    return tClaves[(h >> 16) % HuecosDeClaves];
}

bool Guarda(Hueco &hueco, const char16_t *p, int n)
{
    QString &clave = hueco.clave;
    if (clave.size() == n && std::memcmp(clave.constData(), p, sizeof(char16_t) * size_t(n)) == 0)
        return false;
    hueco.reserva.Devuelve();   // while the old key still holds its block
    clave = QString(reinterpret_cast<const QChar *>(p), n);
    return true;
}

bool Guarda(Hueco &hueco, const char *p, int n)
{
    if (!hueco.clave.isNull() && hueco.bytes.size() == size_t(n) && std::memcmp(hueco.bytes.data(), p, size_t(n)) == 0)
        return false;
    hueco.reserva.Devuelve();   // while the old key still holds its block
    hueco.bytes.assign(p, size_t(n));
    hueco.clave = DeUtf8(p, n);
    return true;
}

template <typename U> QString ClaveCompartida(const U *p, int n)
{
    if (n > ClaveCompartidaMaxima) {
        if constexpr (sizeof(U) == 1)
            return DeUtf8(p, n);
        else
            return QString(reinterpret_cast<const QChar *>(p), n);
    }
    Hueco &hueco = HuecoDe(p, n);
    if (Guarda(hueco, p, n)) {
        if (tLeyendo && !hueco.clave.isEmpty())
            hueco.reserva.Toma(hueco.clave.data_ptr().d_ptr(), tPosibles);
    }
    QString &clave = hueco.clave;
    QStringPrivate &datos = clave.data_ptr();
    if (!hueco.reserva.Da(datos.d_ptr()))
        return clave;
    return QString(QStringPrivate(datos.d_ptr(), datos.data(), datos.size));
}

// The usual key: quoted, nothing inside that the general reading would drop or toggle, and a ":"
// after it. Then the key is one slice of the text; otherwise false and the position unchanged.
template <typename U> bool ClaveSencilla(const Fuente<U> &t, int &posicion, QString &clave)
{
    const char16_t comilla = CaracterEn(t, posicion);
    if (comilla != u'"' && comilla != u'\'')
        return false;
    const int n = t.n;
    const U *p = t.p;
    int fin = posicion + 1; // 1-based, first unit after the opening quote
    const auto termina = [](char16_t u) {
        return u == '"' || u == '\'' || u == '\r' || u == '\n' || u == '\t' || u == ' ';
    };
    for (; fin <= n; ++fin)
        if (termina(Unidad(p[fin - 1])))
            break;
    if (fin > n || Unidad(p[fin - 1]) != comilla)
        return false;
    int despues = fin + 1;
    Blancos(t, despues);
    if (CaracterEn(t, despues) != u':')
        return false;
    if (fin > posicion + 1)
        clave = ClaveCompartida(p + posicion, fin - posicion - 1);
    posicion = despues + 1;
    return true;
}

// The key's characters gathered from the units kept, run by run (a run ends where a unit is
// dropped or a quote toggles), so that bytes decode as the whole text would.
struct Recogida {
    QString clave;
    int desde = 0; // 1-based first unit of the current run, or 0
    void Une(int posicion)
    {
        if (!desde)
            desde = posicion;
    }
    template <typename U> void Cierra(const Fuente<U> &t, int posicion)
    {
        if (desde)
            clave += Texto(t, desde - 1, posicion - desde);
        desde = 0;
    }
};

template <typename U> QString Clave(const Fuente<U> &t, int &posicion)
{
    Blancos(t, posicion);
    QString sencilla;
    if (ClaveSencilla(t, posicion, sencilla))
        return sencilla;
    bool dobles = false;
    bool simples = false;
    Recogida r;
    while (DentroDelTexto(t, posicion)) {
        const char16_t c = Unidad(t.p[posicion - 1]);
        if (c == u'"' || c == u'\'') {
            r.Cierra(t, posicion);
            bool &dentro = c == u'"' ? dobles : simples;
            dentro = !dentro;
            ++posicion;
            if (dentro)
                continue;
            Blancos(t, posicion);
            if (CaracterEn(t, posicion) != u':') {
                Anota(QStringLiteral("Invalid Key at position ") + EnPosicion(t, posicion) + QStringLiteral(" : ")
                      + r.clave);
                return r.clave;
            }
            continue;
        }
        if (c == u':' && !dobles && !simples) {
            r.Cierra(t, posicion);
            ++posicion;
            return r.clave;
        }
        if (c != u'\r' && c != u'\n' && c != u'\t' && c != u' ')
            r.Une(posicion);
        else
            r.Cierra(t, posicion);
        ++posicion;
    }
    r.Cierra(t, posicion);
    return r.clave;
}

template <typename U> void Saltar(const Fuente<U> &t, int &posicion)
{
    bool previo = false;  // the previous significant character was "/" or "*"
    bool bloque = false;  // inside a block comment
    bool comentario = false;
    while (DentroDelTexto(t, posicion)) {
        const char16_t c = Unidad(t.p[posicion - 1]);
        if (c == u'\r' || c == u'\n') {
            if (!bloque) {
                previo = false;
                comentario = false;
            }
        } else if (c == u'\t' || c == u' ' || c == u'(' || c == u')') {
            // white space
        } else if (c == u'/') {
            if (bloque && previo) {
                bloque = comentario = previo = false;
            } else if (bloque) {
                // inside a block comment
            } else if (previo) {
                comentario = true;
                previo = false;
            } else {
                previo = true;
                comentario = bloque = false;
            }
        } else if (c == u'*') {
            if (previo) {
                comentario = bloque = true;
                previo = false;
            } else {
                previo = true;
            }
        } else if (!comentario) {
            return;
        }
        ++posicion;
    }
}

} // namespace

Variante Parsear(const QString &texto)
{
    return Lee(DeCadena(texto));
}

Variante Parsear(QByteArrayView utf8)
{
    if (utf8.size() >= std::numeric_limits<int>::max()) {
        tErrores = QStringLiteral("Invalid JSON");
        return Variante::Nothing();
    }
    // A byte order mark at the start is not part of the text, as Qt decodes it.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    return Lee(Fuente8{utf8.data(), int(utf8.size())});
}

QString ObtenerErrores()
{
    return tErrores;
}

Variante ParsearObjeto(const QString &texto, int &posicion)
{
    return Objeto(DeCadena(texto), posicion);
}

Variante ParsearArreglo(const QString &texto, int &posicion)
{
    return Arreglo(DeCadena(texto), posicion);
}

Variante ParsearValor(const QString &texto, int &posicion)
{
    return Valor(DeCadena(texto), posicion);
}

QString ParsearCadena(const QString &texto, int &posicion)
{
    return Cadena(DeCadena(texto), posicion);
}

Variante ParsearNumero(const QString &texto, int &posicion)
{
    return Numero(DeCadena(texto), posicion);
}

bool ParsearBooleano(const QString &texto, int &posicion)
{
    return Booleano(DeCadena(texto), posicion);
}

Variante ParsearNulo(const QString &texto, int &posicion)
{
    return Nulo(DeCadena(texto), posicion);
}

QString ParsearClave(const QString &texto, int &posicion)
{
    return Clave(DeCadena(texto), posicion);
}

void SaltarBlancos(const QString &texto, int &posicion)
{
    Saltar(DeCadena(texto), posicion);
}

} // namespace JSON
