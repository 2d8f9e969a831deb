// Reading speed and peak memory of JSON::Parsear against RapidJSON (copying and in situ), simdjson and
// nlohmann::ordered_json on generated inputs shaped like common real-world files, on synthetic
// ones and on a 50 MB mixed file; its growth with the input's size; and the speed of
// cStringBuilder::Append against a plain QString. Ours is timed and counted from the same UTF-8
// bytes the others read, the decoding of its strings included, except that a string of 1 MiB or
// more is kept as its bytes and decoded when first asked for, outside the timed part. BENCH_CORTO=1 in the environment: one run
// of each input at its smallest size, no growth and no mixed file, for CI (verdicts not enforced).
#include "json/coleccion.h"
#include "json/cstringbuilder.h"
#include "json/diccionario.h"
#include "json/json.h"
#include "tests/soporte/arbolesjson.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#ifdef LD_CON_SIMDJSON
#include <simdjson.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

// Fixed-seed generator (xorshift64*), so every run reads the same inputs.
class Azar {
public:
    explicit Azar(std::uint64_t semilla) : m_estado(semilla) {}
    std::uint64_t Siguiente()
    {
        m_estado ^= m_estado >> 12;
        m_estado ^= m_estado << 25;
        m_estado ^= m_estado >> 27;
        return m_estado * 0x2545F4914F6CDD1DULL;
    }
    // 0 .. n-1
    int Hasta(int n) { return int(Siguiente() % std::uint64_t(n)); }
    template <typename T, std::size_t N> const T &De(const T (&lista)[N]) { return lista[Hasta(int(N))]; }

private:
    std::uint64_t m_estado;
};

void Decimales(std::string &s, long long entero, int fraccion, int cifras)
{
    char b[64];
    std::snprintf(b, sizeof b, "%lld.%0*d", entero, cifras, fraccion);
    s += b;
}

const char *const Palabras[] = {"norte", "sur", "río", "montaña", "añejo", "café", "corazón", "árbol", "pingüino",
                                "camión", "lámpara", "über", "façade", "naïve", "Zürich", "Ærø", "Łódź", "smörgåsbord",
                                "data", "value", "ligero", "oscuro", "rojo", "azul", "verde", "dorado"};

std::string Frase(Azar &a, int palabras)
{
    std::string s;
    for (int i = 0; i < palabras; ++i) {
        if (i)
            s += ' ';
        s += a.De(Palabras);
    }
    return s;
}

// A FeatureCollection of polygons with many coordinate pairs and accented names.
std::string GeoJSON(std::size_t bytes)
{
    Azar a(0x6E0);
    const char *const lugares[] = {"Región de Murcia", "Ñuñoa", "São Paulo", "Córdoba", "Bogotá", "Málaga",
                                   "Peñalolén", "Besançon", "Düsseldorf", "Kraków", "Ciudad de México", "Cádiz"};
    std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (int f = 0; s.size() < bytes; ++f) {
        if (f)
            s += ",\n";
        s += "{\"type\":\"Feature\",\"id\":" + std::to_string(f) + ",\"properties\":{\"name\":\"";
        s += a.De(lugares);
        s += ' ' + std::to_string(f) + "\",\"iso\":\"ES-" + std::to_string(a.Hasta(100)) + "\",\"population\":"
            + std::to_string(a.Hasta(5000000)) + ",\"area_km2\":";
        Decimales(s, a.Hasta(90000), a.Hasta(100), 2);
        s += ",\"capital\":" + std::string(a.Hasta(2) ? "true" : "false") + ",\"note\":null},";
        s += "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
        const int puntos = 40 + a.Hasta(200);
        const long long lon0 = -10 + a.Hasta(20), lat0 = 35 + a.Hasta(10);
        for (int p = 0; p < puntos; ++p) {
            s += p ? ",[" : "[";
            Decimales(s, lon0, a.Hasta(1000000), 6);
            s += ',';
            Decimales(s, lat0, a.Hasta(1000000), 6);
            s += ']';
        }
        s += "]]}}";
    }
    s += "]}";
    return s;
}

