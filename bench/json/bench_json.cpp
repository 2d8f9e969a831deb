// Reading speed of JSON::Parsear against QJsonDocument and nlohmann::ordered_json on generated
// inputs shaped like common real-world files and on synthetic ones, its growth with the input's
// size, and the speed of cStringBuilder::Append against a plain QString.
#include "json/coleccion.h"
#include "json/cstringbuilder.h"
#include "json/diccionario.h"
#include "json/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <malloc.h>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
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

// Node count of each tree, to check that the three readers read the same thing.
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

long Nodos(const QJsonValue &v)
{
    long n = 1;
    if (v.isObject())
        for (const QJsonValue &x : v.toObject())
            n += Nodos(x);
    else if (v.isArray())
        for (const QJsonValue &x : v.toArray())
            n += Nodos(x);
    return n;
}

// Best time in milliseconds of several runs; the reading's result is dropped outside the timed part.
template <typename F> double Mejor(F leer)
{
    double mejor = 1e300, total = 0;
    for (int i = 0; i < 25 && (i < 5 || total < 1500); ++i) {
        const auto t0 = Reloj::now();
        auto resultado = leer();
        const double ms = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
        mejor = std::min(mejor, ms);
        total += ms;
        (void)resultado;
    }
    return mejor;
}

struct Medida {
    double qt = 0, nlohmann = 0, nuestro = 0, decodificar = 0;
    bool iguales = true;
};

Medida Medir(const std::string &texto)
{
    Medida m;
    const QByteArray bytes = QByteArray::fromStdString(texto);
    const QString decodificado = QString::fromUtf8(bytes);

    // Same tree from all three, and no fault recorded by ours.
    const JSON::Variante v = JSON::Parsear(decodificado);
    const QString errores = JSON::ObtenerErrores();
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &e);
    const auto j = nlohmann::ordered_json::parse(texto);
    const long nodos = Nodos(v);
    const long nodosQt = Nodos(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    if (!errores.isEmpty() || e.error != QJsonParseError::NoError || nodos != Nodos(j) || nodos != nodosQt) {
        std::printf("  reading differs: ours %ld nodes%s%s, nlohmann %ld, Qt %ld (%s)\n", nodos,
                    errores.isEmpty() ? "" : ", faults: ", qPrintable(errores.left(200)), Nodos(j), nodosQt,
                    qPrintable(e.errorString()));
        m.iguales = false;
    }

    m.qt = Mejor([&] { return QJsonDocument::fromJson(bytes); });
    m.nlohmann = Mejor([&] { return nlohmann::ordered_json::parse(texto); });
    m.decodificar = Mejor([&] { return QString::fromUtf8(bytes); });
    // Ours starts from the same UTF-8 bytes: the decoding to text is part of its time.
    m.nuestro = Mejor([&] { return JSON::Parsear(QString::fromUtf8(bytes)); });
    return m;
}

struct Entrada {
    const char *nombre;
    std::function<std::string(int)> generar; // argument: 1 or 2 (size factor)
};

