#include "json/json.h"
#include "json/bloques.h"
#include "json/errores.h"

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <vector>

namespace JSON {

namespace {

// State of the current reading (one per thread, so readings in different threads do not mix).
thread_local QString tErrores;
thread_local int tProfundidad = 0;
thread_local bool tCortado = false; // the depth limit was passed: every open container ends at once
// Position of the last value that could not be read and was not consumed (0: none). The containers
// around it meet it again and end there without a second report.
thread_local int tIlegible = 0;
thread_local const QChar *tTextoIlegible = nullptr; // the text that position belongs to

void MarcaIlegible(const QString &texto, int posicion)
{
    tIlegible = posicion;
    tTextoIlegible = texto.constData();
}

bool EsIlegible(const QString &texto, int posicion)
{
    return posicion == tIlegible && texto.constData() == tTextoIlegible;
}

// References to a block taken in bulk: a reading shares the same few blocks (its text's, its
// keys') among many values, so it adds a reserve of references to such a block in one atomic step,
// hands them out one by one without one, and takes back what it did not hand out at its end.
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
thread_local Reserva tReservaTexto;

// Recent keys of the current reading: a key met again shares the text already built.
constexpr int HuecosDeClaves = 512;
constexpr int ClaveCompartidaMaxima = 32; // longer keys are built each time
struct Hueco {
    QString clave;
    Reserva reserva;
};
thread_local std::array<Hueco, HuecosDeClaves> tClaves;

// More references than a reading of the text can hand out: a shared string or key takes at
// least two of its characters.
qsizetype ReferenciasPosibles(const QString &texto) { return texto.size() / 2 + 1; }

void OlvidaClaves()
{
    for (Hueco &h : tClaves) {
        h.reserva.Devuelve();
        h.clave = QString();
    }
}

thread_local qsizetype tPosibles = 0; // ReferenciasPosibles of the text being read

// Gives back what a reading reserved, however it ends.
class Lectura {
public:
    explicit Lectura(const QString &texto)
    {
        OlvidaClaves();
        tLeyendo = true;
        tPosibles = ReferenciasPosibles(texto);
        tReservaTexto.Toma(const_cast<QString &>(texto).data_ptr().d_ptr(), tPosibles);
    }
    ~Lectura()
    {
        tReservaTexto.Devuelve();
        OlvidaClaves();
        tLeyendo = false;
    }
    Lectura(const Lectura &) = delete;
    Lectura &operator=(const Lectura &) = delete;
};

const QLatin1String CRLF("\r\n");

// The elements of the arrays being read, innermost last.
thread_local std::vector<Variante> tElementos;

QChar CaracterEn(const QString &texto, int posicion)
{
    return posicion >= 1 && posicion <= texto.size() ? texto.at(posicion - 1) : QChar();
}

bool DentroDelTexto(const QString &texto, int posicion)
{
    return posicion >= 1 && posicion <= texto.size();
}

// Characters on which SaltarBlancos may move on: TAB, LF, CR, blank, "(", ")", "*", "/".
constexpr quint64 PosiblesBlancos = (1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 32) | (1ULL << 40)
    | (1ULL << 41) | (1ULL << 42) | (1ULL << 47);

// The characters a number is collected from: digits, "+", "-", ".", "e", "E".
inline bool EsDeNumero(char16_t u)
{
    return unsigned(u) - u'0' <= 9u || u == u'+' || u == u'-' || u == u'.' || u == u'e' || u == u'E';
}

// The run of number characters from index i (0-based) on; i is left after it. True, with the
// number, when the run is the usual number, [+|-]digits[.digits][e[+|-]digits] with at most 19
// digits and an exponent of up to 4 digits that needs no rounding; any other run is left to the
// general conversion.
[[gnu::always_inline]] inline bool NumeroEnSuLugar(const QChar *p, int n, int &i, Decimal &numero)
{
    bool negativo = false;
    if (i < n && (p[i] == QLatin1Char('-') || p[i] == QLatin1Char('+')))
        negativo = p[i++] == QLatin1Char('-');
    quint64 mantisa = 0;
    const int primera = i;
    while (i < n && unsigned(p[i].unicode()) - u'0' <= 9u)
        mantisa = mantisa * 10 + (p[i++].unicode() - u'0');
    int cifras = i - primera;
    int decimales = 0;
    if (i < n && p[i] == QLatin1Char('.')) {
        const int punto = ++i;
        while (i < n && unsigned(p[i].unicode()) - u'0' <= 9u)
            mantisa = mantisa * 10 + (p[i++].unicode() - u'0');
        decimales = i - punto;
        cifras += decimales;
    }
    bool sencillo = cifras > 0 && cifras <= 19; // 19 digits always fit in 64 bits
    int escala = decimales;
    if (sencillo && i < n && (p[i] == QLatin1Char('e') || p[i] == QLatin1Char('E'))) {
        // An exponent of up to 4 digits moves the scale; a result that fits as it is needs no rounding.
        int j = i + 1;
        bool expNegativo = false;
        if (j < n && (p[j] == QLatin1Char('-') || p[j] == QLatin1Char('+')))
            expNegativo = p[j++] == QLatin1Char('-');
        const int desde = j;
        int exponente = 0;
        while (j < n && j - desde < 5 && unsigned(p[j].unicode()) - u'0' <= 9u)
            exponente = exponente * 10 + (p[j++].unicode() - u'0');
        sencillo = j > desde && j - desde <= 4;
        escala = expNegativo ? decimales + exponente : decimales - exponente;
        for (; sencillo && escala < 0; ++escala) // whole numbers: multiplied while they fit
            sencillo = !__builtin_mul_overflow(mantisa, quint64(10), &mantisa);
        sencillo = sencillo && escala <= Decimal::EscalaMaxima;
        i = j;
    }
    // The rest of the run, if any, is read as the general conversion reads it.
    while (i < n && EsDeNumero(p[i].unicode())) {
        sencillo = false;
        ++i;
    }
    if (sencillo)
        numero = Decimal::DesdeEntero(mantisa, escala, negativo);
    return sencillo;
}

// SaltarBlancos, without the call when the character at the position ends it at once.
// Plain blanks and line breaks at the start leave SaltarBlancos' state as it begins, so they are
// passed here; it runs for the rest only when the next character could start something it skips.
constexpr quint64 Blancos_ = (1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 32);

inline void Blancos(const QString &texto, int &posicion)
{
    if (posicion < 1)
        return;
    const QChar *p = texto.constData();
    const int n = int(texto.size());
    while (posicion <= n) {
        const char16_t u = p[posicion - 1].unicode();
        if (u >= 64 || !((PosiblesBlancos >> u) & 1))
            return;
        if (!((Blancos_ >> u) & 1)) {
            SaltarBlancos(texto, posicion);
            return;
        }
        ++posicion;
    }
}

// The first position (1-based) from posicion on holding a or b, or past the end: eight characters
// compared at a time where the processor can.
inline int BuscaUnoDeDos(const QChar *p, int n, int posicion, char16_t a, char16_t b)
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
        if (p[i].unicode() == a || p[i].unicode() == b)
            return i + 1;
    return n + 1;
}

// Where the string whose escape starts at the position (a backslash) ends: its closing quote,
// each backslash taking the next character with it, or past the end of the text.
inline int FinDeCadena(const QChar *p, int n, int posicion, char16_t comilla)
{
    while (posicion <= n) {
        if (p[posicion - 1].unicode() == comilla)
            return posicion;
        posicion += 2; // the backslash and the character it takes
        if (posicion > n)
            break;
        posicion = BuscaUnoDeDos(p, n, posicion, comilla, u'\\');
    }
    return n + 1;
}

// The text's characters from desde (0-based), sharing the text's block when it has one (no copy).
QString Tramo(const QString &texto, int desde, int largo)
{
    if (largo <= 0)
        return QString();
    QStringPrivate &datos = const_cast<QString &>(texto).data_ptr();
    QArrayData *bloque = datos.d_ptr();
    if (!bloque)
        return QString(texto.constData() + desde, largo);
    if (!tReservaTexto.Da(bloque))
        bloque->ref();
    return QString(QStringPrivate(datos.d_ptr(), datos.data() + desde, largo));
}

// Excerpt of the rest of the text shown in a fault line: bounded, whatever the text's length.
constexpr int LargoDelResto = 40;

QString Resto(const QString &texto, int posicion)
{
    return DentroDelTexto(texto, posicion) ? texto.mid(posicion - 1, LargoDelResto) : QString();
}

QString Siguientes20(const QString &texto, int posicion)
{
    return DentroDelTexto(texto, posicion) ? texto.mid(posicion - 1, 20) : QString();
}

QString Ultimos20(const QString &texto) { return texto.right(20); }

QStringView Trozo(const QString &texto, int posicion, int largo)
{
    return DentroDelTexto(texto, posicion) ? QStringView(texto).mid(posicion - 1, largo) : QStringView();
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

// True (after recording the fault) when the value at the position is a container that would
// pass the depth limit. The reading then ends: every open container closes with what it holds.
bool PasaElLimite(const QString &texto, int &posicion);

// ParsearValor, inline in the containers' loops.
inline Variante Valor(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    const QChar c = CaracterEn(texto, posicion);
    if (c == QLatin1Char('{'))
        return ParsearObjeto(texto, posicion);
    if (c == QLatin1Char('['))
        return ParsearArreglo(texto, posicion);
    if (c == QLatin1Char('"') || c == QLatin1Char('\''))
        return Variante(ParsearCadena(texto, posicion));
    if (c == QLatin1Char('t') || c == QLatin1Char('f'))
        return Variante(ParsearBooleano(texto, posicion));
    if (c == QLatin1Char('n'))
        return ParsearNulo(texto, posicion);
    return ParsearNumero(texto, posicion);
}

inline bool DemasiadoProfundo(const QString &texto, int &posicion)
{
    return tProfundidad >= ProfundidadMaxima && PasaElLimite(texto, posicion);
}

bool PasaElLimite(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    const QChar c = CaracterEn(texto, posicion);
    if (c != QLatin1Char('{') && c != QLatin1Char('['))
        return false;
    Anota(QStringLiteral("Nesting level exceeded at position ") + QString::number(posicion));
    tCortado = true;
    posicion = int(texto.size()) + 1;
    return true;
}

// The code unit of the (up to) four characters from the position, all hexadecimal digits;
// anything else, or nothing left, is a type mismatch.
QChar CaracterHexadecimal(const QString &texto, int posicion)
{
    const int n = int(texto.size());
    const int fin = DentroDelTexto(texto, posicion) ? std::min(posicion + 4, n + 1) : posicion;
    if (fin == posicion)
        LanzaError(errTiposNoCoinciden);
    unsigned valor = 0;
    for (int i = posicion; i < fin; ++i) {
        const char16_t c = texto.at(i - 1).unicode();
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
    return QChar(char16_t(valor));
}

} // namespace

Variante Parsear(const QString &texto)
{
    tErrores.clear();
    Lectura lectura(texto);
    tProfundidad = 0;
    tCortado = false;
    MarcaIlegible(texto, 0);
    int posicion = 1;
    try {
        Blancos(texto, posicion);
        const QChar c = CaracterEn(texto, posicion);
        if (c == QLatin1Char('{'))
            return ParsearObjeto(texto, posicion);
        if (c == QLatin1Char('['))
            return ParsearArreglo(texto, posicion);
    } catch (const plataforma::ErrorVB &) {
        // The readers below record their own faults; nothing else is expected here.
        return Variante::Nothing();
    }
    tErrores = QStringLiteral("Invalid JSON");
    return Variante::Nothing();
}

QString ObtenerErrores()
{
    return tErrores;
}

namespace {

// The members of the objects being read, innermost last: an object takes its own at its end, so
// that its dictionary is sized once. An object that passes the size a dictionary searches in
// order moves them into its dictionary at once and goes on there, where keys are indexed.
thread_local std::vector<QString> tClavesLeidas;
thread_local std::vector<Variante> tValoresLeidos;

// The outermost container starts a new reading, also when a container reader is called directly.
void EmpiezaLectura(const QString &texto)
{
    if (tProfundidad != 0)
        return;
    tCortado = false;
    MarcaIlegible(texto, 0);
    tElementos.clear();
    tClavesLeidas.clear();
    tValoresLeidos.clear();
}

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
void LeeMiembros(const QString &texto, int &posicion, Miembros &miembros)
{
    Nivel nivel;
    ++posicion;
    for (;;) {
        Blancos(texto, posicion);
        QChar c = CaracterEn(texto, posicion);
        if (c == QLatin1Char('}')) {
            ++posicion;
            return;
        }
        if (c == QLatin1Char(',')) {
            ++posicion;
            Blancos(texto, posicion);
            c = CaracterEn(texto, posicion);
            // A comma must be followed by a member: "{a:1,,b:2}" and "{a:1,}" are faults.
            if (c == QLatin1Char(',') || c == QLatin1Char('}')) {
                Anota(QStringLiteral("Invalid Key at position ") + QString::number(posicion) + QStringLiteral(" : ")
                      + Siguientes20(texto, posicion));
                return;
            }
        } else if (!DentroDelTexto(texto, posicion)) {
            Anota(QStringLiteral("Missing '}': ") + Ultimos20(texto));
            return;
        }
        if (EsIlegible(texto, posicion))
            return;
        QString clave;
        int inicio = 0;
        try {
            clave = ParsearClave(texto, posicion);
            Blancos(texto, posicion);
            inicio = posicion;
            if (DemasiadoProfundo(texto, posicion))
                return;
            Variante valor = Valor(texto, posicion);
            if (tCortado) {
                miembros.Agrega(clave, std::move(valor));
                return;
            }
            // A value that consumed nothing has recorded its fault; reading on would never end.
            if (posicion == inicio && DentroDelTexto(texto, posicion)) {
                MarcaIlegible(texto, posicion);
                return;
            }
            miembros.Agrega(clave, std::move(valor));
        } catch (const plataforma::ErrorVB &e) {
            if (!tCortado) {
                Anota(e.Description + QStringLiteral(": ") + clave);
                if (posicion == inicio)
                    MarcaIlegible(texto, posicion);
            }
            return;
        }
    }
}

} // namespace

Variante ParsearObjeto(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    if (CaracterEn(texto, posicion) != QLatin1Char('{')) {
        Anota(QStringLiteral("Invalid Object at position ") + QString::number(posicion) + QStringLiteral(" : ")
              + Resto(texto, posicion));
        return Variante(std::allocate_shared<Diccionario>(AsignadorDeBloques<Diccionario>()));
    }
    if (DemasiadoProfundo(texto, posicion)) // direct callers only; the loops check first
        return Variante(std::allocate_shared<Diccionario>(AsignadorDeBloques<Diccionario>()));
    EmpiezaLectura(texto);
    Miembros miembros;
    LeeMiembros(texto, posicion, miembros);
    return miembros.Toma();
}

namespace {

// The elements of an array from its "[" on, left at the end of the stack of elements; see
// ParsearArreglo for the faults.
void LeeElementos(const QString &texto, int &posicion, std::vector<Variante> &elementos)
{
    Nivel nivel;
    ++posicion;
    for (;;) {
        Blancos(texto, posicion);
        const QChar c = CaracterEn(texto, posicion);
        if (c == QLatin1Char(']')) {
            ++posicion;
            return;
        }
        if (c == QLatin1Char(',')) {
            ++posicion;
            Blancos(texto, posicion);
        } else if (!DentroDelTexto(texto, posicion)) {
            Anota(QStringLiteral("Missing ']': ") + Ultimos20(texto));
            return;
        }
        if (EsIlegible(texto, posicion))
            return;
        // The usual number is read straight into its place among the elements.
        const char16_t u = CaracterEn(texto, posicion).unicode();
        if (unsigned(u) - u'0' <= 9u || u == u'-') {
            int i = posicion - 1;
            Decimal numero;
            if (NumeroEnSuLugar(texto.constData(), int(texto.size()), i, numero) && i < int(texto.size())) {
                posicion = i + 1;
                elementos.emplace_back(numero);
                continue;
            }
        }
        const int inicio = posicion;
        try {
            if (DemasiadoProfundo(texto, posicion))
                return;
            Variante valor = Valor(texto, posicion);
            if (tCortado) {
                elementos.push_back(std::move(valor));
                return;
            }
            // A value that consumed nothing has recorded its fault; reading on would never end.
            if (posicion == inicio && DentroDelTexto(texto, posicion)) {
                MarcaIlegible(texto, posicion);
                return;
            }
            elementos.push_back(std::move(valor));
        } catch (const plataforma::ErrorVB &e) {
            if (!tCortado) {
                Anota(e.Description + QStringLiteral(": ") + Siguientes20(texto, posicion));
                if (posicion == inicio)
                    MarcaIlegible(texto, posicion);
            }
            return;
        }
    }
}

} // namespace

Variante ParsearArreglo(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    if (CaracterEn(texto, posicion) != QLatin1Char('[')) {
        Anota(QStringLiteral("Invalid Array at position ") + QString::number(posicion) + QStringLiteral(" : ")
              + Siguientes20(texto, posicion));
        return Variante(std::make_shared<Coleccion>());
    }
    if (DemasiadoProfundo(texto, posicion)) // direct callers only; the loops check first
        return Variante(std::make_shared<Coleccion>());
    std::vector<Variante> &elementos = tElementos;
    EmpiezaLectura(texto);
    // Nested arrays stack their elements above these and take them away when they end, so the
    // collection is made once, of its final size.
    const size_t base = elementos.size();
    LeeElementos(texto, posicion, elementos);
    Variante resultado(Coleccion::CreaConItems(elementos.data() + base, elementos.data() + elementos.size()));
    elementos.resize(base);
    return resultado;
}

Variante ParsearValor(const QString &texto, int &posicion)
{
    return Valor(texto, posicion);
}

QString ParsearCadena(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    const char16_t comilla = CaracterEn(texto, posicion).unicode();
    const QChar *p = texto.constData();
    const int n = int(texto.size());
    // A string without escapes is one slice of the text. With escapes its characters are written
    // into room for the whole rest of the string (escapes only shorten it), runs copied whole.
    QString cadena;
    QChar *escribe = nullptr;
    ++posicion;
    int tramo = posicion; // first character not yet collected
    const auto copia = [&](int fin) {
        if (fin > tramo) {
            std::memcpy(static_cast<void *>(escribe), p + tramo - 1, sizeof(QChar) * size_t(fin - tramo));
            escribe += fin - tramo;
        }
    };
    const auto termina = [&](int fin) {
        if (!escribe)
            return Tramo(texto, tramo - 1, fin - tramo);
        copia(fin);
        cadena.truncate(escribe - cadena.constData());
        return cadena.isEmpty() ? QString() : cadena;
    };
    for (;;) {
        if (posicion >= 1 && posicion <= n)
            posicion = BuscaUnoDeDos(p, n, posicion, comilla, u'\\');
        if (!DentroDelTexto(texto, posicion))
            return termina(posicion); // no closing quote: what was read
        if (p[posicion - 1].unicode() == comilla) {
            ++posicion;
            return termina(posicion - 1);
        }
        // A backslash.
        if (!escribe) {
            cadena.resize(FinDeCadena(p, n, posicion, comilla) - tramo);
            escribe = cadena.data();
        }
        copia(posicion);
        ++posicion;
        const QChar e = CaracterEn(texto, posicion);
        switch (e.unicode()) {
        case '"': case '\\': case '/': case '\'':
            *escribe++ = e;
            ++posicion;
            break;
        case 'b': *escribe++ = QChar(8); ++posicion; break;
        case 'f': *escribe++ = QChar(12); ++posicion; break;
        case 'n': *escribe++ = QChar(10); ++posicion; break;
        case 'r': *escribe++ = QChar(13); ++posicion; break;
        case 't': *escribe++ = QChar(9); ++posicion; break;
        case 'u':
            ++posicion;
            *escribe++ = CaracterHexadecimal(texto, posicion);
            posicion += 4;
            break;
        default:
            // The backslash is dropped; the next pass takes e as an ordinary character.
            break;
        }
        tramo = posicion;
    }
}

Variante ParsearNumero(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    const int inicio = posicion;
    if (posicion < 1)
        return Variante();
    int i = posicion - 1;
    Decimal numero;
    const bool sencillo = NumeroEnSuLugar(texto.constData(), int(texto.size()), i, numero);
    posicion = i + 1;
    if (!DentroDelTexto(texto, posicion))
        return Variante();
    if (sencillo)
        return Variante(numero);
    return Variante(Decimal::DesdeTexto(QStringView(texto).mid(inicio - 1, posicion - inicio)));
}

bool ParsearBooleano(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    if (Trozo(texto, posicion, 4) == u"true") {
        posicion += 4;
        return true;
    }
    if (Trozo(texto, posicion, 5) == u"false") {
        posicion += 5;
        return false;
    }
    Anota(QStringLiteral("Invalid Boolean at position ") + QString::number(posicion) + QStringLiteral(" : ")
          + Resto(texto, posicion));
    return false;
}

Variante ParsearNulo(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    if (Trozo(texto, posicion, 4) == u"null") {
        posicion += 4;
        return Variante::Null();
    }
    Anota(QStringLiteral("Invalid null value at position ") + QString::number(posicion) + QStringLiteral(" : ")
          + Resto(texto, posicion));
    return Variante();
}

namespace {

QString ClaveCompartida(const QChar *p, int n)
{
    if (n > ClaveCompartidaMaxima)
        return QString(p, n);
    // The length and three characters tell a program's keys apart well enough: another key in
    // the same slot only costs building that key's text again.
    const quint32 h = (quint32(n) * 0x9E3779B1u) ^ (quint32(p[0].unicode()) * 0x85EBCA77u)
        ^ (quint32(p[n / 2].unicode()) * 0xC2B2AE3Du) ^ (quint32(p[n - 1].unicode()) * 0x27D4EB2Fu);
    Hueco &hueco = tClaves[(h >> 16) % HuecosDeClaves];
    QString &clave = hueco.clave;
    if (clave.size() != n || std::memcmp(clave.constData(), p, sizeof(QChar) * size_t(n)) != 0) {
        hueco.reserva.Devuelve();
        clave = QString(p, n);
        if (tLeyendo)
            hueco.reserva.Toma(clave.data_ptr().d_ptr(), tPosibles);
    }
    QStringPrivate &datos = clave.data_ptr();
    if (!hueco.reserva.Da(datos.d_ptr()))
        return clave;
    return QString(QStringPrivate(datos.d_ptr(), datos.data(), datos.size));
}

// The usual key: quoted, nothing inside that the general reading would drop or toggle, and a ":"
// after it. Then the key is one slice of the text; otherwise false and the position unchanged.
bool ClaveSencilla(const QString &texto, int &posicion, QString &clave)
{
    const QChar comilla = CaracterEn(texto, posicion);
    if (comilla != QLatin1Char('"') && comilla != QLatin1Char('\''))
        return false;
    const int n = int(texto.size());
    const QChar *p = texto.constData();
    int fin = posicion + 1; // 1-based, first character after the opening quote
    for (; fin <= n; ++fin) {
        const char16_t u = p[fin - 1].unicode();
        if (u == '"' || u == '\'' || u == '\r' || u == '\n' || u == '\t' || u == ' ')
            break;
    }
    if (fin > n || p[fin - 1] != comilla)
        return false;
    int despues = fin + 1;
    Blancos(texto, despues);
    if (CaracterEn(texto, despues) != QLatin1Char(':'))
        return false;
    if (fin > posicion + 1)
        clave = ClaveCompartida(p + posicion, fin - posicion - 1);
    posicion = despues + 1;
    return true;
}

} // namespace

QString ParsearClave(const QString &texto, int &posicion)
{
    Blancos(texto, posicion);
    QString sencilla;
    if (ClaveSencilla(texto, posicion, sencilla))
        return sencilla;
    bool dobles = false;
    bool simples = false;
    QString clave;
    while (DentroDelTexto(texto, posicion)) {
        const QChar c = texto.at(posicion - 1);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            bool &dentro = c == QLatin1Char('"') ? dobles : simples;
            dentro = !dentro;
            ++posicion;
            if (dentro)
                continue;
            Blancos(texto, posicion);
            if (CaracterEn(texto, posicion) != QLatin1Char(':')) {
                Anota(QStringLiteral("Invalid Key at position ") + QString::number(posicion) + QStringLiteral(" : ")
                      + clave);
                return clave;
            }
            continue;
        }
        ++posicion;
        if (c == QLatin1Char(':')) {
            if (!dobles && !simples)
                return clave;
            clave.append(c);
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t')
                   && c != QLatin1Char(' ')) {
            clave.append(c);
        }
    }
    return clave;
}

void SaltarBlancos(const QString &texto, int &posicion)
{
    bool previo = false;  // the previous significant character was "/" or "*"
    bool bloque = false;  // inside a block comment
    bool comentario = false;
    while (DentroDelTexto(texto, posicion)) {
        const QChar c = texto.at(posicion - 1);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!bloque) {
                previo = false;
                comentario = false;
            }
        } else if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')')) {
            // white space
        } else if (c == QLatin1Char('/')) {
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
        } else if (c == QLatin1Char('*')) {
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

} // namespace JSON