// A product catalogue: nested objects, prices, tag arrays, descriptions with escapes and \u sequences.
std::string Catalogo(std::size_t bytes)
{
    Azar a(0xCA7);
    const char *const etiquetas[] = {"oferta", "nuevo", "eco", "importado", "limited", "bestseller", "outlet"};
    const char *const escapes[] = {"\\n", "\\t", "\\\"", "\\\\", "\\/", "\\u00e9", "\\u00f1", "\\u20ac", "\\u00bf"};
    std::string s = "{\n  \"catalogue\": {\n    \"name\": \"Catálogo general\",\n    \"currency\": \"EUR\",\n"
                    "    \"products\": [\n";
    for (int p = 0; s.size() < bytes; ++p) {
        if (p)
            s += ",\n";
        s += "      {\n        \"id\": " + std::to_string(100000 + p) + ",\n        \"sku\": \"SKU-"
            + std::to_string(a.Siguiente() % 100000000) + "\",\n        \"name\": \"" + Frase(a, 3)
            + "\",\n        \"price\": ";
        Decimales(s, a.Hasta(2000), a.Hasta(100), 2);
        s += ",\n        \"stock\": " + std::to_string(a.Hasta(500)) + ",\n        \"available\": "
            + (a.Hasta(3) ? "true" : "false") + ",\n        \"rating\": ";
        if (a.Hasta(4))
            Decimales(s, 1 + a.Hasta(4), a.Hasta(10), 1);
        else
            s += "null";
        s += ",\n        \"tags\": [";
        for (int t = 0, n = a.Hasta(5); t < n; ++t)
            s += std::string(t ? ", " : "") + '"' + a.De(etiquetas) + '"';
        s += "],\n        \"description\": \"";
        for (int w = 0, n = 10 + a.Hasta(30); w < n; ++w) {
            s += a.De(Palabras);
            s += a.Hasta(5) ? " " : a.De(escapes);
        }
        s += "\",\n        \"dimensions\": {\"width\": ";
        Decimales(s, a.Hasta(200), a.Hasta(10), 1);
        s += ", \"height\": ";
        Decimales(s, a.Hasta(200), a.Hasta(10), 1);
        s += ", \"weight_kg\": ";
        Decimales(s, a.Hasta(50), a.Hasta(1000), 3);
        s += ", \"unit\": \"cm\"},\n        \"variants\": [";
        for (int v = 0, n = a.Hasta(4); v < n; ++v)
            s += std::string(v ? ", " : "") + "{\"color\": \"" + a.De(Palabras) + "\", \"size\": \""
                + "SMLX"[a.Hasta(4)] + "\", \"extra\": " + std::to_string(a.Hasta(20)) + "}";
        s += "]\n      }";
    }
    s += "\n    ]\n  }\n}\n";
    return s;
}

// A social feed: posts with user objects, nested replies, emoji as surrogate pairs (escaped and raw).
std::string Red(std::size_t bytes)
{
    Azar a(0x50C);
    const char *const emoji[] = {"\\ud83d\\ude00", "\\ud83c\\udf89", "\\ud83d\\udc4d", "😀", "🚀", "❤️",
                                 "\\u2764\\ufe0f", "🇪🇸"};
    const char *const nombres[] = {"lucía_m", "jörg", "ana.pérez", "kenji", "zoë", "oğuz", "maría_josé", "ølaf"};
    auto usuario = [&](std::string &s) {
        s += "{\"id\":" + std::to_string(a.Siguiente() % 10000000000ULL) + ",\"screen_name\":\"" + a.De(nombres)
            + "\",\"followers_count\":" + std::to_string(a.Hasta(100000)) + ",\"verified\":"
            + (a.Hasta(10) ? "false" : "true") + ",\"avatar\":\"https:\\/\\/img.example\\/u\\/"
            + std::to_string(a.Hasta(100000)) + ".png\"}";
    };
    auto texto = [&](std::string &s) {
        s += '"';
        for (int w = 0, n = 5 + a.Hasta(20); w < n; ++w) {
            s += a.De(Palabras);
            s += ' ';
            if (!a.Hasta(4)) {
                s += a.De(emoji);
                s += ' ';
            }
        }
        s += '"';
    };
    std::function<void(std::string &, int)> mensaje = [&](std::string &s, int nivel) {
        s += "{\"id\":\"" + std::to_string(a.Siguiente() % 1000000000000ULL) + "\",\"created_at\":\"2023-0"
            + std::to_string(1 + a.Hasta(9)) + "-1" + std::to_string(a.Hasta(10)) + "T12:" + std::to_string(10 + a.Hasta(50))
            + ":00Z\",\"user\":";
        usuario(s);
        s += ",\"text\":";
        texto(s);
        s += ",\"likes\":" + std::to_string(a.Hasta(5000)) + ",\"shares\":" + std::to_string(a.Hasta(300))
            + ",\"hashtags\":[";
        for (int h = 0, n = a.Hasta(3); h < n; ++h)
            s += std::string(h ? "," : "") + "\"#" + a.De(Palabras) + '"';
        s += "],\"replies\":[";
        for (int r = 0, n = nivel < 3 ? a.Hasta(4 - nivel) : 0; r < n; ++r) {
            if (r)
                s += ',';
            mensaje(s, nivel + 1);
        }
        s += "]}";
    };
    std::string s = "{\"meta\":{\"result_count\":0,\"next_token\":\"b26v89c19zqg8o3fpdg\"},\"data\":[";
    for (int p = 0; s.size() < bytes; ++p) {
        if (p)
            s += ',';
        mensaje(s, 0);
    }
    s += "]}";
    return s;
}

