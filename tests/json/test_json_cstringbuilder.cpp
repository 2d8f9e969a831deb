#include "json/cstringbuilder.h"
#include "platform/errorvb.h"

#include "imprimeqstring.h"
#include <gtest/gtest.h>
#include <functional>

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

TEST(cStringBuilder, NuevoEstaVacio)
{
    cStringBuilder sb;
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    EXPECT_EQ(sb.toString(), QString());
}

TEST(cStringBuilder, CapacidadCreceEnChunksEnteros)
{
    struct Caso { int primero; int segundo; int capacidad; };
    const Caso casos[] = {
        {1, 0, 8192},
        {8192, 0, 8192},
        {8193, 0, 16384},
        {8000, 192, 8192},
        {8000, 193, 16384},
        {3 * 8192 + 1, 0, 4 * 8192},
    };
    for (const Caso &c : casos) {
        cStringBuilder sb;
        sb.Append(QString(c.primero, QLatin1Char('a')));
        sb.Append(QString(c.segundo, QLatin1Char('b')));
        EXPECT_EQ(sb.Length(), c.primero + c.segundo);
        EXPECT_EQ(sb.Capacity(), c.capacidad) << c.primero << "+" << c.segundo;
    }
}

TEST(cStringBuilder, ChunkPropioYChunkNoValido)
{
    cStringBuilder sb;
    sb.ChunkSize(10);
    EXPECT_EQ(sb.ChunkSize(), 10);
    sb.Append(QStringLiteral("abcdefghijk"));
    EXPECT_EQ(sb.Capacity(), 20);
    EXPECT_EQ(NumeroDeError([&] { sb.ChunkSize(0); }), 5);
    EXPECT_EQ(NumeroDeError([&] { sb.ChunkSize(-3); }), 5);
    EXPECT_EQ(sb.ChunkSize(), 10);
}

TEST(cStringBuilder, AppendNLYVariantesPorValor)
{
    cStringBuilder sb;
    sb.AppendNL(QStringLiteral("abc"));
    EXPECT_EQ(sb.Length(), 5);
    EXPECT_EQ(sb.toString(), QStringLiteral("abc\r\n"));
    sb.AppendByVal(QStringLiteral("d"));
    sb.InsertByVal(0, QStringLiteral(">"));
    EXPECT_EQ(sb.toString(), QStringLiteral(">abc\r\nd"));
    sb.Append(QString());
    EXPECT_EQ(sb.Length(), 7);
}

TEST(cStringBuilder, InsertPorIndice)
{
    struct Caso { int indice; const char *esperado; long error; };
    const Caso casos[] = {
        {0, "XYabc", 0},
        {1, "aXYbc", 0},
        {3, "abcXY", 0},
        {4, "abc", 9},
        {-1, "abc", 9},
    };
    for (const Caso &c : casos) {
        cStringBuilder sb;
        sb.Append(QStringLiteral("abc"));
        EXPECT_EQ(NumeroDeError([&] { sb.Insert(c.indice, QStringLiteral("XY")); }), c.error) << c.indice;
        EXPECT_EQ(sb.toString(), QString::fromUtf8(c.esperado)) << c.indice;
    }
}

TEST(cStringBuilder, InsertQueSuperaLaCapacidadCrece)
{
    cStringBuilder sb;
    sb.ChunkSize(4);
    sb.Append(QStringLiteral("abcd"));
    sb.Insert(2, QStringLiteral("12345"));
    EXPECT_EQ(sb.toString(), QStringLiteral("ab12345cd"));
    EXPECT_EQ(sb.Capacity(), 12);
}

TEST(cStringBuilder, RemovePorRango)
{
    struct Caso { int indice; int largo; const char *esperado; long error; };
    const Caso casos[] = {
        {0, 2, "cdef", 0},
        {2, 2, "abef", 0},
        {4, 2, "abcd", 0},
        {6, 0, "abcdef", 0},
        {5, 2, "abcdef", 9},
        {7, 0, "abcdef", 9},
        {-1, 1, "abcdef", 9},
        {1, -1, "abcdef", 9},
    };
    for (const Caso &c : casos) {
        cStringBuilder sb;
        sb.Append(QStringLiteral("abcdef"));
        EXPECT_EQ(NumeroDeError([&] { sb.Remove(c.indice, c.largo); }), c.error) << c.indice << "," << c.largo;
        EXPECT_EQ(sb.toString(), QString::fromUtf8(c.esperado)) << c.indice << "," << c.largo;
        EXPECT_EQ(sb.Capacity(), 8192);
    }
}

TEST(cStringBuilder, Find)
{
    cStringBuilder sb;
    sb.Append(QStringLiteral("Hola mundo, hola"));
    struct Caso { const char *buscado; int desde; int compare; int esperado; };
    const Caso casos[] = {
        {"hola", 1, 0, 13},
        {"hola", 1, 1, 1},
        {"Hola", 0, 0, 1},
        {"Hola", -5, 0, 1},
        {"hola", 14, 0, 0},
        {"a", 16, 0, 16},
        {"a", 17, 0, 0},
        {"hola ", 1, 0, 0},  // the free room after the text does not complete it
        {"xyz", 1, 1, 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(sb.Find(QString::fromUtf8(c.buscado), c.desde, c.compare), c.esperado) << c.buscado << " " << c.desde;
    EXPECT_EQ(sb.Find(QStringLiteral("a")), 4);
    EXPECT_EQ(NumeroDeError([&] { sb.Find(QStringLiteral("a"), 1, 2); }), 5);
}

TEST(cStringBuilder, ClearConservaElChunk)
{
    cStringBuilder sb;
    sb.ChunkSize(100);
    sb.Append(QStringLiteral("abc"));
    sb.Clear();
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ChunkSize(), 100);
    EXPECT_EQ(sb.toString(), QString());
}

TEST(cStringBuilder, HeapMinimizeDejaComoMuchoUnChunkLibre)
{
    cStringBuilder sb;
    QString largo;
    for (int i = 0; i < 40000; ++i)
        largo.append(QChar(char16_t('a' + i % 26)));
    sb.Append(largo);
    EXPECT_EQ(sb.Capacity(), 5 * 8192);
    sb.Remove(100, 39800);
    EXPECT_EQ(sb.Capacity(), 5 * 8192);
    const QString antes = sb.toString();
    sb.HeapMinimize();
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.toString(), antes);
    EXPECT_EQ(sb.toString(), largo.left(100) + largo.right(100));

    // Free room of exactly one chunk stays.
    cStringBuilder justo;
    justo.ChunkSize(10);
    justo.Append(QString(25, QLatin1Char('x')));
    justo.Remove(0, 15);
    justo.HeapMinimize();
    EXPECT_EQ(justo.Capacity(), 20);
}

TEST(cStringBuilder, TheString)
{
    cStringBuilder sb;
    sb.Append(QString(9000, QLatin1Char('z')));
    sb.TheString(QStringLiteral("corto"));
    EXPECT_EQ(sb.Length(), 5);
    EXPECT_EQ(sb.Capacity(), 16384);
    EXPECT_EQ(sb.toString(), QStringLiteral("corto"));

    cStringBuilder nuevo;
    nuevo.TheString(QString(8193, QLatin1Char('q')));
    EXPECT_EQ(nuevo.Capacity(), 16384);
    nuevo.TheString(QString());
    EXPECT_EQ(nuevo.Length(), 0);
    EXPECT_EQ(nuevo.Capacity(), 0);
}

} // namespace