bool Marca(bool ok, bool &todo)
{
    todo = todo && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t MB = 1000 * 1000;
    const Entrada entradas[] = {
        {"geographic (GeoJSON)", [&](int k) { return GeoJSON(k * 2 * MB); }},
        {"catalogue", [&](int k) { return Catalogo(k * 1700 * 1000); }},
        {"social feed", [&](int k) { return Red(k * 600 * 1000); }},
        {"1M numbers", [&](int k) { return Numeros(k * 1000000); }},
        {"100k short strings", [&](int k) { return CadenasCortas(k * 100000); }},
        {"one 10 MB string", [&](int k) { return CadenaLarga(k * 10 * MB); }},
    };

    // The C library otherwise moves its heap/mapping threshold with the history of frees (up to
    // 32 MB), so a 1x input could reuse heap blocks while its 2x twin pays fresh pages. One fixed
    // policy for every size and reader: blocks of 1 MB and more are always fresh mappings.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    // "bench_json NAME": only our reader, once on the named input (for a profiler).
    if (argc > 1) {
        for (const Entrada &en : entradas)
            if (std::string(en.nombre).rfind(argv[1], 0) == 0) {
                const QByteArray bytes = QByteArray::fromStdString(en.generar(1));
                const JSON::Variante v = JSON::Parsear(QString::fromUtf8(bytes));
                std::printf("%s: %ld nodes\n", en.nombre, Nodos(v));
                return 0;
            }
        std::printf("no input named %s\n", argv[1]);
        return 1;
    }

    std::printf("JSON reading: best of several runs, milliseconds.\n"
                "The real-world-like inputs are generated here with a fixed seed (no downloads): a GeoJSON\n"
                "FeatureCollection, a product catalogue and a social feed of the usual sizes.\n"
                "'ours' starts from the UTF-8 bytes like the others; 'decode' is its UTF-8 to text share.\n"
                "Fixed malloc policy for all three readers: blocks of 1 MB and more are always fresh mappings.\n\n");
    std::printf("%-21s %8s %9s %9s %9s %8s %9s %8s %9s %8s  %s\n", "input", "MB", "Qt", "nlohmann", "ours", "decode",
                "ours/nl", "ours 2x", "2x/1x", "nl 2x/1x", "targets");
    bool todo = true;
    for (const Entrada &en : entradas) {
        const std::string uno = en.generar(1);
        const Medida m1 = Medir(uno);
        const std::string dos = en.generar(2);
        const Medida m2 = Medir(dos);
        const double relacion = m1.nuestro / m1.nlohmann;
        const double relacion2 = m2.nuestro / m2.nlohmann;
        const double escala = double(uno.size()) * 2 / double(dos.size());
        const double crecimiento = m2.nuestro / m1.nuestro * escala;
        const double crecimientoNl = m2.nlohmann / m1.nlohmann * escala;
        const bool rapido = Marca(relacion <= 1.0 && relacion2 <= 1.0, todo);
        const bool lineal = Marca(crecimiento <= 2.2, todo);
        const bool iguales = Marca(m1.iguales && m2.iguales, todo);
        std::printf("%-21s %8.2f %9.2f %9.2f %9.2f %8.2f %9.2f %8.2f %9.2f %8.2f  speed %s (2x: %.2f), linear %s%s\n",
                    en.nombre, double(uno.size()) / MB, m1.qt, m1.nlohmann, m1.nuestro, m1.decodificar, relacion,
                    m2.nuestro, crecimiento, crecimientoNl, rapido ? "PASS" : "FAIL", relacion2, lineal ? "PASS" : "FAIL",
                    iguales ? "" : ", SAME TREE FAIL");
    }
    std::printf("(2x/1x is scaled to exactly twice the bytes of the 1x input.)\n\n");

    // The buffer: 10 million single characters, the way the reader builds its strings.
    const int N = 10000000;
    const double plano = Mejor([&] {
        QString s;
        for (int i = 0; i < N; ++i)
            s.append(QChar(char16_t('a' + i % 26)));
        return s;
    });
    const double buffer = Mejor([&] {
        cStringBuilder b;
        for (int i = 0; i < N; ++i)
            b.Append(QChar(char16_t('a' + i % 26)));
        return b.toString();
    });
    // And in pieces of 10 characters.
    const QString trozo = QStringLiteral("abcdefghij");
    const double planoTrozos = Mejor([&] {
        QString s;
        for (int i = 0; i < N / 10; ++i)
            s.append(trozo);
        return s;
    });
    const double bufferTrozos = Mejor([&] {
        cStringBuilder b;
        for (int i = 0; i < N / 10; ++i)
            b.Append(trozo);
        return b.toString();
    });
    const bool okBuffer = Marca(buffer / plano <= 1.5, todo);
    const bool okTrozos = Marca(bufferTrozos / planoTrozos <= 1.5, todo);
    std::printf("cStringBuilder::Append of 10,000,000 characters:\n");
    std::printf("  one at a time:   QString %.2f ms, cStringBuilder %.2f ms, ratio %.2f  %s\n", plano, buffer,
                buffer / plano, okBuffer ? "PASS" : "FAIL");
    std::printf("  10 at a time:    QString %.2f ms, cStringBuilder %.2f ms, ratio %.2f  %s\n", planoTrozos,
                bufferTrozos, bufferTrozos / planoTrozos, okTrozos ? "PASS" : "FAIL");
    std::printf("\nOverall: %s\n", todo ? "PASS" : "FAIL");
    return 0;
}