std::string Numeros(int cuantos)
{
    Azar a(0x123);
    std::string s = "[";
    for (int i = 0; i < cuantos; ++i) {
        if (i)
            s += ',';
        switch (a.Hasta(4)) {
        case 0: s += std::to_string(a.Hasta(1000000)); break;
        case 1: s += '-' + std::to_string(a.Hasta(100000)); break;
        case 2: Decimales(s, a.Hasta(10000), a.Hasta(10000), 4); break;
        default:
            Decimales(s, a.Hasta(10), a.Hasta(1000), 3);
            s += 'e' + std::to_string(a.Hasta(10));
            break;
        }
    }
    s += ']';
    return s;
}

std::string CadenasCortas(int cuantas)
{
    Azar a(0x5717);
    std::string s = "[";
    for (int i = 0; i < cuantas; ++i) {
        s += i ? ",\"" : "\"";
        for (int k = 0, n = 3 + a.Hasta(10); k < n; ++k)
            s += char('a' + a.Hasta(26));
        s += '"';
    }
    s += ']';
    return s;
}

std::string CadenaLarga(std::size_t caracteres)
{
    Azar a(0x10);
    std::string s = "[\"";
    for (std::size_t i = 0; i < caracteres; ++i)
        s += a.Hasta(7) ? char('a' + a.Hasta(26)) : ' ';
    s += "\"]";
    return s;
}

// Node count of a tree, to check that simdjson and nlohmann read as many values as ours.
long Nodos(const JSON::Variante &v)
{
    long n = 1;
    if (auto d = v.ComoDiccionario())
        for (const JSON::Variante &x : d->Items())
            n += Nodos(x);
    else if (auto c = v.ComoColeccion())
        for (const JSON::Variante &x : *c)
            n += Nodos(x);
    return n;
}

long Nodos(const nlohmann::ordered_json &j)
{
    long n = 1;
    if (j.is_structured())
        for (const auto &x : j)
            n += Nodos(x);
    return n;
}

#ifdef LD_CON_SIMDJSON
long Nodos(simdjson::dom::element e)
{
    long n = 1;
    simdjson::dom::object objeto;
    simdjson::dom::array arreglo;
    if (e.get(objeto) == simdjson::SUCCESS)
        for (auto campo : objeto)
            n += Nodos(campo.value);
    else if (e.get(arreglo) == simdjson::SUCCESS)
        for (auto x : arreglo)
            n += Nodos(x);
    return n;
}
#endif

// Median time in milliseconds of at least 7 runs (more while they take under a second in all,
// up to 31). Each run is timed whole: the reading and the destruction of what it built.
// Fills the processor's caches with other memory: about four times what they hold here.
void VaciaCaches()
{
    static std::vector<quint64> otra(size_t(128) << 17, 1);   // 128 MB
    quint64 suma = 0;
    for (size_t i = 0; i < otra.size(); i += 8)   // one word per 64-byte line
        suma += otra[i]++;
    static volatile quint64 sumidero;
    sumidero = sumidero + suma;
}

// Time of a() over time of b(): the median of at least 21 such ratios, each from a run of a()
// and one of b() right after it, each run starting with cold caches (see VaciaCaches).
template <typename A, typename B> double RazonEnFrio(A a, B b)
{
    std::vector<double> razones;
    double total = 0;
    for (int i = 0; i < 41 && (i < 21 || total < 1500); ++i) {
        double ms[2];
        for (int k = 0; k < 2; ++k) {
            VaciaCaches();   // untimed
            const auto t0 = Reloj::now();
            k ? b() : a();
            ms[k] = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
            total += ms[k];
        }
        razones.push_back(ms[0] / ms[1]);
    }
    std::sort(razones.begin(), razones.end());
    return razones[razones.size() / 2];
}

bool Corto = false;

template <typename F> double Mediana(F leer)
{
    std::vector<double> tiempos;
    double total = 0;
    for (int i = 0; i < (Corto ? 1 : 31) && (Corto || i < 7 || total < 1000); ++i) {
        const auto t0 = Reloj::now();
        leer();
        const double ms = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
        tiempos.push_back(ms);
        total += ms;
    }
    std::sort(tiempos.begin(), tiempos.end());
    return tiempos[tiempos.size() / 2];
}

