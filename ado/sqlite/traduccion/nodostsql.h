#pragma once
// The translator's nodes: a statement read into words, literals, symbols and parenthesised
// groups, and the helpers every pass of the translation uses over them.
#include "ado/sqlite/traduccion/traductorsqlserver.h"
#include "ado/lexicotsql.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace ADODB {
namespace tsql {

// ---- tokens -------------------------------------------------------------------------------

enum TipoNodo { Palabra, Texto, Numero, Simbolo, Identificador, Variable, Grupo };

struct Nodo {
    TipoNodo tipo = Simbolo;
    int banderas = 0;           // Palabra: the classes of ConoceClases; Texto: kTextoN for N'...'
    QString texto;              // for Grupo: empty
    std::vector<Nodo> hijos;    // Grupo: what stands between the parentheses
    QString mayus;              // Palabra known to the translator: upper-cased; "" for other words
    Nodo() = default;
    Nodo(TipoNodo t, const QString &x, std::vector<Nodo> h);
    Nodo(TipoNodo t, QString &&x);   // a token just read: its text is taken, not copied
};

enum ClasePalabra { kClave = 1, kSentencia = 2, kSugerencia = 4, kParteFecha = 8, kOpcion = 16, kNoAscii = 32, kFuncionTexto = 64,
                   kTextoN = 128 };

// Upper-cased form of a word the translator knows, shared from one table, and its classes;
// "" and 0 for any other word. One hash look-up per word, when it is read.
void ConocePalabra(QStringView palabra, QString &mayus, int &banderas);

using Lista = std::vector<Nodo>;

constexpr int kProfundidadMaxima = 200;

using lexico::EsInicioPalabra;
using lexico::EsParteDePalabra;

constexpr char16_t kMarcaTexto = 0xE000;    // a lifted text literal in a piece's form
constexpr char16_t kMarcaNumero = 0xE001;   // a lifted number

// ---- helpers over nodes -------------------------------------------------------------------

// Whether t holds exactly the ASCII text p of N - 1 characters.
template <size_t N>
bool Iguales(const QString &t, const char (&p)[N])
{
    if (t.size() != static_cast<qsizetype>(N - 1)) return false;
    const QChar *c = t.constData();
    for (size_t k = 0; k + 1 < N; ++k)
        if (c[k].unicode() != static_cast<unsigned char>(p[k])) return false;
    return true;
}

// p is always one of the known words, upper-cased.
template <size_t N>
bool EsPalabra(const Nodo &n, const char (&p)[N])
{
    if (n.tipo != Palabra) return false;
    if (!n.mayus.isEmpty()) return Iguales(n.mayus, p);
    if (!(n.banderas & kNoAscii)) return false;   // an unknown ASCII word is none of them
    return n.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
}
template <size_t N>
bool EsPalabraEn(const Lista &l, size_t i, const char (&p)[N]) { return i < l.size() && EsPalabra(l[i], p); }
template <size_t N>
bool EsSimbolo(const Nodo &n, const char (&p)[N]) { return n.tipo == Simbolo && Iguales(n.texto, p); }
template <size_t N>
bool EsSimboloEn(const Lista &l, size_t i, const char (&p)[N]) { return i < l.size() && EsSimbolo(l[i], p); }

// lectortsql.cpp
const QString &Puntuacion(QChar c);
// The text read into nodes; formas: a piece's form, whose markers are its literals. ajenas: whether
// it has a token RevisaAjenas or AsignacionesCompuestas look for (neither has anything to do else).
Lista LeeNodos(const QString &texto, bool formas = false, bool *ajenas = nullptr);
void Renombra(Nodo &n, const QString &texto);
QString Mayus(const Nodo &n);
// The name a table or column node stands for, without quotes; "" when it is not a name.
QString NombreSinCitar(const Nodo &n);
const QSet<QString> &PalabrasClave();
bool EsClave(const Nodo &n);
const QSet<QString> &SugerenciasTabla();
bool EsGrupoDeSugerencias(const Nodo &g);
void SerializaEn(const Lista &l, QString &out);
QString Serializa(const Lista &l);
const QSet<QString> &PalabrasDeSentencia();
const QSet<QString> &OpcionesSet();
void ConocePalabra(QStringView palabra, QString &mayus, int &banderas);
// Inserts COLLATE SQLSRV before node k of l, the nodes after it moved once.
void InsertaColacion(Lista &l, size_t k);

// expresiones.cpp
long InicioPrimario(const Lista &l, long j);
long FinPrimario(const Lista &l, long j);
bool TerminaPrimario(const Lista &l, long j);
bool EsOperadorAditivo(const Nodo &n);
bool EsOperadorMultiplicativo(const Nodo &n);
void ReescribeSumas(Lista &l);
void ReescribeDivisiones(Lista &l);
bool EsFuncionTexto(const Lista &l, size_t k);
void ReescribeRestasDeFecha(Lista &l);
void AgregaColacionFunciones(Lista &l);
bool EsComparacion(const Nodo &n);
void AgregaColacion(Lista &l);
void AgregaColacion(Lista &l, bool compuesta);   // compuesta: the level holds UNION, INTERSECT or EXCEPT
Nodo TextoLiteral(const QString &valor);
std::vector<Lista> Argumentos(const Lista &g);
const QSet<QString> &PartesDeFecha();
bool FuncionConocida(const Lista &l, size_t k);
void PromedioConTipo(Nodo &n, const Lista &args);
void OffsetFetch(Lista &l, size_t k);
// The ORDER BY of the OVER clause whose parenthesised contents are over (5308, 5309).
void OrdenDeVentana(const Lista &over);
std::vector<Lista> Argumentos(const Lista &g);

// tiposexpresiones.cpp: data type precedence in comparisons, ISNULL and CASE.
// The column types a translation may ask for, for the time it runs on this thread.
struct UsaTipos {
    explicit UsaTipos(TiposDeColumnas *tipos);
    ~UsaTipos();
    UsaTipos(const UsaTipos &) = delete;
    UsaTipos &operator=(const UsaTipos &) = delete;
    TiposDeColumnas *anterior;
};
// The columns of the derived tables of a level, whose types the rewrites of that level ask for.
struct UsaDerivadas {
    explicit UsaDerivadas(const Lista &l);
    ~UsaDerivadas();
    UsaDerivadas(const UsaDerivadas &) = delete;
    UsaDerivadas &operator=(const UsaDerivadas &) = delete;
    std::shared_ptr<void> columnas;
    const void *anterior;
};
void ValorConTipoDeColumna(Lista &args);
void TiposComparados(Lista &l);
void TiposDeConjuntos(Lista &l);
void TiposDeFilas(Lista &l);
QStringList TiposDeResultado(const Lista &s);
void ConversionesDeFechas(Lista &l);
// The type of a value written into a column, as SQLSRV_VALOR takes it: "varchar", the type of a
// number or date ("?" before a decimal whose scale the translation cannot tell), "" when not known.
QString TipoDeValorEscrito(const Lista &l, size_t a, size_t b);
// The same for each column of the SELECT at k (its UNION branches alike); false when it has a *.
bool TiposDeSelectEscrito(const Lista &l, size_t k, QStringList &tipos);
void EscalaDeCocientes(Lista &l);
void EscalaEnTextos(Lista &l);
bool PromedioExacto(Lista &l, size_t k);
// The type of [a, b) when it is a whole number (tinyint, smallint, int or bigint), else "".
QString TipoEnteroDe(const Lista &l, size_t a, size_t b);

// The arguments of a + b or a - b: a date, time or datetime2 with a number is refused (206).
void RevisaChoqueDeTipos(const Lista &args);

// tiposoperandos.cpp: the operands of the arithmetic operators and of SUM, MIN and MAX at one
// level (8117; a text beside a number takes its type); RevisaPromedio: those of AVG.
void TiposDeOperandos(Lista &l);
void RevisaPromedio(const Lista &args);
// SIGN, ABS, CEILING, FLOOR and ROUND at f: their first argument is no bit (8117); SUBSTRING's is
// no number or date (8116).
void RevisaArgumentoNumerico(const Nodo &f, const Lista &args);
// A concatenation of two texts, REPLICATE and REPLACE get the length past which the server cuts
// their result (-1: none, for varchar(max)) as a last argument, when the types tell it; CONCAT
// becomes SQLSRV_CONCAT with it as its first.
void TopesDeTextos(Lista &l);

// enteros.cpp
void EnterosConTipo(Lista &l);
void TraduceNivel(Lista &l, int profundidad);
void TraduceExpresiones(Lista &l, int profundidad);

// conjuntos.cpp: INTERSECT before UNION and EXCEPT, and queries in parentheses, as the server
// orders them; before the groups of the level are translated.
void OrdenDeConjuntos(Lista &l, int profundidad);
// A level joining more queries than SQLite takes in one compound SELECT (the rows of a long VALUES)
// sets tUnionesLargas; PartaUnionesLargas, run on the translated statement, makes derived tables of
// runs of them (all UNION ALL, or all UNION; others are refused by name).
extern thread_local bool tUnionesLargas;
void PartaUnionesLargas(Lista &l);
// One column of the first branch of a query: its item [desde, hasta), the node of its alias
// (kSinAlias when none), the name it gives the column ("" when none) and whether it is a *.
struct ColumnaDeConsulta {
    static constexpr size_t kSinAlias = static_cast<size_t>(-1);
    size_t desde, hasta, alias;
    QString nombre;
    bool estrella;
};
// The columns of the first branch of the query h, which starts with SELECT (false when not).
bool ColumnasDeConsulta(const Lista &h, std::vector<ColumnaDeConsulta> &columnas);
// Column c of the query h named nombres[c]: its alias replaced, or one added.
void NombraColumnas(Lista &h, const std::vector<ColumnaDeConsulta> &columnas, const QStringList &nombres);

// funcionesservidor.cpp
bool TraduceFuncionServidor(Lista &l, size_t k);

// valoresescritos.cpp: the values INSERT ... VALUES or SELECT and UPDATE ... SET write into columns.
// Whether the statement s, which starts with cabeza, writes values TraductorSqlServer::ConvierteValores
// converts, and their types in the order it meets them (Instruccion::escribeValores, tiposValores);
// refuses rows and lists of values that do not match (109, 110, 120, 121, 10709, 10738).
void TiposDeValores(const Lista &s, const QString &cabeza, Instruccion &r);
// Keeps in r the nodes s its sql was written from, when reading sql again gives them back.
void GuardaNodosDeValores(Instruccion &r, Lista &s);

// ajenas.cpp: valid Transact-SQL the engine does not carry out, refused by name, and what the
// server keeps out of a clause, refused with its number (ErrorTraduccion), in the statement s.
// Words that may make such a construct are known to the translator with the class kAjena.
constexpr int kAjena = 256;
void RevisaAjenas(const Lista &s);
// UPDATE ... SET a += e (and the other compound operators): a = a + (e).
void AsignacionesCompuestas(Lista &s);

// claves.cpp: keys of CREATE TABLE, CREATE INDEX, DROP INDEX and ALTER TABLE ... CONSTRAINT as the
// server keeps them; gives the statements to run after s ("; CREATE UNIQUE INDEX ..."), or "", and
// sets previa to the check of what the server refuses for the schema or the rows the statement
// meets (see Instruccion::previa). RevisionDeTruncado: that of TRUNCATE TABLE t (4712).
QString ClavesDeEsquema(Lista &s, QString &previa);
QString RevisionDeTruncado(const Lista &s);

// consultas.cpp: refuses what the server refuses in the queries of a statement (ErrorTraduccion
// with its number) and makes scalar subqueries stop on a second row. condicion: s is the
// condition of an IF, whose first subquery is a value.
void RevisaConsultas(Lista &s, bool condicion = false);
// Splits [a, b) at its commas.
std::vector<std::pair<size_t, size_t>> Partes(const Lista &l, size_t a, size_t b);
// One item of a select list at [a, b): its expression [desde, hasta) and its alias ("" when none).
struct Elemento {
    size_t desde, hasta;
    QString alias;
};
Elemento LeeElemento(const Lista &l, size_t a, size_t b);

} // namespace tsql
} // namespace ADODB
