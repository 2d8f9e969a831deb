#include "json/coleccion.h"
#include "json/decimal.h"
#include "json/diccionario.h"
#include "json/variante.h"

#include "imprimeqstring.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>

using namespace JSON;

namespace {

long NumeroDeError(const std::function<void()> &accion)
{
    try {
        accion();
    } catch (const plataforma::ErrorVB &e) {
        return e.Number;
    }
    return 0;
}

TEST(JSONDecimal, DesdeTexto)
{
    struct Caso { const char *texto; const char *valor; };
    const Caso casos[] = {
        {"0", "0"}, {"-0", "0"}, {"007", "7"}, {"+7", "7"}, {"-12", "-12"},
        {"1.50", "1.5"}, {".5", "0.5"}, {"5.", "5"}, {"-0.001", "-0.001"},
        {"1e3", "1000"}, {"1E-2", "0.01"}, {"-1.5e1", "-15"}, {"1e+2", "100"}, {"2.5E0", "2.5"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"-79228162514264337593543950335", "-79228162514264337593543950335"},
        {"7922816251426433759354395033.5", "7922816251426433759354395033.5"},
        {"1e28", "10000000000000000000000000000"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        {"0.00000000000000000000000000001", "0"},
        {"0.00000000000000000000000000005", "0.0000000000000000000000000001"},
        {"1.23456789012345678901234567890123", "1.2345678901234567890123456789"},
        {"9.99999999999999999999999999999", "10"},
        {"0e999999", "0"}, {"1e-999999", "0"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Decimal::DesdeTexto(QString::fromUtf8(c.texto)).ATexto(), QString::fromUtf8(c.valor)) << c.texto;
    EXPECT_EQ(Decimal::DesdeTexto(QStringLiteral("1.0")), Decimal::DesdeTexto(QStringLiteral("1")));
    EXPECT_NE(Decimal::DesdeTexto(QStringLiteral("1")), Decimal::DesdeTexto(QStringLiteral("-1")));
}

TEST(JSONDecimal, TextoQueNoEsNumero)
{
    struct Caso { const char *texto; long error; };
    const Caso casos[] = {
        {"", 13}, {"-", 13}, {"+", 13}, {".", 13}, {"1e", 13}, {"1e+", 13}, {"e5", 13}, {"1.2.3", 13},
        {"1-2", 13}, {"+-1", 13}, {"1e2e3", 13}, {"1 ", 13},
        {"79228162514264337593543950336", 6}, {"1e29", 6}, {"1e99999999999", 6},
        {"123456789012345678901234567890.5", 6},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(NumeroDeError([&] { Decimal::DesdeTexto(QString::fromUtf8(c.texto)); }), c.error) << c.texto;
}

TEST(JSONDiccionario, OrdenDeInsercionYClavesExactas)
{
    Diccionario d;
    d.Add(QStringLiteral("b"), Variante(QStringLiteral("1")));
    d.Add(QStringLiteral("a"), Variante(true));
    d.Add(QStringLiteral("A"), Variante::Null());
    EXPECT_EQ(d.Keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("A")}));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.Exists(QStringLiteral("A")));
    EXPECT_FALSE(d.Exists(QStringLiteral("B")));
    EXPECT_EQ(d.ItemEn(1).TypeName(), QStringLiteral("Boolean"));
    EXPECT_EQ(NumeroDeError([&] { d.ItemEn(3); }), 9);
    EXPECT_EQ(NumeroDeError([&] { d.ClaveEn(-1); }), 9);
}

TEST(JSONDiccionario, ClaveDuplicadaEsError)
{
    Diccionario d;
    d.Add(QStringLiteral("k"), Variante(QStringLiteral("primero")));
    EXPECT_EQ(NumeroDeError([&] { d.Add(QStringLiteral("k"), Variante(QStringLiteral("segundo"))); }), 457);
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(d.Item(QStringLiteral("k")).ComoCadena(), QStringLiteral("primero"));
}

TEST(JSONDiccionario, LeerClaveAusenteLaAgregaVacia)
{
    Diccionario d;
    EXPECT_EQ(d.Busca(QStringLiteral("x")), nullptr);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Item(QStringLiteral("x")).EsVacio());
    EXPECT_EQ(d.Count(), 1);
    EXPECT_TRUE(d.Exists(QStringLiteral("x")));
    d.Item(QStringLiteral("x")) = Variante(QStringLiteral("v"));
    EXPECT_EQ(d.Busca(QStringLiteral("x"))->ComoCadena(), QStringLiteral("v"));
    EXPECT_EQ(d.Count(), 1);
}