// The medians of two readers' times, their runs alternating: a slow spell of the machine falls
// on both alike.
template <typename F, typename G> std::pair<double, double> MedianasAlternas(F uno, G otro)
{
    std::vector<double> a, b;
    double total = 0;
    const auto mide = [](auto &leer) {
        const auto t0 = Reloj::now();
        leer();
        return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
    };
    for (int i = 0; i < (Corto ? 1 : 31) && (Corto || i < 7 || total < 2000); ++i) {
        a.push_back(mide(uno));
        b.push_back(mide(otro));
        total += a.back() + b.back();
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

long Kb(const char *campo)
{
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.rfind(campo, 0) == 0)
            return std::atol(linea.c_str() + std::strlen(campo));
    return -1;
}

// Peak growth of the resident memory while leer runs, in MB, measured in a child process: its
// inputs are already resident; free heap memory is given back first so that new blocks count.
template <typename F> double Pico(F leer)
{
    int tubo[2];
    if (pipe(tubo) != 0)
        return -1;
    const pid_t hijo = fork();
    if (hijo == 0) {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long antes = Kb("VmRSS:");
        leer();
        const double mb = double(Kb("VmHWM:") - antes) / 1024.0;
        (void)!write(tubo[1], &mb, sizeof mb);
        _exit(0);
    }
    double mb = -1;
    close(tubo[1]);
    (void)!read(tubo[0], &mb, sizeof mb);
    close(tubo[0]);
    waitpid(hijo, nullptr, 0);
    return mb;
}

// The paths (member or element positions from the root) of the strings of at least this many
// UTF-8 bytes.
void RutasDeCadenasDe(const rapidjson::Value &v, rapidjson::SizeType bytes, std::vector<int> &ruta,
                      std::vector<std::vector<int>> &rutas)
{
    if (v.IsString() && v.GetStringLength() >= bytes)
        rutas.push_back(ruta);
    int i = 0;
    if (v.IsObject())
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m, ++i) {
            ruta.push_back(i);
            RutasDeCadenasDe(m->value, bytes, ruta, rutas);
            ruta.pop_back();
        }
    else if (v.IsArray())
        for (const auto &x : v.GetArray()) {
            ruta.push_back(i++);
            RutasDeCadenasDe(x, bytes, ruta, rutas);
            ruta.pop_back();
        }
}

// One input in the form each reader takes: UTF-8 bytes (RapidJSON, nlohmann), padded bytes
// (simdjson), and the text our reader is given.
struct Entrada {
    std::string bytes;
    QString texto;
#ifdef LD_CON_SIMDJSON
    simdjson::padded_string relleno;
#endif
    // Where its strings of 1 MiB or more are: our reader keeps them as bytes until asked for.
    std::vector<std::vector<int>> cadenasLargas;
    explicit Entrada(std::string b)
        : bytes(std::move(b)), texto(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())))
#ifdef LD_CON_SIMDJSON
        , relleno(bytes)
#endif
    {
        rapidjson::Document d;
        d.Parse(bytes.data(), bytes.size());
        std::vector<int> ruta;
        if (!d.HasParseError())
            RutasDeCadenasDe(d, 1u << 20, ruta, cadenasLargas);
    }
};

// Asks for the string at the path, which decodes it when it was kept as bytes; its length.
qsizetype Decodifica(const JSON::Variante &raiz, const std::vector<int> &ruta)
{
    const JSON::Variante *v = &raiz;
    for (const int i : ruta) {
        if (auto d = v->DiccionarioEn())
            v = &d->ItemEn(i);
        else if (auto c = v->ColeccionEn())
            v = c->begin() + i;
        else
            return -1;
    }
    return v->EsCadena() ? v->ComoCadena().size() : -1;
}

void LeeRapid(const Entrada &e)
{
    rapidjson::Document d;
    d.Parse(e.bytes.data(), e.bytes.size());
}

// RapidJSON in situ: it reads a copy of the bytes, made here inside the timer, and leaves its
// strings in that copy, which lives as long as its tree.
void LeeRapidInsitu(const Entrada &e)
{
    std::string copia = e.bytes;
    rapidjson::Document d;
    d.ParseInsitu(copia.data());
}

void LeeNlohmann(const Entrada &e) { auto j = nlohmann::ordered_json::parse(e.bytes); }

