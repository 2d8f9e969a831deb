// Procedures on box arrays and the small code rules of the insert command.
#include "diagram/layout_diagrama.h"
#include "diagram/elementodiagrama.h"

#include <gtest/gtest.h>

namespace {

// Builds an array the way a load does: each box is filled through Reserva and then committed by
// CargaSiguiente, so n tags give n loaded boxes plus a spare at index n (the TraeAlFrente test
// reads a[2] after two tags). When visibles is given it must be at least as long as tags.
ArregloCajas<ElementoDiagrama> Arreglo(const QStringList &tags, const QList<bool> &visibles = {})
{
    ArregloCajas<ElementoDiagrama> a;
    for (int i = 0; i < tags.size(); ++i) {
        ElementoDiagrama &e = a.Reserva();
        e.Tag = tags[i];
        e.Visible = visibles.isEmpty() ? true : visibles[i];
        a.CargaSiguiente();
    }
    return a;
}

} // namespace

// With nothing loaded, index 0 is the spare. CalculaMaximoX still counts it, 5 + 7 = 12.
// TraeAlFrente leaves its OrdenZ at 3, and after DescargaControles the maximum drops to 5: the
// width goes to 0 while Left stays.
TEST(DiagramaArreglos, ElementoCeroSoloDaValoresVacios)
{
    ArregloCajas<ElementoDiagrama> a;
    a[0].Left = 5;
    a[0].Width = 7;
    a[0].OrdenZ = 3;
    EXPECT_EQ(Layout_Diagrama::CalculaMaximoX(a), 12);
    EXPECT_FALSE(Layout_Diagrama::ExisteCodigo(a, QString(), 0));
    EXPECT_EQ(Layout_Diagrama::MayorCodigo(a, 2), 0);
    Layout_Diagrama::TraeAlFrente(a);
    EXPECT_EQ(a[0].OrdenZ, 3);
    Layout_Diagrama::DescargaControles(a);
    EXPECT_EQ(Layout_Diagrama::CalculaMaximoX(a), 5);
}

// The box made by CargaSiguiente starts hidden and inherits element 0's 30x40. The extents still
// count it: X is max(10 + 30, -50 + 30) = 40 and Y is 100 + 40 = 140. Unloading takes UBound back
// to 0 and zeroes element 0's size.
TEST(DiagramaArreglos, ExtensionCuentaOcultasYReserva)
{
    ArregloCajas<ElementoDiagrama> a;
    a[0].Left = 10; a[0].Top = 20; a[0].Width = 30; a[0].Height = 40;
    a.CargaSiguiente();
    a[1].Left = -50;  // a spare elsewhere, hidden
    a[1].Top = 100;
    EXPECT_FALSE(a[1].Visible);
    EXPECT_EQ(a[1].Width, 30);           // takes over element 0's size
    EXPECT_EQ(Layout_Diagrama::CalculaMaximoX(a), 40);
    EXPECT_EQ(Layout_Diagrama::CalculaMaximoY(a), 140);
    Layout_Diagrama::DescargaControles(a);
    EXPECT_EQ(a.UBound(), 0);
    EXPECT_EQ(a[0].Width, 0);
    EXPECT_EQ(a[0].Height, 0);
}

// Hidden boxes and tags that are not numbers are skipped, as are values above 32767. So "99999" is
// dropped and "32767" wins, and "0103" with length 2 gives 3.
TEST(DiagramaArreglos, MayorCodigoTabla)
{
    struct Caso { QStringList tags; QList<bool> visibles; int largo; int esperado; };
    const QList<Caso> casos = {
        {{"03", "07", "05"}, {}, 2, 7},
        {{"03", "07", "05"}, {true, false, true}, 2, 5},
        {{"0103"}, {}, 2, 3},
        {{"A1", "02"}, {}, 2, 2},
        {{"A1"}, {}, 2, 0},
        {{"40000", "00012"}, {}, 5, 12},   // does not fit 16 bits: skipped
        {{"99999", "32767"}, {}, 5, 32767},
    };
    // Joining the tags into the failure message shows which case failed.
    for (const Caso &c : casos)
        EXPECT_EQ(Layout_Diagrama::MayorCodigo(Arreglo(c.tags, c.visibles), c.largo), c.esperado) << c.tags.join(',').toStdString();
}

TEST(DiagramaArreglos, ExisteCodigoTabla)
{
    const auto a = Arreglo({"0103", "0107", "0109"}, {true, true, false});
    EXPECT_TRUE(Layout_Diagrama::ExisteCodigo(a, "03", 2));
    EXPECT_FALSE(Layout_Diagrama::ExisteCodigo(a, "3", 2));      // text, not value
    EXPECT_FALSE(Layout_Diagrama::ExisteCodigo(a, "09", 2));     // hidden
    EXPECT_FALSE(Layout_Diagrama::ExisteCodigo(a, "0", 2));      // the spare never matches
    // Compared as the database compares: no regard to case, trailing blanks ignored.
    const auto b = Arreglo({"1a", "2b "});
    // Boxes are visible by default here. "1A" differs from "1a" only by case, and "B" matches "2b
    // " once its trailing blank is set aside.
    EXPECT_TRUE(Layout_Diagrama::ExisteCodigo(b, "1A", 2));
    EXPECT_TRUE(Layout_Diagrama::ExisteCodigo(b, "B", 2));
    EXPECT_FALSE(Layout_Diagrama::ExisteCodigo(b, "1b", 2));
}

