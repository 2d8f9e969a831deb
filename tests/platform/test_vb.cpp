#include "platform/errorvb.h"
#include "platform/vb.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

using plataforma::ErrorVB;

namespace {

long NumeroDeError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.Number;
    }
    return 0;
}

TEST(Vb, ValLeeElNumeroDelPrincipio)
{
    struct Caso { const char *texto; double esperado; };
    const Caso casos[] = {
        {"", 0}, {"abc", 0}, {"3a", 3}, {" 12.5x", 12.5}, {"-7", -7}, {"+4.25", 4.25},
        {"1 2 3", 123}, {"\t 8\n", 8}, {".5", 0.5}, {"1.2.3", 1.2}, {"1e3", 1000}, {"2D2", 200},
        {"1e", 1}, {"1,5", 1}, {"&H1F", 31}, {"&hff", 255}, {"&HFFFF", -1}, {"&H8000", -32768},
        {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&O17", 15}, {"&17", 15}, {"&H", 0}, {"-", 0},
    };
    for (const Caso &c : casos)
        EXPECT_DOUBLE_EQ(vb::Val(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
}

TEST(Vb, ValIgnoraLaConfiguracionRegional)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(vb::Val(QStringLiteral("12.75")), 12.75);
    QLocale::setDefault(QLocale::c());
}

TEST(Vb, ValDesbordaConNumerosEnormes)
{
    EXPECT_EQ(NumeroDeError([] { vb::Val(QStringLiteral("1e400")); }), 6);
    EXPECT_DOUBLE_EQ(vb::Val(QStringLiteral("1e-400")), 0);
}

TEST(Vb, CIntYCLngRedondeanAlPar)
{
    struct Caso { double valor; long esperado; };
    const Caso casos[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
        {-0.4, 0}, {32767.4, 32767}, {-32768.5, -32768},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(vb::CInt(c.valor), c.esperado) << c.valor;
        EXPECT_EQ(vb::CLng(c.valor), c.esperado) << c.valor;
    }
    EXPECT_EQ(vb::CLng(2147483647.4), 2147483647L);
    EXPECT_EQ(vb::CLng(-2147483648.0), -2147483647L - 1);
}

TEST(Vb, CIntYCLngDesbordanYRechazanTexto)
{
    struct Caso { std::function<void()> f; long error; const char *que; };
    const Caso casos[] = {
        {[] { vb::CInt(32767.5); }, 6, "CInt 32767.5 rounds to 32768"},
        {[] { vb::CInt(-32769.0); }, 6, "CInt -32769"},
        {[] { vb::CLng(2147483647.5); }, 6, "CLng 2147483647.5"},
        {[] { vb::CLng(std::nan("")); }, 6, "CLng NaN"},
        {[] { vb::CInt(QStringLiteral("40000")); }, 6, "CInt text 40000"},
        {[] { vb::CInt(QStringLiteral("abc")); }, 13, "CInt abc"},
        {[] { vb::CInt(QStringLiteral("")); }, 13, "CInt empty"},
        {[] { vb::CInt(QStringLiteral("12abc")); }, 13, "CInt 12abc"},
        {[] { vb::CLng(QStringLiteral("&H")); }, 13, "CLng &H"},
        {[] { vb::CDbl(QStringLiteral("1.2.3")); }, 13, "CDbl 1.2.3"},
        {[] { vb::CDbl(QVariant()); }, 94, "CDbl Null"},
        {[] { vb::CInt(QVariant(QStringLiteral("x"))); }, 13, "CInt variant text"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(NumeroDeError(c.f), c.error) << c.que;
}

TEST(Vb, ConversionesEstrictasAceptanNumerosConBlancos)
{
    EXPECT_EQ(vb::CInt(QStringLiteral("  12 ")), 12);
    EXPECT_EQ(vb::CInt("2.5"), 2);
    EXPECT_EQ(vb::CLng(QStringLiteral("&H10")), 16);
    EXPECT_EQ(vb::CLng(QStringLiteral("-1e3")), -1000);
    EXPECT_DOUBLE_EQ(vb::CDbl(QVariant(true)), -1.0);
    EXPECT_DOUBLE_EQ(vb::CDbl(QVariant(7)), 7.0);
    EXPECT_EQ(vb::CInt(QVariant(QStringLiteral("3.5"))), 4);
}

TEST(Vb, TrimQuitaSoloBlancos)
{
    EXPECT_EQ(vb::Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(vb::Trim(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    EXPECT_EQ(vb::LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(vb::RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
    EXPECT_EQ(vb::Trim(QStringLiteral("   ")), QString());
}

TEST(Vb, LeftRightMidSonSegurosConTextoCorto)
{
    const QString t = QStringLiteral("abcdef");
    struct Caso { QString obtenido; const char *esperado; };
    const Caso casos[] = {
        {vb::Left(t, 2), "ab"}, {vb::Left(t, 99), "abcdef"}, {vb::Left(t, 0), ""},
        {vb::Right(t, 2), "ef"}, {vb::Right(t, 99), "abcdef"},
        {vb::Mid(t, 2, 3), "bcd"}, {vb::Mid(t, 3), "cdef"}, {vb::Mid(t, 6, 5), "f"},
        {vb::Mid(t, 7), ""}, {vb::Mid(t, 99, 2), ""}, {vb::Mid(t, 1, 0), ""}, {vb::Mid(QString(), 1, 3), ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(c.obtenido, QString::fromUtf8(c.esperado));
    EXPECT_EQ(NumeroDeError([&] { vb::Mid(t, 0, 1); }), 5);
    EXPECT_EQ(NumeroDeError([&] { vb::Mid(t, 1, -2); }), 5);
    EXPECT_EQ(NumeroDeError([&] { vb::Left(t, -1); }), 5);
}

TEST(Vb, InStrEsDeBaseUno)
{
    struct Caso { int inicio; const char *texto; const char *buscado; bool comparaTexto; int esperado; };
    const Caso casos[] = {
        {1, "abcabc", "c", false, 3}, {4, "abcabc", "c", false, 6}, {1, "abc", "x", false, 0},
        {1, "abc", "B", false, 0}, {1, "abc", "B", true, 2}, {1, "", "a", false, 0},
        {2, "abc", "", false, 2}, {4, "abc", "", false, 0}, {5, "abc", "a", false, 0},
        {1, "@Usuario=x;@UsuarioLogeado=y", "@usuariologeado", true, 12},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(vb::InStr(c.inicio, QString::fromUtf8(c.texto), QString::fromUtf8(c.buscado), c.comparaTexto),
                  c.esperado)
            << c.texto << " / " << c.buscado;
    EXPECT_EQ(NumeroDeError([] { vb::InStr(0, QStringLiteral("a"), QStringLiteral("a")); }), 5);
}

TEST(Vb, ProperCase)
{
    struct Caso { const char *texto; const char *esperado; };
    const Caso casos[] = {
        {"juan pérez", "Juan Pérez"}, {"MARÍA  DEL\tCARMEN", "María  Del\tCarmen"}, {"o'neil", "O'neil"},
        {"juan-pedro", "Juan-pedro"}, {"", ""}, {" a", " A"}, {"1er piso", "1er Piso"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(vb::ProperCase(QString::fromUtf8(c.texto)), QString::fromUtf8(c.esperado)) << c.texto;
}

TEST(Vb, FormatosDeFechaFijosEnCualquierIdioma)
{
    const QDateTime momento(QDate(2024, 3, 7), QTime(9, 5, 4));
    struct Caso { const char *formato; const char *esperado; };
    const Caso casos[] = {
        {"dd/mm/yy hh:mm", "07/03/24 09:05"},
        {"dd/mm/yyyy", "07/03/2024"},
        {"hh:mm:ss", "09:05:04"},
        {"yyyy-mm-dd hh:mm:ss", "2024-03-07 09:05:04"},
        {"dd/mm/yyyy hh:nn:ss", "07/03/2024 09:05:04"},
    };
    for (const QLocale &idioma : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(idioma);
        for (const Caso &c : casos)
            EXPECT_EQ(vb::Format(momento, QLatin1String(c.formato)), QLatin1String(c.esperado))
                << c.formato << " in " << idioma.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(vb::Format(QDate(1999, 12, 31), QStringLiteral("dd/mm/yyyy hh:mm")), QStringLiteral("31/12/1999 00:00"));
}

TEST(Vb, NumeroSQLUsaPuntoYSinExponente)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    struct Caso { double valor; const char *esperado; };
    const Caso casos[] = {
        {1.5, "1.5"}, {-0.25, "-0.25"}, {1e6, "1000000"}, {3.0, "3"}, {0, "0"}, {-0.0, "0"},
        {0.1, "0.1"}, {1234567.891, "1234567.891"}, {999999, "999999"}, {1e-7, "0.0000001"},
        {123456789012345678.0, "123456789012345680"}, {1e25, "1E+25"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(vb::NumeroSQL(c.valor), QLatin1String(c.esperado)) << c.esperado;
        if (std::fabs(c.valor) < 1e21) {
            EXPECT_EQ(vb::NumeroSQL(c.valor).toDouble(), c.valor) << "round trip of " << c.esperado;
        }
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(NumeroDeError([] { vb::NumeroSQL(std::nan("")); }), 6);
    EXPECT_EQ(NumeroDeError([] { vb::NumeroSQL(HUGE_VAL); }), 6);
}

TEST(Vb, StrHexEIgualesTexto)
{
    struct Caso { double valor; const char *esperado; };
    const Caso casos[] = {
        {3, " 3"}, {-3, "-3"}, {0, " 0"}, {1.5, " 1.5"}, {0.5, " .5"}, {-0.5, "-.5"},
        {1e15, " 1E+15"}, {0.00001, " 1E-05"}, {123456789012345.0, " 123456789012345"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(vb::Str(c.valor), QLatin1String(c.esperado)) << c.esperado;
    EXPECT_EQ(vb::Hex(255), QStringLiteral("FF"));
    EXPECT_EQ(vb::Hex(0), QStringLiteral("0"));
    EXPECT_EQ(vb::Hex(-1), QStringLiteral("FFFFFFFF"));
    EXPECT_TRUE(vb::IgualesTexto(QStringLiteral("Ñandú"), QStringLiteral("ñANDÚ")));
    EXPECT_FALSE(vb::IgualesTexto(QStringLiteral("a"), QStringLiteral("a ")));
}

} // namespace