#ifdef LD_CON_SIMDJSON
// One parser for every run, as simdjson is meant to be used (its buffers are reused).
void LeeSimd(const Entrada &e)
{
    static simdjson::dom::parser p;
    simdjson::dom::element raiz;
    const auto error = p.parse(e.relleno).get(raiz);
    (void)error;
}

// With a parser of its own, for its memory: the reused one holds its buffers from earlier runs.
void LeeSimdNuevo(const Entrada &e)
{
    simdjson::dom::parser p;
    simdjson::dom::element raiz;
    const auto error = p.parse(e.relleno).get(raiz);
    (void)error;
}
#endif

void LeeNuestro(const Entrada &e) { JSON::Variante v = JSON::Parsear(e.texto); }

// One plain pass over the text's memory, word by word: no reader can grow less than this does.
void RecorreTexto(const Entrada &e)
{
    const auto *p = reinterpret_cast<const unsigned char *>(e.texto.constData());
    const size_t n = size_t(e.texto.size()) * sizeof(QChar);
    quint64 suma = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        suma ^= w;
    }
    for (; i < n; ++i)
        suma ^= p[i];
    static volatile quint64 sumidero;
    sumidero = sumidero ^ suma;
}

// Ours from the same UTF-8 bytes: the decoding of its strings is part of the work, those it
// keeps as bytes included (each asked for by its path).
void LeeNuestroDesdeBytes(const Entrada &e)
{
    JSON::Variante v = JSON::Parsear(QByteArrayView(e.bytes.data(), qsizetype(e.bytes.size())));
    static volatile qsizetype sumidero;
    for (const std::vector<int> &ruta : e.cadenasLargas)
        sumidero = sumidero + Decodifica(v, ruta);
}

struct Medida {
    double rapid = 0, rapidInsitu = 0, simd = -1, nlohmann = 0, nuestro = 0, nuestroBytes = 0;
    double picoRapid = 0, picoNuestroBytes = 0;   // peak memory over the bytes, MB
    bool iguales = true;
};

// Our number is RapidJSON's: the same whole number, or, for a number RapidJSON keeps as a double,
// our exact value rounded to the nearest double is its (read with full precision).
bool MismoNumero(const JSON::Decimal &n, const rapidjson::Value &r)
{
    const std::string texto = n.ATexto().toStdString();
    if (r.IsUint64())
        return texto == std::to_string(r.GetUint64());
    if (r.IsInt64())
        return texto == std::to_string(r.GetInt64());
    return std::strtod(texto.c_str(), nullptr) == r.GetDouble();
}

QString Texto(const rapidjson::Value &r) { return QString::fromUtf8(r.GetString(), qsizetype(r.GetStringLength())); }

// Our tree holds RapidJSON's values: the same kinds, members in the same order under the same
// keys, the same texts and numbers.
bool MismosValores(const JSON::Variante &v, const rapidjson::Value &r)
{
    switch (r.GetType()) {
    case rapidjson::kNullType:
        return v.EsNulo();
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        return v.tipo() == JSON::Variante::Booleano && v.ComoBooleano() == r.IsTrue();
    case rapidjson::kStringType:
        return v.EsCadena() && v.ComoCadena() == Texto(r);
    case rapidjson::kNumberType:
        return v.tipo() == JSON::Variante::Numero && MismoNumero(v.ComoDecimal(), r);
    case rapidjson::kObjectType: {
        const JSON::Diccionario *d = v.DiccionarioEn();
        if (!d || d->Count() != int(r.MemberCount()))
            return false;
        int i = 0;
        for (auto m = r.MemberBegin(); m != r.MemberEnd(); ++m, ++i)
            if (d->ClaveEn(i) != Texto(m->name) || !MismosValores(d->ItemEn(i), m->value))
                return false;
        return true;
    }
    case rapidjson::kArrayType: {
        const JSON::Coleccion *c = v.ColeccionEn();
        if (!c || c->Count() != int(r.Size()))
            return false;
        for (rapidjson::SizeType i = 0; i < r.Size(); ++i)
            if (!MismosValores(c->Item(int(i) + 1), r[i]))
                return false;
        return true;
    }
    }
    return false;
}