// Only %, _ and [ are wrapped in brackets so a LIKE reads them as literal characters. ^ and
// ordinary characters pass through unchanged, and an empty code gives an empty pattern.
TEST(DiagramaArreglos, PrefijoLikeLiteral)
{
    struct Caso { const char *codigo, *patron; };
    const Caso casos[] = {
        {"A1", "A1"}, {"A%", "A[%]"}, {"_1", "[_]1"}, {"[X]", "[[]X]"}, {"a^b", "a^b"}, {"", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Layout_Diagrama::PrefijoLike(QString::fromUtf8(c.codigo)), QString::fromUtf8(c.patron)) << c.codigo;
}

// Every box, spare included, is raised in index order whatever its old value. So a[0], which
// starts at 1000000, still ends below a[1], and a[1] below a[2].
TEST(DiagramaArreglos, TraeAlFrenteEnOrdenDeIndice)
{
    auto a = Arreglo({"1", "2"});
    a[0].OrdenZ = 1000000;
    Layout_Diagrama::TraeAlFrente(a);
    EXPECT_LT(a[0].OrdenZ, a[1].OrdenZ);
    EXPECT_LT(a[1].OrdenZ, a[2].OrdenZ);
}

// The proposal is the given number plus one, zero-padded to the length. An overflow keeps only the
// low digits: 9 + 1 in one digit gives "0" and 99 + 1 in two gives "00". Length 0 gives an empty
// code.
TEST(DiagramaArreglos, PropuestaCodigo)
{
    EXPECT_EQ(Layout_Diagrama::PropuestaCodigo(4, 2), "05");
    EXPECT_EQ(Layout_Diagrama::PropuestaCodigo(9, 1), "0");
    EXPECT_EQ(Layout_Diagrama::PropuestaCodigo(0, 3), "001");
    EXPECT_EQ(Layout_Diagrama::PropuestaCodigo(99, 2), "00");
    EXPECT_EQ(Layout_Diagrama::PropuestaCodigo(0, 0), "");
}

// A code must be exactly the given length, so "7" and "007" fail for length 2 and "" fails even
// for length 0. Blanks of any kind, quotes and the characters -, %, _, [, ] and ^ are refused, as
// is the Cyrillic letter. Ñ, '.', '/' and '#' are accepted.
TEST(DiagramaArreglos, CodigoAceptable)
{
    struct Caso { const char *codigo; int largo; bool bien; };
    const Caso casos[] = {
        {"07", 2, true}, {"AB", 2, true}, {"7", 2, false}, {"007", 2, false}, {"", 0, false},
        {"0 ", 2, false}, {"'1", 2, false}, {"1-", 2, false}, {"%1", 2, false}, {"_1", 2, false}, {"\"1", 2, false},
        {"[1", 2, false}, {"1]", 2, false}, {"^1", 2, false}, {"1\t", 2, false}, {"1\u00a0", 2, false},
        {"1\u2007", 2, false}, {"1\u200b", 2, false}, {"\u0410", 1, false},   // blanks of other kinds, Cyrillic A
        {"\u00d11", 2, true}, {"1.", 2, true}, {"a/", 2, true}, {"#1", 2, true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Layout_Diagrama::CodigoAceptable(QString::fromUtf8(c.codigo), c.largo), c.bien) << c.codigo;
}

// The origin is half the free space on each axis. X keeps a half, (60 - 21) / 2 = 19.5, while Y
// rounds a half to the even neighbour, as 13.5 and 12.5 show. A text wider than its box gives a
// negative X.
TEST(DiagramaArreglos, OrigenTextoCentrado)
{
    EXPECT_EQ(Layout_Diagrama::OrigenTextoCentrado(60, 40, 21, 13), QPointF(19.5, 14));   // 13.5 -> 14
    EXPECT_EQ(Layout_Diagrama::OrigenTextoCentrado(60, 40, 21, 15), QPointF(19.5, 12));   // 12.5 -> 12
    EXPECT_EQ(Layout_Diagrama::OrigenTextoCentrado(10, 10, 30, 10), QPointF(-10, 0));
}

// Each call takes three values from the source in order. Red and green scale by 255 and the third
// by the given limit: 0.5 gives 128 for red in the first call, even though the limit there is 200.
// The parts pack as red + green·256 + blue·65536.
TEST(DiagramaArreglos, ColorAleatorioRedondeaAlPar)
{
    QList<float> valores = {0.5f, 0.0f, 0.9999f, 0.5f, 0.5f, 0.5f};
    FuenteAleatoria rnd = [&valores] { return valores.takeFirst(); };
    // 127.5 -> 128, 0, 0.9999 x 200 = 199.98 -> 200
    EXPECT_EQ(Layout_Diagrama::ColorAleatorio(rnd, 200), 128 + 0 * 256 + 200 * 65536);
    EXPECT_EQ(Layout_Diagrama::ColorAleatorio(rnd, 255), 128 + 128 * 256 + 128 * 65536);
}