// Past a few dozen keys the dictionary looks keys up through its index: the same rules hold.
TEST(JSONDiccionario, GrandeConservaOrdenYReglas)
{
    Diccionario d;
    for (int i = 0; i < 40; ++i)
        d.Add(QStringLiteral("k%1").arg(i), Variante(QString::number(i)));
    EXPECT_EQ(d.Count(), 40);
    EXPECT_EQ(d.ClaveEn(39), QStringLiteral("k39"));
    EXPECT_TRUE(d.Exists(QStringLiteral("k35")));
    EXPECT_FALSE(d.Exists(QStringLiteral("K35")));
    EXPECT_EQ(d.Item(QStringLiteral("k33")).ComoCadena(), QStringLiteral("33"));
    EXPECT_EQ(NumeroDeError([&] { d.Add(QStringLiteral("k34"), Variante(QStringLiteral("otra"))); }), 457);
    EXPECT_EQ(NumeroDeError([&] { d.Add(QStringLiteral("k2"), Variante(QStringLiteral("otra"))); }), 457);
    EXPECT_TRUE(d.Item(QStringLiteral("nueva")).EsVacio());
    EXPECT_EQ(d.Count(), 41);
    EXPECT_EQ(d.ClaveEn(40), QStringLiteral("nueva"));
    EXPECT_EQ(d.Busca(QStringLiteral("k0"))->ComoCadena(), QStringLiteral("0"));
}

TEST(JSONColeccion, IndicesDesdeUno)
{
    Coleccion c;
    c.Add(Variante(QStringLiteral("a")));
    c.Add(Variante(Decimal::DesdeTexto(QStringLiteral("2"))));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Item(1).ComoCadena(), QStringLiteral("a"));
    EXPECT_EQ(c.Item(2).ComoDecimal().ATexto(), QStringLiteral("2"));
    EXPECT_EQ(NumeroDeError([&] { c.Item(0); }), 9);
    EXPECT_EQ(NumeroDeError([&] { c.Item(3); }), 9);
    int vistos = 0;
    for (const Variante &v : c)
        vistos += v.EsObjeto() ? 0 : 1;
    EXPECT_EQ(vistos, 2);
}

TEST(JSONVariante, TipoYTexto)
{
    struct Caso { Variante valor; const char *tipo; const char *texto; long error; };
    const Caso casos[] = {
        {Variante(), "Empty", "", 0},
        {Variante::Null(), "Null", "", 94},
        {Variante(true), "Boolean", "True", 0},
        {Variante(false), "Boolean", "False", 0},
        {Variante(QStringLiteral("x")), "String", "x", 0},
        {Variante::DeUtf8("x\xc3\xb1"), "String", "xñ", 0},
        {Variante(Decimal::DesdeTexto(QStringLiteral("-1.25"))), "Decimal", "-1.25", 0},
        {Variante(std::make_shared<Diccionario>()), "Dictionary", "", 13},
        {Variante(std::make_shared<Coleccion>()), "Collection", "", 13},
        {Variante::Nothing(), "Nothing", "", 13},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(c.valor.TypeName(), QString::fromUtf8(c.tipo));
        QString texto;
        EXPECT_EQ(NumeroDeError([&] { texto = c.valor.ATexto(); }), c.error) << c.tipo;
        EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.tipo;
    }
}