// Every reader read the same document: ours from the text and from the bytes, and RapidJSON
// copying and in situ, value by value; simdjson and nlohmann as many nodes.
bool MismoArbol(const Entrada &e)
{
    const JSON::Variante v = JSON::Parsear(e.texto);
    const QString errores = JSON::ObtenerErrores();
    const JSON::Variante deBytes = JSON::Parsear(QByteArrayView(e.bytes.data(), qsizetype(e.bytes.size())));
    const bool mismosErrores = JSON::ObtenerErrores() == errores;
    const bool deBytesIgual = soporte::MismosArboles(v, deBytes);
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(e.bytes.data(), e.bytes.size());
    const bool rapidIgual = !d.HasParseError() && MismosValores(v, d);
    std::string copia = e.bytes;
    rapidjson::Document insitu;
    insitu.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(copia.data());
    const bool insituIgual = !insitu.HasParseError() && MismosValores(v, insitu);
    const long nodos = Nodos(v);
    const long nodosNl = Nodos(nlohmann::ordered_json::parse(e.bytes));
    long nodosSimd = nodos;
#ifdef LD_CON_SIMDJSON
    simdjson::dom::parser p;
    simdjson::dom::element raiz;
    nodosSimd = p.parse(e.relleno).get(raiz) ? -1 : Nodos(raiz);
#endif
    bool largas = true; // every long string found by its path (ASCII here: as many characters as bytes)
    for (const std::vector<int> &ruta : e.cadenasLargas)
        largas = largas && Decodifica(deBytes, ruta) >= (1 << 20);
    if (errores.isEmpty() && mismosErrores && deBytesIgual && rapidIgual && insituIgual && nodos == nodosNl
        && nodos == nodosSimd && largas)
        return true;
    std::printf("  reading differs:%s%s%s%s%s ours %ld nodes, simdjson %ld, nlohmann %ld%s\n",
                errores.isEmpty() ? "" : " faults: ", qPrintable(errores.left(200)),
                deBytesIgual && mismosErrores ? "" : " ours from the bytes differs;",
                rapidIgual ? "" : " RapidJSON's values differ;", insituIgual ? "" : " RapidJSON's in situ differ;",
                nodos, nodosSimd, nodosNl, largas ? "" : ", a long string not found by its path");
    return false;
}

// RapidJSON's runs and ours from the bytes (the speed target's two sides) alternate; each other
// reader's runs come back to back. Each series starts from a heap whose free memory was given back.
Medida Medir(const Entrada &e)
{
    Medida m;
    m.iguales = MismoArbol(e);
    const auto mide = [](auto leer) {
        malloc_trim(0);
        return Mediana(leer);
    };
    malloc_trim(0);
    std::tie(m.rapid, m.nuestroBytes) = MedianasAlternas([&] { LeeRapid(e); }, [&] { LeeNuestroDesdeBytes(e); });
    m.rapidInsitu = mide([&] { LeeRapidInsitu(e); });
#ifdef LD_CON_SIMDJSON
    m.simd = mide([&] { LeeSimd(e); });
#endif
    m.nlohmann = mide([&] { LeeNlohmann(e); });
    m.nuestro = mide([&] { LeeNuestro(e); });
    m.picoRapid = Pico([&] { LeeRapid(e); });
    m.picoNuestroBytes = Pico([&] { LeeNuestroDesdeBytes(e); });
    return m;
}

struct Generador {
    const char *nombre;
    std::function<std::string(int)> generar; // argument: the size factor
};

bool Marca(bool ok, bool &todo)
{
    todo = todo && ok;
    return ok;
}

// About 50 MB of every kind above in one document.
std::string Mixto()
{
    const std::size_t MB = 1000 * 1000;
    std::string s = "{\"geographic\":";
    s += GeoJSON(14 * MB);
    s += ",\n\"catalogue\":";
    s += Catalogo(12 * MB);
    s += ",\n\"feed\":";
    s += Red(12 * MB);
    s += ",\n\"numbers\":";
    s += Numeros(600000);
    s += ",\n\"strings\":";
    s += CadenasCortas(300000);
    s += ",\n\"text\":";
    s += CadenaLarga(3 * MB);
    s += "}\n";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t MB = 1000 * 1000;
    const Generador generadores[] = {
        {"geographic (GeoJSON)", [&](int k) { return GeoJSON(k * 2 * MB); }},
        {"catalogue", [&](int k) { return Catalogo(k * 1700 * 1000); }},
        {"social feed", [&](int k) { return Red(k * 600 * 1000); }},
        {"1M numbers", [&](int k) { return Numeros(k * 1000000); }},
        {"100k short strings", [&](int k) { return CadenasCortas(k * 100000); }},
        {"one 10 MB string", [&](int k) { return CadenaLarga(k * 10 * MB); }},
        {"50 MB mixed", [&](int k) { return k == 1 ? Mixto() : Mixto() + std::string(" ") ; }},
    };
    const int cuantos = int(sizeof generadores / sizeof generadores[0]);

    // "bench_json NAME [TIMES]": only our reader, from the bytes, on the named input (for a profiler).
    if (argc > 1) {
        for (const Generador &g : generadores)
            if (std::string(g.nombre).rfind(argv[1], 0) == 0) {
                const Entrada e(g.generar(1));
                long nodos = 0;
                double leer = 0, destruir = 0;
                for (int k = 0, veces = argc > 2 ? std::atoi(argv[2]) : 1; k < veces; ++k) {
                    const auto t0 = Reloj::now();
                    auto v = std::make_unique<JSON::Variante>(
                        JSON::Parsear(QByteArrayView(e.bytes.data(), qsizetype(e.bytes.size()))));
                    const auto t1 = Reloj::now();
                    nodos = Nodos(*v);
                    const auto t2 = Reloj::now();
                    v.reset();
                    const auto t3 = Reloj::now();
                    leer += std::chrono::duration<double, std::milli>(t1 - t0).count();
                    destruir += std::chrono::duration<double, std::milli>(t3 - t2).count();
                }
                std::printf("read %.1f ms, destroy %.1f ms in all\n", leer, destruir);
                std::printf("%s: %ld nodes\n", g.nombre, nodos);
                return 0;
            }
        std::printf("no input named %s\n", argv[1]);
        return 1;
    }

    Corto = std::getenv("BENCH_CORTO") && std::atoi(std::getenv("BENCH_CORTO")) != 0;
    std::printf("JSON reading: median of at least 7 runs, milliseconds; each run reads and destroys its tree;\n"
                "RapidJSON's runs and ours+dec alternate.\n"
                "Inputs generated here with a fixed seed: a GeoJSON FeatureCollection, a product catalogue, a\n"
                "social feed, synthetic ones, and a 50 MB document mixing them all. No malloc settings.\n"
                "Every reader starts from the same UTF-8 bytes: 'ours+dec' reads them, decoding its strings\n"
                "(a string of 1 MiB or more, kept as bytes until asked for, is asked for inside the timer);\n"
                "'Rapid' is RapidJSON (SSE4.2 path) reading them and copying its strings into its tree, 'insitu'\n"
                "RapidJSON leaving its strings in a copy of the bytes made inside the timer; simdjson reuses one\n"
                "parser. Speed = RapidJSON's copying time / ours+dec (target >= 0.5). 'insitu', 'ours' alone on\n"
                "the text decoded beforehand, and 'w/o dec' (RapidJSON's copying time over it), for information.\n"
                "Memory: peak growth over the bytes, its decoding included as above, ours+dec / RapidJSON\n"
                "copying (target <= 2). Before timing, ours (from the text and from the bytes) and RapidJSON's\n"
                "trees (both modes) are compared value by value; simdjson's and nlohmann's by their nodes.\n\n");
    std::printf("%-21s %6s %8s %8s %8s %8s %8s %8s %7s %7s %6s %9s  %s\n", "input", "MB", "Rapid", "insitu", "simd",
                "nlohmann", "ours", "ours+dec", "speed", "w/o dec", "memory", "x2 o/r/p", "targets");
    bool todo = true;
    for (int i = 0; i < cuantos; ++i) {
        const Generador &g = generadores[i];
        const bool grande = i == cuantos - 1;
        if (grande && Corto)
            continue;
        const Entrada uno(g.generar(1));
        const Medida m1 = Medir(uno);
        double crecimiento = 0, crecimientoRapid = 0, crecimientoPaso = 0;
        bool lineal = true;
        if (!grande && !Corto) {
            // The growth per doubling over three doublings (the input and eight times it), each run
            // starting with the input out of the processor's caches: a cache step that one doubling
            // may straddle (an input or tree that stays cached from run to run, and twice it that
            // does not) shows as what it is, a step, not as a steeper slope.
            const Entrada ocho(g.generar(8));
            const double escala = double(uno.bytes.size()) * 8 / double(ocho.bytes.size());
            const auto porDoblez = [escala](double razon) { return std::cbrt(razon * escala); };
            crecimiento = porDoblez(RazonEnFrio([&] { LeeNuestroDesdeBytes(ocho); }, [&] { LeeNuestroDesdeBytes(uno); }));
            crecimientoRapid = porDoblez(RazonEnFrio([&] { LeeRapid(ocho); }, [&] { LeeRapid(uno); }));
            crecimientoPaso = porDoblez(RazonEnFrio([&] { RecorreTexto(ocho); }, [&] { RecorreTexto(uno); }));
            // Linear: twice the input takes at most 2.2 times as long. RapidJSON's growth and that of
            // one plain pass over the text's memory are printed beside it, for information.
            lineal = Marca(crecimiento <= 2.2, todo);
        }
        const double velocidad = m1.rapid / m1.nuestroBytes;
        const bool rapido = Marca(velocidad >= 0.5, todo);
        const double memoria = m1.picoNuestroBytes / m1.picoRapid;
        const bool memoriaBien = Marca(memoria <= 2, todo);
        const bool iguales = Marca(m1.iguales, todo);
        char linea[64] = "-";
        if (!grande && !Corto)
            std::snprintf(linea, sizeof linea, "%.2f/%.2f/%.2f", crecimiento, crecimientoRapid, crecimientoPaso);
        std::printf("%-21s %6.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f %6.2f %9s  speed %s, memory %s%s%s\n",
                    g.nombre, double(uno.bytes.size()) / MB, m1.rapid, m1.rapidInsitu, m1.simd, m1.nlohmann, m1.nuestro,
                    m1.nuestroBytes,
                    velocidad, m1.rapid / m1.nuestro, memoria, linea, rapido ? "PASS" : "FAIL", memoriaBien ? "PASS" : "FAIL",
                    grande || Corto ? "" : (lineal ? ", linear PASS" : ", linear FAIL"), iguales ? "" : ", SAME TREE FAIL");
        if (grande) {
            // Peak memory of every reader over the input, each in a child process of its own.
            double pSimd = -1;
#ifdef LD_CON_SIMDJSON
            pSimd = Pico([&] { LeeSimdNuevo(uno); });
#endif
            const double pNl = Pico([&] { LeeNlohmann(uno); });
            const double pNuestro = Pico([&] { LeeNuestro(uno); });
            const double pInsitu = Pico([&] { LeeRapidInsitu(uno); });
            std::printf("\nPeak memory over the input on %.1f MB: RapidJSON %.1f MB (in situ %.1f MB, its copy of the\n"
                        "  bytes included), simdjson %.1f MB, nlohmann %.1f MB,\n"
                        "  ours+dec %.1f MB over the bytes (its strings decoded), ours %.1f MB over the decoded text:\n"
                        "  ours+dec / RapidJSON %.2f (target <= 2) %s; ours alone / RapidJSON %.2f (for information)\n",
                        double(uno.bytes.size()) / MB, m1.picoRapid, pInsitu, pSimd, pNl, m1.picoNuestroBytes, pNuestro,
                        memoria, memoriaBien ? "PASS" : "FAIL", pNuestro / m1.picoRapid);
        }
    }
    std::printf("(x2: ours+dec / RapidJSON / plain pass: growth of the time per doubling of the input, the cube\n"
                " root of the time on eight times the input over that on the input, scaled to exactly eight times\n"
                " the bytes, each run from cold caches; linear when ours+dec <= 2.2. RapidJSON's and one plain\n"
                " pass over the text's memory are for information.)\n\n");
    // The buffer: 10 million single characters, the way the reader builds its strings.
    const int N = Corto ? 1000000 : 10000000;
    const double plano = Mediana([&] {
        QString s;
        for (int i = 0; i < N; ++i)
            s.append(QChar(char16_t('a' + i % 26)));
        return s;
    });
    const double buffer = Mediana([&] {
        cStringBuilder b;
        for (int i = 0; i < N; ++i)
            b.Append(QChar(char16_t('a' + i % 26)));
        return b.toString();
    });
    // And in pieces of 10 characters.
    const QString trozo = QStringLiteral("abcdefghij");
    const double planoTrozos = Mediana([&] {
        QString s;
        for (int i = 0; i < N / 10; ++i)
            s.append(trozo);
        return s;
    });
    const double bufferTrozos = Mediana([&] {
        cStringBuilder b;
        for (int i = 0; i < N / 10; ++i)
            b.Append(trozo);
        return b.toString();
    });
    const bool okBuffer = Marca(buffer / plano <= 1.5, todo);
    const bool okTrozos = Marca(bufferTrozos / planoTrozos <= 1.5, todo);
    std::printf("cStringBuilder::Append of %d characters:\n", N);
    std::printf("  one at a time:   QString %.2f ms, cStringBuilder %.2f ms, ratio %.2f  %s\n", plano, buffer,
                buffer / plano, okBuffer ? "PASS" : "FAIL");
    std::printf("  10 at a time:    QString %.2f ms, cStringBuilder %.2f ms, ratio %.2f  %s\n", planoTrozos,
                bufferTrozos, bufferTrozos / planoTrozos, okTrozos ? "PASS" : "FAIL");
    std::printf("\nOverall: %s%s\n", todo ? "PASS" : "FAIL", Corto ? " (short mode: not enforced)" : "");
    return 0;
}