// A text made from UTF-8 bytes reads as the reader decodes them, a byte order mark being a
// character; its copies share one decoding, and a writer that gives up leaves no text.
TEST(JSONVariante, TextoDeBytesUtf8)
{
    struct Caso { QByteArray bytes; QString texto; };
    const Caso casos[] = {
        {"", QString()},
        {"caj\xc3\xb3n", QStringLiteral("caj\u00f3n")},
        {"\xef\xbb\xbfx", QStringLiteral("\uFEFFx")},
        {"a\xff" "b\xc3", QStringLiteral("a\uFFFDb\uFFFD")},
        {"\xed\xa0\x80\xf0\x9f\x98\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD\U0001F600")},
    };
    for (const Caso &c : casos) {
        const Variante v = Variante::DeUtf8(c.bytes);
        EXPECT_TRUE(v.EsCadena()) << c.bytes.constData();
        EXPECT_EQ(v.ComoCadena(), c.texto) << c.bytes.constData();
    }

    Variante v = Variante::DeUtf8(QByteArray("compartido"));
    const Variante copia = v;
    const QString primero = copia.ComoCadena();
    v = Variante();
    EXPECT_EQ(copia.ComoCadena().constData(), primero.constData());
    EXPECT_EQ(copia.ComoCadena(), QStringLiteral("compartido"));

    const Variante escrito = Variante::DeUtf8(8, [](char *destino) {
        std::memcpy(destino, "abc", 3);
        return qsizetype(3);
    });
    EXPECT_EQ(escrito.ComoCadena(), QStringLiteral("abc"));
    EXPECT_TRUE(Variante::DeUtf8(8, [](char *) { return qsizetype(-1); }).EsVacio());
}

TEST(JSONVariante, CopiasComparteElObjeto)
{
    auto d = std::make_shared<Diccionario>();
    const Variante a(d);
    const Variante b = a;
    b.ComoDiccionario()->Add(QStringLiteral("k"), Variante());
    EXPECT_EQ(a.ComoDiccionario()->Count(), 1);
}

// A value holds one reference to its object, as the shared pointer it was made from did: copies,
// pointers taken out and assignments count, and the last one to go destroys it.
TEST(JSONVariante, ReferenciasAlObjeto)
{
    auto d = std::make_shared<Diccionario>();
    std::weak_ptr<Diccionario> testigo = d;
    auto c = std::make_shared<Coleccion>();
    std::weak_ptr<Coleccion> testigoC = c;
    {
        Variante a(d);
        EXPECT_EQ(d.use_count(), 2);
        EXPECT_EQ(a.DiccionarioEn(), d.get());
        Variante b = a;
        const auto sacado = b.ComoDiccionario();
        EXPECT_EQ(sacado.get(), d.get());
        EXPECT_EQ(d.use_count(), 4);
        Variante e(std::move(c));
        EXPECT_EQ(testigoC.use_count(), 1);
        b = e;
        EXPECT_EQ(d.use_count(), 3);
        EXPECT_EQ(testigoC.use_count(), 2);
        a = Variante(true);
        EXPECT_EQ(d.use_count(), 2);
        EXPECT_EQ(b.ComoColeccion().get(), e.ColeccionEn());
    }
    EXPECT_TRUE(testigoC.expired());
    EXPECT_EQ(d.use_count(), 1);
    d.reset();
    EXPECT_TRUE(testigo.expired());
    EXPECT_EQ(sizeof(Variante), 16u);
}

// A number keeps its value through a value of the tree, and compares equal to the same number.
TEST(JSONVariante, NumeroEnElValor)
{
    for (const char *t : {"0", "-1.25", "79228162514264337593543950335", "-0.0000000000000000000000000001"}) {
        const Decimal n = Decimal::DesdeTexto(QString::fromLatin1(t));
        const Variante v(n);
        EXPECT_EQ(v.ComoDecimal(), n) << t;
        EXPECT_EQ(v.ComoDecimal().ATexto(), n.ATexto()) << t;
        const Variante copia(v.ComoDecimal());
        EXPECT_EQ(copia.TypeName(), QStringLiteral("Decimal")) << t;
        EXPECT_EQ(copia.ComoDecimal(), n) << t;
    }
}

} // namespace
