/*
 * Translates SQL Server batches into SQLite SQL, and cuts raw batches into pieces whose constant
 * literals are lifted out as parameters. Lector turns text into a tree of tokens in which each
 * parenthesised stretch is one Grupo node. TraduceNivel rewrites each level's functions, table
 * hints and operators, and Analizador splits the token list into Instruccion trees for IF,
 * BEGIN…END, transactions, EXEC and ordinary statements, which Serializa writes back as text.
 * ConvierteValores later reads translated INSERT and UPDATE text again to wrap written values in
 * SQLSRV_VALOR. Trocea scans the raw text without building tokens: it cuts at statement words,
 * replaces chosen literals with marker characters in a form, and reuses the previous form or a
 * saved model when the text repeats. TraduceForma then reads such a form, taking the markers as
 * numbered parameters.
 */
#include "ado/sqlite/traductorsqlserver.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ADODB {

namespace {

// ---- tokens -------------------------------------------------------------------------------

enum TipoNodo { Palabra, Texto, Numero, Simbolo, Identificador, Variable, Grupo };

// A token of the tree the reader builds. A Grupo holds the tokens between its parentheses in
// hijos, so nesting is structural and the parentheses themselves are never stored as symbols.
struct Nodo {
    // Groups are default-constructed and then given tipo Grupo, so this default only matters until
    // that assignment.
    TipoNodo tipo = Simbolo;
    QString texto;              // for Grupo: empty
    std::vector<Nodo> hijos;    // Grupo: what stands between the parentheses
    QString mayus;              // Palabra known to the translator: upper-cased; "" for other words
    int banderas = 0;           // Palabra: the classes of ConoceClases
    Nodo() = default;
    Nodo(TipoNodo t, const QString &x, std::vector<Nodo> h);
};

// Bit flags combined with |, so a word listed in several sets carries several classes; SELECT, for
// instance, is both kClave and kSentencia.
enum ClasePalabra { kClave = 1, kSentencia = 2, kSugerencia = 4, kParteFecha = 8, kOpcion = 16, kNoAscii = 32, kFuncionTexto = 64 };

// Upper-cased form of a word the translator knows, shared from one table, and its classes;
// "" and 0 for any other word. One hash look-up per word, when it is read.
void ConocePalabra(const QString &palabra, QString &mayus, int &banderas);

// Only words are looked up; every other kind keeps an empty mayus and zero flags.
Nodo::Nodo(TipoNodo t, const QString &x, std::vector<Nodo> h) : tipo(t), texto(x), hijos(std::move(h))
{
    if (t == Palabra) ConocePalabra(x, mayus, banderas);
}

// One shared string per punctuation character, so symbols cost no allocation.
const QString &Puntuacion(QChar c)
{
    // Built once, on first call: an entry for each printable ASCII code from 33 to 126, a
    // one-character string that every symbol token of that character shares.
    static const std::vector<QString> tabla = [] {
        std::vector<QString> t(128);
        for (int k = 33; k < 127; ++k) t[static_cast<size_t>(k)] = QString(QChar(k));
        return t;
    }();
    // Characters from 128 up reuse one string per thread, overwritten on each call; the Nodo
    // constructor copies it into texto before the next call can change it.
    static thread_local QString otro;
    if (c.unicode() < 128) return tabla[c.unicode()];
    otro = QString(c);
    return otro;
}

using Lista = std::vector<Nodo>;

// One depth bound, shared by four places: parentheses in the reader and the translator, IF/BEGIN
// nesting in Analizador, and open parentheses in the cutter. It keeps recursion and the level
// stack bounded whatever the input.
constexpr int kProfundidadMaxima = 200;

// '#' may start a word, so a name such as #tmp reads as one word.
bool EsInicioPalabra(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#'); }
// Besides letters, digits, '_' and '#', a word may contain '$' and '@'. This also lets a variable
// such as @@ROWCOUNT read as one token.
bool EsParteDePalabra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
        || c == QLatin1Char('@');
}

// The cutter refuses any input containing either character, so inside a form they can only stand
// for lifted literals.
constexpr char16_t kMarcaTexto = 0xE000;    // a lifted text literal in a piece's form
constexpr char16_t kMarcaNumero = 0xE001;   // a lifted number

// Turns SQL Server text into a tree of tokens in one left-to-right pass, dropping whitespace and
// comments. Text literals, quoted names, numbers, variables, words and symbols each become one
// Nodo, and each parenthesised stretch becomes a Grupo read recursively. Every error throws
// ErrorTraduccion.
class Lector {
public:
    // s is held by reference, so the string must outlive the reader; formas switches on the
    // reading of the cutter's marker characters.
    explicit Lector(const QString &t, bool formas = false) : s(t), conMarcas(formas) {}

    // The top-level read returns early only at a ')' with no matching '(', which the check below
    // turns into an error. Example: "a) b" stops at the ')' with i = 1, which is less than the
    // size 4.
    Lista LeeTodo()
    {
        Lista raiz;
        raiz.reserve(std::min<size_t>(static_cast<size_t>(s.size() / 6) + 4, 4096));   // about one token in six characters
        LeeLista(raiz, 0);
        if (i < s.size())
            throw ErrorTraduccion(QStringLiteral("paréntesis de cierre sin apertura"));
        return raiz;
    }

private:
    const QString &s;
    // Read position in s, shared by LeeLista and LeeTexto and advanced past each token.
    int i = 0;
    bool conMarcas = false;
    // Counts the markers read so far, numbering them ?1, ?2, … in text order.
    int marcas = 0;

    // Appends the tokens of one level to destino until the end of the text or a ')' that closes
    // this level. The caller of a nested level consumes that ')'.
    void LeeLista(Lista &destino, int profundidad)
    {
        // Each '(' recurses one level deeper, so a text nested more than kProfundidadMaxima deep
        // is refused before the stack grows further.
        if (profundidad > kProfundidadMaxima)
            throw ErrorTraduccion(QStringLiteral("anidamiento de paréntesis excesivo"));
        const int n = s.size();
        while (i < n) {
            const QChar c = s[i];
            if (c.isSpace()) { ++i; continue; }
            // In a form, each marker becomes a Texto or Numero token named by its position: the
            // first marker reads as ?1 and the third as ?3, whatever their kinds.
            if (conMarcas && (c.unicode() == kMarcaTexto || c.unicode() == kMarcaNumero)) {
                ++i;
                destino.push_back(Nodo{c.unicode() == kMarcaTexto ? Texto : Numero,
                                       QLatin1Char('?') + QString::number(++marcas), {}});
                continue;
            }
            // '?' followed by digits is kept as one Texto token, so it passes through translation
            // unchanged; a lone '?' stays an ordinary symbol.
            if (c == QLatin1Char('?') && i + 1 < n && s[i + 1].isDigit()) {   // a parameter of native text
                const int ini = i++;
                while (i < n && s[i].isDigit()) ++i;
                destino.push_back(Nodo{Texto, s.mid(ini, i - ini), {}});
                continue;
            }
            // A line comment runs to the newline, which is left for the space test to skip; at the
            // end of the text the loop simply ends.
            if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
                while (i < n && s[i] != QLatin1Char('\n')) ++i;
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
                const int fin = s.indexOf(QLatin1String("*/"), i + 2);
                if (fin < 0) throw ErrorTraduccion(QStringLiteral("comentario sin cerrar"));
                i = fin + 2;
                continue;
            }
            // The nested call stops either at this group's ')' or at the end of the text; only the
            // first case leaves i < n.
            if (c == QLatin1Char('(')) {
                ++i;
                Nodo g;
                g.tipo = Grupo;
                LeeLista(g.hijos, profundidad + 1);
                if (i >= n) throw ErrorTraduccion(QStringLiteral("paréntesis sin cerrar"));
                ++i;   // ')'
                destino.push_back(std::move(g));
                continue;
            }
            // A ')' ends the current level without being consumed. At depth 0, LeeTodo then sees
            // unread text and reports it; deeper down, the '(' branch steps over it.
            if (c == QLatin1Char(')')) {
                if (profundidad == 0) return;   // reported by LeeTodo
                return;
            }
            // The N is dropped and the quote left at i, so N'abc' reads as the Texto 'abc'.
            if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                ++i;   // N'...' is an ordinary literal here
                destino.push_back(LeeTexto());
                continue;
            }
            if (c == QLatin1Char('\'')) { destino.push_back(LeeTexto()); continue; }
            // "]]" stands for one ']' inside the name. The name is then written double-quoted, so
            // [a]]b] becomes the identifier "a]b" and later code sees only one quoting style.
            if (c == QLatin1Char('[')) {
                QString nombre;
                ++i;
                for (;;) {
                    if (i >= n) throw ErrorTraduccion(QStringLiteral("identificador entre corchetes sin cerrar"));
                    if (s[i] == QLatin1Char(']')) {
                        if (i + 1 < n && s[i + 1] == QLatin1Char(']')) { nombre += QLatin1Char(']'); i += 2; continue; }
                        ++i;
                        break;
                    }
                    nombre += s[i++];
                }
                destino.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
                continue;
            }
            // A double-quoted name is kept exactly as written, quotes and doubled quotes included,
            // which is the same form CitaIdentificador produces.
            if (c == QLatin1Char('"')) {
                const int ini = i++;
                for (;;) {
                    if (i >= n) throw ErrorTraduccion(QStringLiteral("identificador entre comillas sin cerrar"));
                    if (s[i] == QLatin1Char('"')) {
                        if (i + 1 < n && s[i + 1] == QLatin1Char('"')) { i += 2; continue; }
                        ++i;
                        break;
                    }
                    ++i;
                }
                destino.push_back(Nodo{Identificador, s.mid(ini, i - ini), {}});
                continue;
            }
            // Digits and dots are taken together, so 1.5 and .5 are single tokens; a run such as
            // 1.2.3 also stays one token.
            if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
                const int ini = i;
                while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.'))) ++i;
                // An exponent is taken only when a digit follows the e and its optional sign: 1e5
                // is one number, while in 1e the e starts a separate word.
                if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                    int j = i + 1;
                    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
                    if (j < n && s[j].isDigit()) {
                        i = j;
                        while (i < n && s[i].isDigit()) ++i;
                    }
                }
                destino.push_back(Nodo{Numero, s.mid(ini, i - ini), {}});
                continue;
            }
            // Every word character after '@' belongs to the variable, so @@IDENTITY and @x$1 are
            // single tokens.
            if (c == QLatin1Char('@')) {
                const int ini = i++;
                while (i < n && EsParteDePalabra(s[i])) ++i;
                destino.push_back(Nodo{Variable, s.mid(ini, i - ini), {}});
                continue;
            }
            // The Nodo constructor looks up the word's classes as the node is built.
            if (EsInicioPalabra(c)) {
                const int ini = i++;
                while (i < n && EsParteDePalabra(s[i])) ++i;
                destino.push_back(Nodo{Palabra, s.mid(ini, i - ini), {}});
                continue;
            }
            // Operators of two characters first.
            if (i + 1 < n) {
                // The two-character operators <> <= != !< !> >= and || become single symbols.
                // Every other character, including a lone '<' or '!', becomes a symbol of its own.
                const char16_t a = c.unicode(), b = s[i + 1].unicode();
                if ((a == '<' && (b == '>' || b == '=')) || (a == '!' && (b == '=' || b == '<' || b == '>'))
                    || (a == '>' && b == '=') || (a == '|' && b == '|')) {
                    destino.push_back(Nodo{Simbolo, s.mid(i, 2), {}});
                    i += 2;
                    continue;
                }
            }
            // Puntuacion gives a shared string for ASCII, so most symbols cost no allocation.
            destino.push_back(Nodo{Simbolo, Puntuacion(c), {}});
            ++i;
        }
    }

    // Reads a quoted literal that starts at the quote at i. The token keeps its quotes and any
    // doubled quotes, so 'it''s' is stored exactly as written and serialises back unchanged.
    Nodo LeeTexto()
    {
        const int n = s.size();
        const int ini = i++;
        for (;;) {
            if (i >= n) throw ErrorTraduccion(QStringLiteral("literal de texto sin cerrar"));
            if (s[i] == QLatin1Char('\'')) {
                if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                ++i;
                break;
            }
            ++i;
        }
        return Nodo{Texto, s.mid(ini, i - ini), {}};
    }
};

// ---- helpers over nodes -------------------------------------------------------------------

// Whether t holds exactly the ASCII text p of N - 1 characters.
template <size_t N>
bool Iguales(const QString &t, const char (&p)[N])
{
    // Lengths are compared first; the loop then compares code units, so a non-ASCII character can
    // never match a byte of p.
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
    // A known word is compared by its upper-cased form, so the match ignores case: "select"
    // matches "SELECT".
    if (!n.mayus.isEmpty()) return Iguales(n.mayus, p);
    // An ASCII word absent from the table has an empty mayus and cannot equal any listed word.
    if (!(n.banderas & kNoAscii)) return false;   // an unknown ASCII word is none of them
    // Words with non-ASCII letters are never looked up, so for them the test falls back to a
    // case-insensitive compare of the text.
    return n.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
}
template <size_t N>
bool EsPalabraEn(const Lista &l, size_t i, const char (&p)[N]) { return i < l.size() && EsPalabra(l[i], p); }
template <size_t N>
bool EsSimbolo(const Nodo &n, const char (&p)[N]) { return n.tipo == Simbolo && Iguales(n.texto, p); }
template <size_t N>
bool EsSimboloEn(const Lista &l, size_t i, const char (&p)[N]) { return i < l.size() && EsSimbolo(l[i], p); }

// Changes a word's text and looks it up again, keeping mayus and banderas in step with texto;
// later tests such as EsFuncionTexto read the new classes.
void Renombra(Nodo &n, const QString &texto)
{
    n.texto = texto;
    ConocePalabra(texto, n.mayus, n.banderas);
}

// Empty for anything that is not a word or not in the table, which then matches no word in
// Iguales.
QString Mayus(const Nodo &n) { return n.tipo == Palabra ? n.mayus : QString(); }

// Words of SQL syntax. Through EsClave they tell a function call such as f(x) from a keyword
// followed by a group, as in IN (1, 2).
const QSet<QString> &PalabrasClave()
{
    static const QSet<QString> c = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("AS"), QStringLiteral("ON"),
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("OUTER"), QStringLiteral("CROSS"),
        QStringLiteral("FULL"), QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("DISTINCT"),
        QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("INTO"), QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("WHEN"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("LIKE"), QStringLiteral("IN"), QStringLiteral("IS"),
        QStringLiteral("BETWEEN"), QStringLiteral("EXISTS"), QStringLiteral("ESCAPE"), QStringLiteral("ASC"),
        QStringLiteral("DESC"), QStringLiteral("LIMIT"), QStringLiteral("COLLATE"), QStringLiteral("TOP"),
        QStringLiteral("CASE"), QStringLiteral("END"), QStringLiteral("WITH"), QStringLiteral("IF"),
        QStringLiteral("BEGIN"), QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("PERCENT"),
        QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("CREATE"), QStringLiteral("DROP"),
        QStringLiteral("ALTER"), QStringLiteral("TABLE"), QStringLiteral("DEFAULT"), QStringLiteral("CONSTRAINT"),
    };
    return c;
}

// True only for words carrying kClave, that is, those listed in PalabrasClave.
bool EsClave(const Nodo &n) { return n.tipo == Palabra && (n.banderas & kClave); }

const QSet<QString> &SugerenciasTabla()
{
    static const QSet<QString> h = {
        QStringLiteral("NOLOCK"), QStringLiteral("ROWLOCK"), QStringLiteral("UPDLOCK"), QStringLiteral("HOLDLOCK"),
        QStringLiteral("READUNCOMMITTED"), QStringLiteral("READCOMMITTED"), QStringLiteral("TABLOCK"),
        QStringLiteral("TABLOCKX"), QStringLiteral("PAGLOCK"), QStringLiteral("NOWAIT"), QStringLiteral("READPAST"),
        QStringLiteral("XLOCK"), QStringLiteral("SERIALIZABLE"), QStringLiteral("REPEATABLEREAD"),
    };
    return h;
}

// A group holding only table hints ("NOLOCK", "NOLOCK, ROWLOCK").
bool EsGrupoDeSugerencias(const Nodo &g)
{
    // Requires hints at even positions and commas at odd ones: (NOLOCK) and (NOLOCK, ROWLOCK)
    // qualify, while (NOLOCK ROWLOCK) and () do not.
    if (g.tipo != Grupo || g.hijos.empty()) return false;
    for (size_t k = 0; k < g.hijos.size(); ++k) {
        const Nodo &h = g.hijos[k];
        if (k % 2 == 1) {
            if (!EsSimbolo(h, ",")) return false;
        } else if (h.tipo != Palabra || !(h.banderas & kSugerencia)) {
            return false;
        }
    }
    return true;
}

QString Serializa(const Lista &l);

// Writes the tokens separated by single spaces, recursing into groups and wrapping each in
// parentheses.
void SerializaEn(const Lista &l, QString &out)
{
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        // No space goes around '.', before ',' or ')', or before a group that follows a
        // non-keyword word. Thus [f, (x)] gives f(x), [IN, (1, 2)] gives IN (1, 2), and [t, ., a]
        // gives t.a.
        const bool pegado = k > 0 && (EsSimbolo(n, ".") || EsSimbolo(l[k - 1], ".") || EsSimbolo(n, ",") || EsSimbolo(n, ")")
                                      || (n.tipo == Grupo && l[k - 1].tipo == Palabra && !EsClave(l[k - 1])));
        if (k > 0 && !pegado) out += QLatin1Char(' ');
        if (n.tipo == Grupo) {
            out += QLatin1Char('(');
            SerializaEn(n.hijos, out);
            out += QLatin1Char(')');
        } else {
            out += n.texto;
        }
    }
}

QString Serializa(const Lista &l)
{
    QString out;
    // Reserved ahead to limit reallocations while appending.
    out.reserve(1024);
    SerializaEn(l, out);
    return out;
}

// ---- expression rewrites ------------------------------------------------------------------

// Start of the primary expression ending at j, or -1.
long InicioPrimario(const Lista &l, long j)
{
    // Walks back from j to the first token of the operand that ends there. It returns -1 when the
    // token at j cannot end an operand, such as an operator or a keyword.
    if (j < 0) return -1;
    const Nodo &n = l[j];
    if (n.tipo == Grupo) {
        // A group after a non-keyword word is a call, so the operand starts at the function name.
        if (j >= 1 && l[j - 1].tipo == Palabra && !EsClave(l[j - 1])) return j - 1;
        // LEFT and RIGHT are keywords but also function names, so LEFT(a, 2) is treated as a call
        // too.
        if (j >= 1 && (EsPalabra(l[j - 1], "LEFT") || EsPalabra(l[j - 1], "RIGHT"))) return j - 1;
        return j;
    }
    // Counts END and CASE backwards so that nested CASE expressions pair correctly; an END with no
    // matching CASE gives -1.
    if (EsPalabra(n, "END")) {
        int nivel = 0;
        for (long k = j; k >= 0; --k) {
            if (EsPalabra(l[k], "END")) ++nivel;
            else if (EsPalabra(l[k], "CASE") && --nivel == 0) return k;
        }
        return -1;
    }
    if (n.tipo == Texto || n.tipo == Numero || n.tipo == Variable) return j;
    // Dotted names are walked back over their word or identifier parts: for t.a the start is t.
    if ((n.tipo == Palabra && !EsClave(n)) || n.tipo == Identificador) {
        long k = j;
        while (k >= 2 && EsSimbolo(l[k - 1], ".") && (l[k - 2].tipo == Palabra || l[k - 2].tipo == Identificador)) k -= 2;
        return k;
    }
    return -1;
}

// One past the end of the primary expression starting at j, or -1.
long FinPrimario(const Lista &l, long j)
{
    // Mirror of InicioPrimario: walks forward from j over one operand and returns the index just
    // after it, or -1 when j does not start one.
    const long n = static_cast<long>(l.size());
    if (j >= n) return -1;
    const Nodo &x = l[j];
    if (EsPalabra(x, "CASE")) {
        int nivel = 0;
        for (long k = j; k < n; ++k) {
            if (EsPalabra(l[k], "CASE")) ++nivel;
            else if (EsPalabra(l[k], "END") && --nivel == 0) return k + 1;
        }
        return -1;
    }
    if (x.tipo == Grupo || x.tipo == Texto || x.tipo == Numero || x.tipo == Variable) return j + 1;
    if ((x.tipo == Palabra && !EsClave(x)) || x.tipo == Identificador) {
        long k = j + 1;
        // A word followed by a group is a call and ends after the group.
        if (k < n && l[k].tipo == Grupo && x.tipo == Palabra) return k + 1;
        // A dotted name may end in '*', so t.* counts as one operand.
        while (k + 1 < n && EsSimbolo(l[k], ".") && (l[k + 1].tipo == Palabra || l[k + 1].tipo == Identificador
                                                    || EsSimbolo(l[k + 1], "*")))
            k += 2;
        return k;
    }
    return -1;
}

// Whether an operand ends at j, which tells a binary operator from a unary one.
bool TerminaPrimario(const Lista &l, long j)
{
    return j >= 0 && InicioPrimario(l, j) >= 0;
}

bool EsOperadorAditivo(const Nodo &n) { return EsSimbolo(n, "+") || EsSimbolo(n, "-"); }
bool EsOperadorMultiplicativo(const Nodo &n) { return EsSimbolo(n, "*") || EsSimbolo(n, "/") || EsSimbolo(n, "%"); }

// a + b → SQLSRV_SUMA(a, b): adds numbers, joins texts, as SQL Server decides by type.
void ReescribeSumas(Lista &l)
{
    // Rewrites each binary '+' of this level, left to right, into a call of SQLSRV_SUMA taking
    // both operands; nested groups are handled at their own level. Example: a + b + c first
    // becomes SQLSRV_SUMA(a, b) + c. The new call ends just before the next '+', so the result is
    // SQLSRV_SUMA(SQLSRV_SUMA(a, b), c).
    long i = 0;
    int sumas = 0;
    while (i < static_cast<long>(l.size())) {
        // A '+' with no operand ending just before it is a unary plus and stays as written.
        if (!EsSimbolo(l[i], "+") || !TerminaPrimario(l, i - 1)) { ++i; continue; }
        // Left operand: primaries joined by binary operators of the same or higher precedence.
        long izq = InicioPrimario(l, i - 1);
        // Extends the left operand over '*', '/', '%' and binary '-'. So a * b + c takes a * b,
        // and a - b + c takes a - b, as the first argument.
        while (izq >= 2 && (EsOperadorMultiplicativo(l[izq - 1]) || EsSimbolo(l[izq - 1], "-"))
               && TerminaPrimario(l, izq - 2))
            izq = InicioPrimario(l, izq - 2);
        // A leading '-' with nothing before it to subtract from belongs to the operand: -a + b
        // gives SQLSRV_SUMA(-a, b).
        if (izq >= 1 && EsSimbolo(l[izq - 1], "-") && !TerminaPrimario(l, izq - 2)) --izq;   // unary minus
        // Right operand: a primary with its multiplicative tail.
        long j = i + 1;
        while (j < static_cast<long>(l.size()) && (EsOperadorAditivo(l[j]) || EsSimbolo(l[j], "~"))) ++j;
        // Unary signs and '~' before the right operand stay with it, followed by the operand and
        // its multiplicative tail: a + 2 * 3 gives SQLSRV_SUMA(a, 2 * 3).
        long der = FinPrimario(l, j);
        // Requires a token after the operator, so FinPrimario has something to read.
        while (der > 0 && der < static_cast<long>(l.size()) - 1 && EsOperadorMultiplicativo(l[der])) {
            long k = der + 1;
            while (k < static_cast<long>(l.size()) && (EsOperadorAditivo(l[k]) || EsSimbolo(l[k], "~"))) ++k;
            const long f = FinPrimario(l, k);
            if (f < 0) break;
            der = f;
        }
        // When either operand cannot be found, the '+' stays as written.
        if (izq < 0 || der < 0) { ++i; continue; }
        // The count is kept per call of this function, which bounds the rewriting work on one
        // level.
        if (++sumas > 1000) throw ErrorTraduccion(QStringLiteral("expresión con más de 1000 sumas"));
        Nodo args;
        args.tipo = Grupo;
        args.hijos.reserve(static_cast<size_t>(der - izq));
        // The operand tokens are moved out before the erase, which then only drops moved-from
        // nodes.
        for (long k = izq; k < i; ++k) args.hijos.push_back(std::move(l[k]));
        args.hijos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        for (long k = i + 1; k < der; ++k) args.hijos.push_back(std::move(l[k]));
        l.erase(l.begin() + izq, l.begin() + der);
        l.insert(l.begin() + izq, Nodo{Palabra, QStringLiteral("SQLSRV_SUMA"), {}});
        l.insert(l.begin() + izq + 1, std::move(args));
        // Resumes just past the new call, so a following '+' sees that call as its left operand.
        i = izq + 2;
    }
}

// a / b and a % b → a / SQLSRV_DIVISOR(b): a zero divisor is an error, as on the server.
void ReescribeDivisiones(Lista &l)
{
    // Wraps the right operand of each '/' or '%' of this level in SQLSRV_DIVISOR and keeps the
    // operator: a / b becomes a / SQLSRV_DIVISOR(b).
    for (long i = 1; i + 1 < static_cast<long>(l.size()); ++i) {
        if (!(EsSimbolo(l[i], "/") || EsSimbolo(l[i], "%")) || !TerminaPrimario(l, i - 1)) continue;
        long j = i + 1;
        while (j < static_cast<long>(l.size()) && EsOperadorAditivo(l[j])) ++j;
        const long der = FinPrimario(l, j);
        if (der < 0) continue;
        // A divisor that is one unsigned number literal other than zero is left alone. So a / 2
        // stays, while a / 0, a / -2 and a / b are wrapped.
        if (der == j + 1 && j == i + 1 && l[j].tipo == Numero && l[j].texto.toDouble() != 0) continue;
        Nodo args;
        args.tipo = Grupo;
        for (long k = i + 1; k < der; ++k) args.hijos.push_back(std::move(l[k]));
        l.erase(l.begin() + i + 1, l.begin() + der);
        l.insert(l.begin() + i + 1, Nodo{Palabra, QStringLiteral("SQLSRV_DIVISOR"), {}});
        l.insert(l.begin() + i + 2, std::move(args));
        // Skips the inserted name and group, so the loop's increment lands on the token after
        // them.
        i += 2;
    }
}

// Detects a call of a function that returns text: a word flagged kFuncionTexto, followed by its
// group.
bool EsFuncionTexto(const Lista &l, size_t k)
{
    if (k + 1 >= l.size() || l[k].tipo != Palabra || !(l[k].banderas & kFuncionTexto) || l[k + 1].tipo != Grupo)
        return false;
    // Every listed text function other than SQLSRV_CONVERT qualifies without looking at its
    // arguments.
    if (!Iguales(l[k].mayus, "SQLSRV_CONVERT")) return true;
    // CONVERT keeps a collation only when it gives a text.
    const Lista &args = l[k + 1].hijos;
    if (args.empty() || args[0].tipo != Texto) return false;
    // The first argument is the type as a text literal. Dropping the opening quote turns
    // 'varchar(10)' into VARCHAR(10)', which starts with VARCHAR.
    const QString tipo = args[0].texto.mid(1).toUpper();
    return tipo.startsWith(QLatin1String("VARCHAR")) || tipo.startsWith(QLatin1String("CHAR"))
        || tipo.startsWith(QLatin1String("NVARCHAR")) || tipo.startsWith(QLatin1String("NCHAR"));
}

// GETDATE() - n → SQLSRV_RESTAFECHA(GETDATE(), n): a datetime minus days, as on the server.
void ReescribeRestasDeFecha(Lista &l)
{
    // Turns GETDATE() - x at this level into one call of SQLSRV_RESTAFECHA with both operands. It
    // runs after the first pass renamed the current-time calls to GETDATE.
    for (long k = 0; k + 3 < static_cast<long>(l.size()); ++k) {
        if (l[k].tipo != Palabra || !Iguales(l[k].mayus, "GETDATE") || l[k + 1].tipo != Grupo || !EsSimbolo(l[k + 2], "-"))
            continue;
        // After '*', '/', '%' or '-', GETDATE() is itself the right operand of that operator, so
        // it is not rewritten.
        if (k > 0 && (EsOperadorMultiplicativo(l[k - 1]) || EsSimbolo(l[k - 1], "-"))) continue;
        long j = k + 3;
        while (j < static_cast<long>(l.size()) && EsOperadorAditivo(l[j])) ++j;
        // The subtrahend takes its signs and its multiplicative tail: GETDATE() - 2 * 3 gives
        // SQLSRV_RESTAFECHA(GETDATE(), 2 * 3).
        long der = FinPrimario(l, j);
        while (der > 0 && der < static_cast<long>(l.size()) - 1 && EsOperadorMultiplicativo(l[der])) {
            const long f = FinPrimario(l, der + 1);
            if (f < 0) break;
            der = f;
        }
        if (der < 0) continue;
        Nodo args;
        args.tipo = Grupo;
        args.hijos.push_back(std::move(l[k]));
        args.hijos.push_back(std::move(l[k + 1]));
        args.hijos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        for (long m = k + 3; m < der; ++m) args.hijos.push_back(std::move(l[m]));
        l.erase(l.begin() + k, l.begin() + der);
        l.insert(l.begin() + k, Nodo{Palabra, QStringLiteral("SQLSRV_RESTAFECHA"), {}});
        l.insert(l.begin() + k + 1, std::move(args));
    }
}

// Text functions give their result the collation of the texts they take, as the server does.
// Once on the outermost call: the calls inside it need none.
void AgregaColacionFunciones(Lista &l)
{
    // Appends COLLATE SQLSRV after each outermost text-function call of this level that has no
    // COLLATE yet. It also removes the copies that their own level added earlier to the calls
    // directly inside its arguments.
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        if (!EsFuncionTexto(l, k) || EsPalabraEn(l, k + 2, "COLLATE")) continue;
        Lista &args = l[k + 1].hijos;
        // Only the call's own argument list is searched, not the groups below it.
        for (size_t m = 0; m + 3 < args.size(); ++m)
            if (EsFuncionTexto(args, m) && EsPalabraEn(args, m + 2, "COLLATE")
                && args[m + 3].texto == QLatin1String("SQLSRV"))
                args.erase(args.begin() + static_cast<long>(m) + 2, args.begin() + static_cast<long>(m) + 4);
        // Example: UPPER(LOWER(x) COLLATE SQLSRV) becomes UPPER(LOWER(x)) COLLATE SQLSRV.
        l.insert(l.begin() + static_cast<long>(k) + 2, Nodo{Palabra, QStringLiteral("COLLATE"), {}});
        l.insert(l.begin() + static_cast<long>(k) + 3, Nodo{Palabra, QStringLiteral("SQLSRV"), {}});
        // Steps over the group and the two added words.
        k += 3;
    }
}

// The comparison operators as the reader forms them, of one or two characters each.
bool EsComparacion(const Nodo &n)
{
    if (n.tipo != Simbolo) return false;
    return Iguales(n.texto, "=") || Iguales(n.texto, "<>") || Iguales(n.texto, "!=")
        || Iguales(n.texto, "<") || Iguales(n.texto, ">") || Iguales(n.texto, "<=")
        || Iguales(n.texto, ">=") || Iguales(n.texto, "!<") || Iguales(n.texto, "!>");
}

// Literals compared with something compare as SQL Server's collation does.
void AgregaColacion(Lista &l)
{
    // Adds COLLATE SQLSRV after each text literal of this level that stands right before or after
    // a comparison. Thus a = 'x' becomes a = 'x' COLLATE SQLSRV, and 'x' = a becomes 'x' COLLATE
    // SQLSRV = a.
    for (size_t k = 0; k < l.size(); ++k) {
        if (l[k].tipo != Texto) continue;
        const bool antes = k > 0 && EsComparacion(l[k - 1]);
        const bool despues = k + 1 < l.size() && EsComparacion(l[k + 1]);
        if (!antes && !despues) continue;
        // An explicit collation, or one added before, is kept.
        if (EsPalabraEn(l, k + 1, "COLLATE")) continue;
        l.insert(l.begin() + static_cast<long>(k) + 1, Nodo{Palabra, QStringLiteral("COLLATE"), {}});
        l.insert(l.begin() + static_cast<long>(k) + 2, Nodo{Palabra, QStringLiteral("SQLSRV"), {}});
        // Skips the two inserted words.
        k += 2;
    }
}

// Splits the contents of a group at its top-level commas.
std::vector<Lista> Argumentos(const Lista &g)
{
    // Starts with one empty list, so an empty group gives one empty argument and "a, b" gives two.
    // Commas inside nested groups are not seen, since each group is a single node.
    std::vector<Lista> r(1);
    for (const Nodo &n : g) {
        if (EsSimbolo(n, ",")) r.emplace_back();
        else r.back().push_back(n);
    }
    return r;
}

// Quotes a value as an SQL text literal, doubling any inner quotes: it's becomes 'it''s'.
Nodo TextoLiteral(const QString &valor)
{
    QString t = valor;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return Nodo{Texto, QLatin1Char('\'') + t + QLatin1Char('\''), {}};
}

const QSet<QString> &PartesDeFecha()
{
    // The date parts accepted as the first argument of DATEADD, DATEDIFF, DATEPART and DATENAME,
    // in full and abbreviated spellings.
    static const QSet<QString> p = {
        QStringLiteral("YEAR"), QStringLiteral("YY"), QStringLiteral("YYYY"), QStringLiteral("QUARTER"), QStringLiteral("QQ"),
        QStringLiteral("Q"), QStringLiteral("MONTH"), QStringLiteral("MM"), QStringLiteral("M"), QStringLiteral("DAYOFYEAR"),
        QStringLiteral("DY"), QStringLiteral("Y"), QStringLiteral("DAY"), QStringLiteral("DD"), QStringLiteral("D"),
        QStringLiteral("WEEK"), QStringLiteral("WK"), QStringLiteral("WW"), QStringLiteral("WEEKDAY"), QStringLiteral("DW"),
        QStringLiteral("HOUR"), QStringLiteral("HH"), QStringLiteral("MINUTE"), QStringLiteral("MI"), QStringLiteral("N"),
        QStringLiteral("SECOND"), QStringLiteral("SS"), QStringLiteral("S"), QStringLiteral("MILLISECOND"), QStringLiteral("MS"),
    };
    return p;
}

void TraduceExpresiones(Lista &l, int profundidad);

// Function calls and table hints, then the operators, at one level of parentheses.
void TraduceNivel(Lista &l, int profundidad)
{
    // Bounds the recursion through nested groups.
    if (profundidad > kProfundidadMaxima)
        throw ErrorTraduccion(QStringLiteral("anidamiento de paréntesis excesivo"));
    // The first pass over the level drops table hints and dbo prefixes, replaces system variables
    // and renames or reshapes function calls. Groups are translated recursively before this
    // level's operators are rewritten.
    for (size_t k = 0; k < l.size(); ++k) {
        Nodo &n = l[k];
        if (n.tipo == Grupo) {
            // The old form of a table hint: "FROM t (NOLOCK)".
            if (k > 0 && EsGrupoDeSugerencias(n) && (l[k - 1].tipo == Identificador
                                                    || (l[k - 1].tipo == Palabra && !EsClave(l[k - 1])))) {
                l.erase(l.begin() + static_cast<long>(k));
                --k;
                continue;
            }
            // Inner levels are fully translated first, so calls inside the group already carry
            // their collation when AgregaColacionFunciones runs here.
            TraduceExpresiones(n.hijos, profundidad + 1);
            continue;
        }
        // Only @@IDENTITY and @@ROWCOUNT have an equivalent; any other variable, local or global,
        // is an error.
        if (n.tipo == Variable) {
            const QString v = n.texto.toUpper();
            // Each becomes a function name followed by an empty group, that is, a call with no
            // arguments.
            if (Iguales(v, "@@IDENTITY")) { n = Nodo{Palabra, QStringLiteral("last_insert_rowid"), {}};
                l.insert(l.begin() + static_cast<long>(k) + 1, Nodo{Grupo, QString(), {}}); continue; }
            if (Iguales(v, "@@ROWCOUNT")) { n = Nodo{Palabra, QStringLiteral("changes"), {}};
                l.insert(l.begin() + static_cast<long>(k) + 1, Nodo{Grupo, QString(), {}}); continue; }
            if (Iguales(v, "@@TRANCOUNT"))
                throw ErrorTraduccion(QStringLiteral("variable @@TRANCOUNT"));
            throw ErrorTraduccion(QStringLiteral("variable ") + n.texto);
        }
        // A quoted "dbo" followed by '.' is dropped together with the dot, as the bare word is
        // further down.
        if (n.tipo == Identificador && n.texto.compare(QLatin1String("\"dbo\""), Qt::CaseInsensitive) == 0
            && EsSimboloEn(l, k + 1, ".")) {
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(k) + 2);
            --k;
            continue;
        }
        if (n.tipo != Palabra) continue;
        // Whether the word is directly followed by a group, that is, whether it is a call.
        const bool llamada = k + 1 < l.size() && l[k + 1].tipo == Grupo;
        const QString w = n.mayus;

        // "dbo." in front of a name.
        if ((Iguales(w, "DBO")) && EsSimboloEn(l, k + 1, ".")) {
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(k) + 2);
            --k;
            continue;
        }
        // Table hints: WITH (NOLOCK) and the bare (NOLOCK).
        if (Iguales(w, "WITH") && llamada && EsGrupoDeSugerencias(l[k + 1])) {
            // Removes WITH together with its hint group.
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(k) + 2);
            --k;
            continue;
        }
        // Everything below applies only to calls.
        if (!llamada) continue;
        Lista &args = l[k + 1].hijos;
        // Only the name changes: ISNULL(a, b) becomes IFNULL(a, b).
        if (Iguales(w, "ISNULL")) {
            Renombra(n, QStringLiteral("IFNULL"));
        } else if (Iguales(w, "LEFT") || Iguales(w, "RIGHT")) {
            // LEFT and RIGHT reach here only when a group follows them, so LEFT JOIN is untouched.
            Renombra(n, Iguales(w, "LEFT") ? QStringLiteral("SQLSRV_LEFT") : QStringLiteral("SQLSRV_RIGHT"));
        } else if (Iguales(w, "SCOPE_IDENTITY") || Iguales(w, "IDENT_CURRENT")) {
            Renombra(n, QStringLiteral("last_insert_rowid"));
            // The arguments are dropped: IDENT_CURRENT('t') becomes last_insert_rowid().
            args.clear();
        } else if (Iguales(w, "CONVERT") || Iguales(w, "TRY_CONVERT")) {
            // CONVERT(type, value[, style]) → SQLSRV_CONVERT('type', value[, style])
            std::vector<Lista> a = Argumentos(args);
            // Requires two or three arguments, with a non-empty type.
            if (a.size() < 2 || a.size() > 3 || a[0].empty())
                throw ErrorTraduccion(QStringLiteral("CONVERT con ") + QString::number(a.size()) + QStringLiteral(" argumentos"));
            Lista nuevos;
            // The type tokens are written back as text and quoted: CONVERT(varchar(10), d, 103)
            // gives SQLSRV_CONVERT('varchar(10)', d, 103). TRY_CONVERT gets the same rewrite.
            nuevos.push_back(TextoLiteral(Serializa(a[0])));
            for (size_t m = 1; m < a.size(); ++m) {
                nuevos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
                for (Nodo &x : a[m]) nuevos.push_back(std::move(x));
            }
            args = std::move(nuevos);
            Renombra(n, QStringLiteral("SQLSRV_CONVERT"));
        } else if (Iguales(w, "CAST")) {
            // CAST(value AS type) → SQLSRV_CONVERT('type', value)
            long as = -1;
            // The last AS in the group marks the start of the type.
            for (size_t m = 0; m < args.size(); ++m)
                if (EsPalabra(args[m], "AS")) as = static_cast<long>(m);
            // AS must have something on both sides.
            if (as <= 0 || as + 1 >= static_cast<long>(args.size()))
                throw ErrorTraduccion(QStringLiteral("CAST sin tipo"));
            Lista tipo(args.begin() + as + 1, args.end());
            Lista nuevos;
            nuevos.push_back(TextoLiteral(Serializa(tipo)));
            nuevos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
            for (long m = 0; m < as; ++m) nuevos.push_back(std::move(args[m]));
            args = std::move(nuevos);
            Renombra(n, QStringLiteral("SQLSRV_CONVERT"));
        } else if (Iguales(w, "DATEADD") || Iguales(w, "DATEDIFF") || Iguales(w, "DATEPART")
                   || Iguales(w, "DATENAME")) {
            // The date part must be a bare word from PartesDeFecha and is passed as upper-cased
            // text: DATEADD(dd, 1, d) gives SQLSRV_DATEADD('DD', 1, d).
            if (args.empty() || args[0].tipo != Palabra || !(args[0].banderas & kParteFecha))
                throw ErrorTraduccion(w + QStringLiteral(" sin parte de fecha reconocida"));
            args[0] = TextoLiteral(args[0].mayus);
            Renombra(n, QStringLiteral("SQLSRV_") + w);
        } else if (Iguales(w, "GETDATE") || Iguales(w, "CURRENT_TIMESTAMP")
                   || Iguales(w, "SYSDATETIME")) {
            // One name for the three current-time functions, which ReescribeRestasDeFecha then
            // looks for.
            Renombra(n, QStringLiteral("GETDATE"));
        }
    }
    // TOP n / TOP (n) / TOP 100 PERCENT after SELECT [DISTINCT|ALL].
    for (size_t k = 0; k < l.size(); ++k) {
        // TOP after UPDATE, DELETE or INSERT has no translation here and is refused.
        if (EsPalabra(l[k], "UPDATE") || EsPalabra(l[k], "DELETE") || EsPalabra(l[k], "INSERT")) {
            if (EsPalabraEn(l, k + 1, "TOP"))
                throw ErrorTraduccion(Mayus(l[k]) + QStringLiteral(" TOP"));
            continue;
        }
        if (!EsPalabra(l[k], "SELECT")) continue;
        // TOP may follow SELECT directly or after DISTINCT or ALL.
        size_t t = k + 1;
        if (EsPalabraEn(l, t, "DISTINCT") || EsPalabraEn(l, t, "ALL")) ++t;
        if (!EsPalabraEn(l, t, "TOP")) continue;
        size_t fin = t + 1;
        QString cuenta;
        // The count must be a number literal, bare or alone in parentheses; TOP (n + 1), or any
        // other expression, is refused.
        if (fin < l.size() && l[fin].tipo == Numero) {
            cuenta = l[fin].texto;
        } else if (fin < l.size() && l[fin].tipo == Grupo && l[fin].hijos.size() == 1 && l[fin].hijos[0].tipo == Numero) {
            cuenta = l[fin].hijos[0].texto;
        } else {
            throw ErrorTraduccion(QStringLiteral("TOP con una expresión"));
        }
        ++fin;
        bool porcentaje = false;
        // PERCENT is consumed together with the count.
        if (EsPalabraEn(l, fin, "PERCENT")) { porcentaje = true; ++fin; }
        if (EsPalabraEn(l, fin, "WITH") && EsPalabraEn(l, fin + 1, "TIES"))
            throw ErrorTraduccion(QStringLiteral("TOP WITH TIES"));
        bool ok = false;
        const double valor = cuenta.toDouble(&ok);
        // A negative or unreadable count is refused.
        if (!ok || valor < 0) throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta);
        // Only 100 PERCENT or more, which means every row, can simply be dropped; a smaller
        // percentage is refused.
        if (porcentaje && valor < 100) throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta + QStringLiteral(" PERCENT"));
        // A fractional row count is refused.
        if (!porcentaje && cuenta.contains(QLatin1Char('.')))
            throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta);
        // Removes TOP, the count and PERCENT, leaving SELECT [DISTINCT|ALL] followed by the select
        // list.
        l.erase(l.begin() + static_cast<long>(t), l.begin() + static_cast<long>(fin));
        if (!porcentaje) {
            // The limit closes this SELECT: the end of its parentheses or of the statement.
            for (size_t m = k + 1; m < l.size(); ++m)
                if (EsPalabra(l[m], "UNION") || EsPalabra(l[m], "EXCEPT") || EsPalabra(l[m], "INTERSECT"))
                    throw ErrorTraduccion(QStringLiteral("TOP en una consulta con UNION"));
            // The limit goes at the end of this level's list: SELECT TOP 5 a FROM t ORDER BY a
            // becomes SELECT a FROM t ORDER BY a LIMIT 5. Inside a group it lands before the
            // closing parenthesis. With PERCENT nothing is appended.
            l.push_back(Nodo{Palabra, QStringLiteral("LIMIT"), {}});
            l.push_back(Nodo{Numero, cuenta, {}});
        }
    }
    // The order matters. Divisors and date subtractions become calls first, so ReescribeSumas sees
    // them as single operands. SQLSRV_SUMA calls must exist before AgregaColacionFunciones looks
    // for text functions.
    ReescribeDivisiones(l);
    ReescribeRestasDeFecha(l);
    ReescribeSumas(l);
    AgregaColacionFunciones(l);
    AgregaColacion(l);
}

// Entry point for translating one level and, through it, the groups below.
void TraduceExpresiones(Lista &l, int profundidad) { TraduceNivel(l, profundidad); }

// ---- statements ---------------------------------------------------------------------------

const QSet<QString> &PalabrasDeSentencia()
{
    // Words that can start a statement. Their kSentencia class drives where the parser cuts
    // statements and where IF conditions and SET options end.
    static const QSet<QString> s = {
        QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
        QStringLiteral("IF"), QStringLiteral("ELSE"), QStringLiteral("BEGIN"), QStringLiteral("END"),
        QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("EXEC"), QStringLiteral("EXECUTE"),
        QStringLiteral("SET"), QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"), QStringLiteral("DECLARE"), QStringLiteral("PRINT"), QStringLiteral("RAISERROR"),
        QStringLiteral("RETURN"), QStringLiteral("WHILE"), QStringLiteral("GO"), QStringLiteral("USE"),
        QStringLiteral("GRANT"), QStringLiteral("SAVE"), QStringLiteral("GOTO"), QStringLiteral("WAITFOR"),
        QStringLiteral("FETCH"), QStringLiteral("OPEN"), QStringLiteral("CLOSE"), QStringLiteral("DEALLOCATE"),
    };
    return s;
}



const QSet<QString> &OpcionesSet()
{
    // SET options that Una accepts and drops without emitting anything.
    static const QSet<QString> o = {
                QStringLiteral("NOCOUNT"), QStringLiteral("ANSI_NULLS"), QStringLiteral("QUOTED_IDENTIFIER"),
                QStringLiteral("ANSI_WARNINGS"), QStringLiteral("ARITHABORT"), QStringLiteral("ANSI_PADDING"),
                QStringLiteral("CONCAT_NULL_YIELDS_NULL"), QStringLiteral("TRANSACTION"), QStringLiteral("LOCK_TIMEOUT"),
                QStringLiteral("DEADLOCK_PRIORITY"), QStringLiteral("DATEFORMAT"), QStringLiteral("LANGUAGE"),
                QStringLiteral("ANSI_NULL_DFLT_ON"), QStringLiteral("NUMERIC_ROUNDABORT"), QStringLiteral("IMPLICIT_TRANSACTIONS"),
            };
    return o;
}

// The known words by length, each list sorted, looked up with no hashing.
struct Conocida {
    // One known word: clave holds its Latin-1 bytes for comparison, mayus the shared upper-case
    // string, banderas its classes.
    QByteArray clave;
    QString mayus;
    int banderas = 0;
};

// Looks the word up in a table built on the first call: the known words grouped by length, each
// group sorted by bytes, searched by binary search over the upper-cased word. Example: "nolock"
// becomes NOLOCK and is found among the six-letter words, giving mayus "NOLOCK" and kSugerencia.
void ConocePalabra(const QString &palabra, QString &mayus, int &banderas)
{
    constexpr int kLargoMaximo = 32;
    static const std::vector<std::vector<Conocida>> conocidas = [] {
        QHash<QString, int> c;
        // A word found in several sets gets every class it has.
        auto agrega = [&](const QSet<QString> &conjunto, int clase) {
            for (const QString &w : conjunto) c[w] |= clase;
        };
        agrega(PalabrasClave(), kClave);
        agrega(PalabrasDeSentencia(), kSentencia);
        agrega(SugerenciasTabla(), kSugerencia);
        agrega(PartesDeFecha(), kParteFecha);
        agrega(OpcionesSet(), kOpcion);
        for (const char *w : {"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "IFNULL", "COALESCE", "SUBSTRING", "SQLSRV_LEFT",
                              "SQLSRV_RIGHT", "REPLACE", "REPLICATE", "SQLSRV_SUMA", "SQLSRV_CONVERT"})
            c[QString::fromLatin1(w)] |= kFuncionTexto;
        // Words the translator tests by name but that have no class of their own. Entering them
        // with no flags still gives them a mayus, so Iguales can match them.
        for (const char *w : {"ISNULL", "SCOPE_IDENTITY", "IDENT_CURRENT", "CONVERT", "TRY_CONVERT", "CAST", "DATEADD",
                              "DATEDIFF", "DATEPART", "DATENAME", "GETDATE", "CURRENT_TIMESTAMP", "SYSDATETIME", "DBO",
                              "TRAN", "TRANSACTION", "WORK", "TRY", "CATCH", "NULL", "TIES", "ROWCOUNT"})
            c[QString::fromLatin1(w)] |= 0;
        std::vector<std::vector<Conocida>> t(kLargoMaximo + 1);
        for (auto it = c.cbegin(); it != c.cend(); ++it) {
            // Longer words could not fit the lookup buffer and are left out.
            if (it.key().size() > kLargoMaximo) continue;
            t[static_cast<size_t>(it.key().size())].push_back({it.key().toLatin1(), it.key(), it.value()});
        }
        for (auto &l : t)
            std::sort(l.begin(), l.end(), [](const Conocida &a, const Conocida &b) { return a.clave < b.clave; });
        return t;
    }();
    // Cleared first, so a renamed word loses its old classes.
    mayus.clear();
    banderas = 0;
    const qsizetype n = palabra.size();
    char clave[kLargoMaximo];
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t u = palabra[k].unicode();
        // Such a word is flagged and never looked up; EsPalabra then compares it
        // case-insensitively.
        if (u >= 128) {   // no known word has such letters
            banderas = kNoAscii;
            return;
        }
        // Only a to z are upper-cased. Characters past the buffer's size are not stored, and such
        // long words are rejected just below.
        if (k < kLargoMaximo) clave[k] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    if (n > kLargoMaximo) return;
    // Every entry of this list has length n, so comparing n bytes decides both order and equality.
    const std::vector<Conocida> &lista = conocidas[static_cast<size_t>(n)];
    size_t lo = 0, hi = lista.size();
    while (lo < hi) {
        const size_t m = (lo + hi) / 2;
        const int r = std::memcmp(lista[m].clave.constData(), clave, static_cast<size_t>(n));
        if (r == 0) {
            mayus = lista[m].mayus;
            banderas = lista[m].banderas;
            return;
        }
        if (r < 0) lo = m + 1;
        else hi = m;
    }
}

// ---- values written into columns ------------------------------------------------------------

// The name a table or column node stands for, without quotes; "" when it is not a name.
QString NombreDe(const Nodo &n)
{
    // A word gives its own text. A quoted identifier loses its quotes and has its doubled quotes
    // undone, so "a""b" gives a"b.
    if (n.tipo == Palabra) return n.texto;
    if (n.tipo == Identificador && n.texto.size() >= 2)
        return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return QString();
}

const Nodo &NodoCierra()
{
    // The closing parenthesis after a converted value. It is a symbol token so that SerializaEn
    // writes it with no space before it.
    static const Nodo n{Simbolo, QStringLiteral(")"), {}};
    return n;
}

// Writes 'nombre' (quotes doubled) at d; returns the end.
QChar *EscribeCitado(QChar *d, const QString &nombre)
{
    *d++ = QLatin1Char('\'');
    // The caller sizes the buffer so that every character may be written twice, plus the two
    // quotes.
    for (const QChar c : nombre) {
        if (c == QLatin1Char('\'')) *d++ = c;
        *d++ = c;
    }
    *d++ = QLatin1Char('\'');
    return d;
}

// "SQLSRV_VALOR('table', 'column',": the opening of a converted value, as one token, written in
// one go (statements carry many of them).
Nodo AbreValor(const QString &tabla, const QString &columna)
{
    // Sizing: each name may double when its quotes are doubled. The 8 extra characters cover the
    // four quotes, the comma and space between the names, and the final comma. Example: table t
    // with column c gives SQLSRV_VALOR('t', 'c',.
    static const QString cabeza = QStringLiteral("SQLSRV_VALOR(");
    QString t(cabeza.size() + 2 * (tabla.size() + columna.size()) + 8, Qt::Uninitialized);
    QChar *d = t.data();
    d = std::copy(cabeza.cbegin(), cabeza.cend(), d);
    d = EscribeCitado(d, tabla);
    *d++ = QLatin1Char(',');
    *d++ = QLatin1Char(' ');
    d = EscribeCitado(d, columna);
    *d++ = QLatin1Char(',');
    // Cuts the string to what was actually written.
    t.truncate(d - t.constData());
    // A symbol rather than a word, so SerializaEn puts a space before the value and none before
    // NodoCierra, giving SQLSRV_VALOR('t', 'c', 1).
    return Nodo{Simbolo, t, {}};
}

// A value made of exactly one token, NULL or DEFAULT, is written as it stands.
bool SinConversion(const Nodo *desde, const Nodo *hasta)
{
    if (hasta - desde != 1) return false;
    return EsPalabra(*desde, "NULL")
        || (desde->tipo == Palabra && desde->texto.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0);
}

// Appends to destino the nodes [desde, hasta) as SQLSRV_VALOR('table', 'column', value): the value
// converted as the server stores it in that column.
void AgregaValor(Lista &destino, Nodo *desde, Nodo *hasta, const QString &tabla, const QString &columna)
{
    // An empty range, or a bare NULL or DEFAULT, gets no wrapper; otherwise the moved tokens are
    // enclosed between AbreValor and NodoCierra.
    const bool convierte = desde != hasta && !SinConversion(desde, hasta);
    if (convierte) destino.push_back(AbreValor(tabla, columna));
    for (Nodo *x = desde; x != hasta; ++x) destino.push_back(std::move(*x));
    if (convierte) destino.push_back(NodoCierra());
}

// INSERT INTO t (a, b) VALUES (x, y)[, (…)]: each value converted for its column.
void ConvierteValoresInsert(Lista &s)
{
    // Works only on the shape INSERT INTO t (a, b) VALUES (…), with the table at index 2, the
    // column group at 3 and VALUES at 4. Ordinaria supplies INTO and TraduceNivel drops dbo, which
    // keeps those positions.
    if (s.size() < 6 || s[3].tipo != Grupo || !EsPalabraEn(s, 4, "VALUES")) return;
    const QString tabla = NombreDe(s[2]);
    if (tabla.isEmpty()) return;
    QStringList columnas;
    const Lista &lista = s[3].hijos;
    // The column list must alternate names and commas; any other shape leaves the statement as it
    // is.
    for (size_t k = 0; k < lista.size(); k += 2) {
        if ((k + 1 < lista.size() && !EsSimbolo(lista[k + 1], ",")) || NombreDe(lista[k]).isEmpty()) return;
        columnas << NombreDe(lista[k]);
    }
    // Each tuple after VALUES is rewritten in place; anything other than a group or a comma there
    // stops the rewrite.
    for (size_t k = 5; k < s.size(); ++k) {
        if (EsSimbolo(s[k], ",")) continue;
        if (s[k].tipo != Grupo) return;
        Lista &valores = s[k].hijos;
        size_t cuantos = 1;
        // Counts top-level commas only, since groups are single tokens. A tuple whose count
        // differs from the column count stops the rewrite.
        for (const Nodo &x : valores) cuantos += EsSimbolo(x, ",");
        if (cuantos != static_cast<size_t>(columnas.size()) || valores.empty()) return;
        Lista nuevos;
        nuevos.reserve(valores.size() + 2 * static_cast<size_t>(columnas.size()));
        size_t columna = 0, ini = 0;
        // Splits at commas; the extra pass, with m at the end, closes the last value. Example: for
        // columns a and b, (1, NULL) becomes (SQLSRV_VALOR('t', 'a', 1), NULL).
        for (size_t m = 0; m <= valores.size(); ++m) {
            if (m < valores.size() && !EsSimbolo(valores[m], ",")) continue;
            AgregaValor(nuevos, valores.data() + ini, valores.data() + m, tabla, columnas[static_cast<int>(columna++)]);
            if (m < valores.size()) nuevos.push_back(std::move(valores[m]));
            ini = m + 1;
        }
        valores = std::move(nuevos);
    }
}

// UPDATE t SET a = x, b = y WHERE …: each assigned value converted for its column.
void ConvierteValoresUpdate(Lista &s)
{
    // Works on UPDATE t SET …, with the table at index 1 and SET at 2.
    if (s.size() < 4 || !EsPalabraEn(s, 2, "SET")) return;
    const QString tabla = NombreDe(s[1]);
    if (tabla.isEmpty()) return;
    // The assignments end at WHERE, FROM or OPTION at this level, or else at the end of the
    // statement.
    size_t fin = 3;
    while (fin < s.size() && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM") && !EsPalabra(s[fin], "OPTION")) ++fin;
    Lista nuevos;
    nuevos.reserve(s.size() + 2 * (fin - 3));
    for (size_t k = 0; k < 3; ++k) nuevos.push_back(std::move(s[k]));
    size_t ini = 3;
    // Each assignment runs from ini to the next top-level comma; the extra pass, with m equal to
    // fin, closes the last one.
    for (size_t m = 3; m <= fin; ++m) {
        if (m < fin && !EsSimbolo(s[m], ",")) continue;
        // The column is the name just before the first '=' of the assignment, so t.a = 1 gives
        // column a.
        size_t igual = ini;
        while (igual < m && !EsSimbolo(s[igual], "=")) ++igual;
        const QString columna = igual > ini && igual < m ? NombreDe(s[igual - 1]) : QString();
        // Anything not of the form name = value is copied unchanged.
        if (columna.isEmpty()) {
            for (size_t x = ini; x < m; ++x) nuevos.push_back(std::move(s[x]));
        } else {
            for (size_t x = ini; x <= igual; ++x) nuevos.push_back(std::move(s[x]));
            AgregaValor(nuevos, s.data() + igual + 1, s.data() + m, tabla, columna);
        }
        // Copies the comma itself.
        if (m < fin) nuevos.push_back(std::move(s[m]));
        ini = m + 1;
    }
    // The rest of the statement, from WHERE or FROM on, follows unchanged.
    for (size_t k = fin; k < s.size(); ++k) nuevos.push_back(std::move(s[k]));
    s = std::move(nuevos);
}

// Parses a token list into a sequence of Instruccion trees. Control flow and transactions become
// their own kinds, and each ordinary statement is cut at the next statement boundary, then
// translated and serialised.
class Analizador {
public:
    // Owns the tokens. Parsing moves them out range by range as statements are taken, and never
    // revisits a range once i is past it.
    explicit Analizador(Lista l) : t(std::move(l)) {}

    std::vector<Instruccion> Todo()
    {
        std::vector<Instruccion> r;
        // A stray END or ELSE at the top level means its block or IF is missing; otherwise one
        // instruction is taken per iteration until the tokens run out.
        while (SaltaSeparadores(), i < t.size()) {
            if (EsPalabra(t[i], "END") || EsPalabra(t[i], "ELSE"))
                throw ErrorTraduccion(Mayus(t[i]) + QStringLiteral(" sin su IF o BEGIN"));
            r.push_back(Una(0));
        }
        return r;
    }

private:
    Lista t;
    size_t i = 0;

    // Skips any run of semicolons.
    void SaltaSeparadores()
    {
        while (i < t.size() && EsSimbolo(t[i], ";")) ++i;
        // GO ends a batch for the client tools only: the server refuses it.
        if (i < t.size() && EsPalabra(t[i], "GO")) throw ErrorTraduccion(QStringLiteral("GO"), 102);
    }

    // Does the word at k start a statement of its own, given the statement that began at ini?
    bool CortaAqui(size_t ini, size_t k, bool vistoSet, bool vistoValues, bool vistoSelect, int casos) const
    {
        // Only a kSentencia word can start a new statement; the remaining rules keep a statement
        // word inside the statement it belongs to.
        const Nodo &n = t[k];
        if (n.tipo != Palabra) return false;
        if (!(n.banderas & kSentencia)) return false;
        const QString &w = n.mayus;
        const QString &cabeza = t[ini].mayus;
        const QString previa = k > ini ? Mayus(t[k - 1]) : QString();
        // END and ELSE cut only outside CASE expressions; casos counts the CASEs left open since
        // ini.
        if (Iguales(w, "END") || Iguales(w, "ELSE")) return casos == 0;
        if (Iguales(previa, "ON")) return false;                       // ON DELETE CASCADE
        if (Iguales(w, "SELECT")) {
            // A SELECT after a set operator continues the same query.
            if (Iguales(previa, "UNION") || Iguales(previa, "ALL") || Iguales(previa, "EXCEPT")
                || Iguales(previa, "INTERSECT"))
                return false;
            // In INSERT … SELECT, the first SELECT belongs to the insert unless VALUES or a SELECT
            // was already seen. So INSERT INTO t SELECT … is one statement, while a SELECT after
            // VALUES (…) starts another.
            if (Iguales(cabeza, "INSERT") && !vistoValues && !vistoSelect) return false;
            // CREATE VIEW … AS SELECT and the like keep their query.
            if (Iguales(cabeza, "CREATE") || Iguales(cabeza, "ALTER")) return false;
            if (Iguales(cabeza, "WITH") && !vistoSelect) return false;   // the query after a CTE
            return true;
        }
        // The first SET after UPDATE belongs to it; any other SET, such as one after an INSERT,
        // starts a new statement.
        if (Iguales(w, "SET")) return !(Iguales(cabeza, "UPDATE") && !vistoSet);
        // Inside ALTER, DROP, ALTER and CREATE are clauses, as in ALTER TABLE t DROP COLUMN c;
        // elsewhere they start new statements.
        if (Iguales(w, "DROP") || Iguales(w, "ALTER") || Iguales(w, "CREATE"))
            return cabeza != QLatin1String("ALTER");
        if (Iguales(w, "OPEN") || Iguales(w, "CLOSE") || Iguales(w, "FETCH")
            || Iguales(w, "SAVE") || Iguales(w, "USE") || Iguales(w, "GRANT"))
            return false;   // only statements of their own at the start
        return true;
    }

    // End (exclusive) of the ordinary statement that starts at ini.
    size_t FinSentencia(size_t ini) const
    {
        // Scans forward from ini until a ';' or a word CortaAqui accepts, tracking the CASE depth
        // and whether SET, VALUES or SELECT has been seen so far.
        bool vistoSet = false, vistoValues = false, vistoSelect = false;
        int casos = 0;
        size_t k = ini + 1;
        for (; k < t.size(); ++k) {
            const Nodo &n = t[k];
            if (EsSimbolo(n, ";")) break;
            if (CortaAqui(ini, k, vistoSet, vistoValues, vistoSelect, casos)) break;
            // CASE raises the depth and END lowers it, so an END that closes a CASE never ends the
            // statement.
            if (EsPalabra(n, "CASE")) ++casos;
            else if (EsPalabra(n, "END") && casos > 0) --casos;
            else if (EsPalabra(n, "SET")) vistoSet = true;
            else if (EsPalabra(n, "VALUES")) vistoValues = true;
            else if (EsPalabra(n, "SELECT")) vistoSelect = true;
        }
        // The index of the cutting token or ';', which stays for the caller to handle.
        return k;
    }

    // Parses the one instruction at i and leaves i just past it; nested IF and BEGIN call back
    // here one level deeper.
    Instruccion Una(int profundidad)
    {
        if (profundidad > kProfundidadMaxima) throw ErrorTraduccion(QStringLiteral("anidamiento de IF o BEGIN excesivo"));
        // Leading semicolons are skipped here too, so IF x = 1; SELECT 1 still finds its
        // statement.
        SaltaSeparadores();
        if (i >= t.size()) throw ErrorTraduccion(QStringLiteral("falta la instrucción tras IF, ELSE o BEGIN"));
        const Nodo &n = t[i];
        const QString w = Mayus(n);
        if (n.tipo != Palabra) {
            // A statement may start with a parenthesised query; any other non-word is refused.
            if (n.tipo == Grupo)   // a parenthesised query
                return Ordinaria();
            throw ErrorTraduccion(QStringLiteral("instrucción que empieza por ") + (n.tipo == Grupo ? QStringLiteral("(") : n.texto));
        }
        if (Iguales(w, "IF")) return Condicional(profundidad);
        if (Iguales(w, "BEGIN")) {
            // BEGIN TRAN or BEGIN TRANSACTION, with an optional name, starts a transaction.
            if (EsPalabraEn(t, i + 1, "TRAN") || EsPalabraEn(t, i + 1, "TRANSACTION")) {
                i += 2;
                SaltaNombreTransaccion();
                Instruccion r;
                r.tipo = Instruccion::IniciaTransaccion;
                return r;
            }
            // TRY and CATCH blocks are refused.
            if (EsPalabraEn(t, i + 1, "TRY") || EsPalabraEn(t, i + 1, "CATCH"))
                throw ErrorTraduccion(QStringLiteral("BEGIN TRY"));
            // Any other BEGIN opens a block of statements that runs to its matching END; nested
            // blocks consume their own END in the recursive call.
            ++i;
            Instruccion r;
            r.tipo = Instruccion::Bloque;
            for (;;) {
                SaltaSeparadores();
                if (i >= t.size()) throw ErrorTraduccion(QStringLiteral("BEGIN sin END"));
                if (EsPalabra(t[i], "END")) { ++i; break; }
                r.entonces.push_back(Una(profundidad + 1));
            }
            return r;
        }
        if (Iguales(w, "COMMIT") || Iguales(w, "ROLLBACK")) {
            ++i;
            // The optional TRAN, TRANSACTION or WORK, and a name, are skipped.
            if (EsPalabraEn(t, i, "TRAN") || EsPalabraEn(t, i, "TRANSACTION") || EsPalabraEn(t, i, "WORK")) ++i;
            SaltaNombreTransaccion();
            Instruccion r;
            r.tipo = Iguales(w, "COMMIT") ? Instruccion::ConfirmaTransaccion : Instruccion::RevierteTransaccion;
            return r;
        }
        if (Iguales(w, "EXEC") || Iguales(w, "EXECUTE")) return Llamada();
        if (Iguales(w, "SET")) {
            // SET with a known option is read up to a ';' or the next statement word and yields a
            // default-constructed Instruccion, so SET NOCOUNT ON leaves nothing to run.
            if (i + 1 < t.size() && t[i + 1].tipo == Palabra && (t[i + 1].banderas & kOpcion)) {
                // SET IMPLICIT_TRANSACTIONS ON is refused, while OFF is dropped like the other
                // options.
                if (EsPalabra(t[i + 1], "IMPLICIT_TRANSACTIONS") && EsPalabraEn(t, i + 2, "ON"))
                    throw ErrorTraduccion(QStringLiteral("SET IMPLICIT_TRANSACTIONS ON"));
                i += 2;
                while (i < t.size() && !EsSimbolo(t[i], ";")
                       && !(t[i].tipo == Palabra && (t[i].banderas & kSentencia)))
                    ++i;
                return Instruccion();
            }
            // Any other SET, such as a variable assignment, is refused, with the token after SET
            // in the message.
            throw ErrorTraduccion(QStringLiteral("SET ") + (i + 1 < t.size() ? t[i + 1].texto : QString()));
        }
        // Statements with no translation are refused, with their keyword as the message.
        if (Iguales(w, "DECLARE") || Iguales(w, "PRINT") || Iguales(w, "RAISERROR")
            || Iguales(w, "RETURN") || Iguales(w, "WHILE") || Iguales(w, "GOTO")
            || Iguales(w, "WAITFOR") || Iguales(w, "USE") || Iguales(w, "GRANT")
            || Iguales(w, "SAVE") || Iguales(w, "OPEN") || Iguales(w, "CLOSE")
            || Iguales(w, "FETCH") || Iguales(w, "DEALLOCATE"))
            throw ErrorTraduccion(w);
        return Ordinaria();
    }

    // A variable, or a word that does not start a statement, is taken as the transaction's name.
    // So BEGIN TRAN t1 and COMMIT TRAN @t consume the name, while a statement word that follows is
    // left for the next instruction.
    void SaltaNombreTransaccion()
    {
        if (i < t.size() && (t[i].tipo == Variable || (t[i].tipo == Palabra && !(t[i].banderas & kSentencia))))
            ++i;
    }

    // IF becomes an instruction whose sql evaluates the condition to 1 or 0. The next instruction
    // goes into entonces and, when ELSE follows, another goes into sino.
    Instruccion Condicional(int profundidad)
    {
        ++i;   // IF
        const size_t ini = i;
        // The condition runs to a ';' or the first statement word other than END, since an END may
        // close a CASE in the condition. In IF EXISTS (SELECT 1 FROM t) DELETE FROM t, the SELECT
        // sits in a group and the condition ends at DELETE.
        while (i < t.size() && !EsSimbolo(t[i], ";")
               && !(t[i].tipo == Palabra && (t[i].banderas & kSentencia) && !EsPalabra(t[i], "END")))
            ++i;
        if (i == ini) throw ErrorTraduccion(QStringLiteral("IF sin condición"));
        // The condition tokens are moved out of t; i already points past them.
        Lista cond(std::make_move_iterator(t.begin() + static_cast<long>(ini)), std::make_move_iterator(t.begin() + static_cast<long>(i)));
        TraduceExpresiones(cond, 0);
        Instruccion r;
        r.tipo = Instruccion::Si;
        // Example: the condition above gives SELECT CASE WHEN EXISTS (SELECT 1 FROM t) THEN 1 ELSE
        // 0 END.
        r.sql = QStringLiteral("SELECT CASE WHEN ") + Serializa(cond) + QStringLiteral(" THEN 1 ELSE 0 END");
        r.entonces.push_back(Una(profundidad + 1));
        // Looks past semicolons for ELSE without moving i, so when no ELSE follows, the semicolons
        // are left for SaltaSeparadores.
        size_t k = i;
        while (k < t.size() && EsSimbolo(t[k], ";")) ++k;
        if (EsPalabraEn(t, k, "ELSE")) {
            i = k + 1;
            r.sino.push_back(Una(profundidad + 1));
        }
        return r;
    }

    // Parses EXEC name [args], accepting only positional constant arguments, which are collected
    // as strings for the procedure call.
    Instruccion Llamada()
    {
        ++i;   // EXEC
        // EXEC ('…') and EXEC @var are refused.
        if (i < t.size() && t[i].tipo == Grupo) throw ErrorTraduccion(QStringLiteral("EXEC de texto dinámico"));
        if (i < t.size() && t[i].tipo == Variable) throw ErrorTraduccion(QStringLiteral("EXEC con variable"));
        QString nombre;
        // Walks a dotted name, keeping only its last part: EXEC dbo.p gives p.
        while (i < t.size() && (t[i].tipo == Palabra || t[i].tipo == Identificador)) {
            QString parte = t[i].texto;
            if (t[i].tipo == Identificador) parte = parte.mid(1, parte.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            nombre = parte;   // the last part of a dotted name
            ++i;
            if (EsSimboloEn(t, i, ".")) ++i;
            else break;
        }
        if (nombre.isEmpty()) throw ErrorTraduccion(QStringLiteral("EXEC sin procedimiento"));
        Instruccion r;
        r.tipo = Instruccion::Procedimiento;
        r.nombre = nombre;
        // Alternates between expecting a value and expecting a comma.
        bool esperaValor = true;
        while (i < t.size()) {
            const Nodo &a = t[i];
            if (EsSimbolo(a, ";")) break;
            if (esperaValor) {
                if (a.tipo == Texto) {
                    // The quotes are dropped and doubled quotes undone: 'it''s' gives it's.
                    QString v = a.texto.mid(1, a.texto.size() - 2);
                    v.replace(QLatin1String("''"), QLatin1String("'"));
                    r.argumentos << v;
                } else if (a.tipo == Numero) {
                    r.argumentos << a.texto;
                } else if (EsSimbolo(a, "-") && i + 1 < t.size() && t[i + 1].tipo == Numero) {
                    // A minus sign followed by a number makes one negative argument: - 5 gives -5.
                    r.argumentos << QLatin1Char('-') + t[++i].texto;
                } else if (EsPalabra(a, "NULL")) {
                    // NULL is passed as a null QString.
                    r.argumentos << QString();
                } else if (a.tipo == Variable) {
                    throw ErrorTraduccion(QStringLiteral("EXEC con parámetros con nombre"));
                } else if (a.tipo == Palabra && !(a.banderas & kSentencia)) {
                    r.argumentos << a.texto;   // SQL Server takes a bare word as text
                } else {
                    // Any other token ends the argument list there and is left for the next
                    // instruction.
                    break;
                }
                esperaValor = false;
                ++i;
            } else {
                if (!EsSimbolo(a, ",")) break;
                esperaValor = true;
                ++i;
            }
        }
        // A trailing comma, as in EXEC p 1, leaves an empty argument and is refused.
        if (esperaValor && !r.argumentos.isEmpty()) throw ErrorTraduccion(QStringLiteral("EXEC con un argumento vacío"));
        return r;
    }

    // Takes the tokens up to FinSentencia, reshapes a few statement forms into SQLite's,
    // translates the expressions and serialises the result.
    Instruccion Ordinaria()
    {
        const size_t ini = i;
        const size_t fin = FinSentencia(ini);
        i = fin;
        // Read before the tokens are moved out of t below.
        const QString cabeza = Mayus(t[ini]);
        Lista s(std::make_move_iterator(t.begin() + static_cast<long>(ini)), std::make_move_iterator(t.begin() + static_cast<long>(fin)));
        Instruccion r;
        r.tipo = Instruccion::Sentencia;
        // TRUNCATE TABLE t becomes DELETE FROM t; any other TRUNCATE is refused.
        if (Iguales(cabeza, "TRUNCATE")) {
            if (!EsPalabraEn(s, 1, "TABLE")) throw ErrorTraduccion(QStringLiteral("TRUNCATE"));
            Renombra(s[0], QStringLiteral("DELETE"));
            Renombra(s[1], QStringLiteral("FROM"));
        }
        // DELETE TOP (n) is refused, with its count in the message.
        if (Iguales(cabeza, "DELETE") && EsPalabraEn(s, 1, "TOP"))
            throw ErrorTraduccion(QStringLiteral("DELETE TOP ") + (s.size() > 2 ? Serializa(Lista(s.begin() + 2, s.begin() + 3)) : QString()));
        // DELETE t WHERE … gains a FROM after DELETE.
        if (Iguales(cabeza, "DELETE") && !EsPalabraEn(s, 1, "FROM")) {
            // DELETE t WHERE ... ; DELETE t FROM t JOIN ... has no SQLite form.
            for (size_t m = 2; m < s.size(); ++m)
                if (EsPalabra(s[m], "FROM")) throw ErrorTraduccion(QStringLiteral("DELETE con FROM y JOIN"));
            s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("FROM"), {}});
        }
        // INSERT t … gains an INTO.
        if (Iguales(cabeza, "INSERT") && !EsPalabraEn(s, 1, "INTO"))
            s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("INTO"), {}});
        // SELECT … INTO before the FROM is refused.
        if (Iguales(cabeza, "SELECT")) {
            for (size_t m = 1; m < s.size(); ++m) {
                if (EsPalabra(s[m], "FROM")) break;
                if (EsPalabra(s[m], "INTO")) throw ErrorTraduccion(QStringLiteral("SELECT INTO"));
            }
        }
        TraduceExpresiones(s, 0);
        // Marks the statements that ConvierteValores will rewrite later. The indexes are those of
        // the translated list, taken after INTO was inserted and dbo dropped.
        r.escribeValores = (Iguales(cabeza, "INSERT") && EsPalabraEn(s, 4, "VALUES")) || (Iguales(cabeza, "UPDATE") && EsPalabraEn(s, 2, "SET"));
        // TRUNCATE counts as DML, since it now runs as a DELETE.
        r.esDml = Iguales(cabeza, "INSERT") || Iguales(cabeza, "UPDATE") || Iguales(cabeza, "DELETE")
            || Iguales(cabeza, "TRUNCATE");
        r.sql = Serializa(s);
        return r;
    }
};

} // namespace

// Reads the whole batch into a token tree, then parses it; errors from either stage propagate as
// ErrorTraduccion.
std::vector<Instruccion> TraductorSqlServer::Traduce(const QString &texto)
{
    Lector lector(texto);
    Analizador a(lector.LeeTodo());
    return a.Todo();
}

// ---- pieces of a batch ----------------------------------------------------------------------

namespace {

// The words the cutter reacts to; every other word is POtra.
enum PalabraTrozo {
    POtra, PIf, PElse, PBegin, PEnd, PCase, PCommit, PRollback, PInsert, PUpdate, PDelete, PSelect, POn, PTran,
    PTransaction, PTop, POrder, PGroup, PConvert, PCast, PExec, PCreate, PAlter, PDrop, PValues, PIn, PLike, PThen,
    PWhen, PBetween, PAnd, POr, PEscape, PIs, PNot
};

// Packs the bytes of w from desde up to hasta into one integer, lowest byte first:
// Empaqueta("ABC", 3, 0, 8) holds 'A' in the lowest byte.
constexpr quint64 Empaqueta(const char *w, int n, int desde, int hasta)
{
    quint64 v = 0;
    for (int k = desde; k < hasta && k < n; ++k) v |= static_cast<quint64>(static_cast<unsigned char>(w[k])) << (8 * (k - desde));
    return v;
}

constexpr int Largo(const char *w)
{
    int n = 0;
    while (w[n]) ++n;
    return n;
}

// A word as two numbers: its first eight letters, and the rest with the length on top.
constexpr quint64 Clave(const char *w) { return Empaqueta(w, Largo(w), 0, 8); }
// The bytes from index 8 to 10 fill the low 24 bits, and the length sits from bit 40 up, so words
// that share their first eight letters still differ. ROLLBACKS has length 9 and so never matches
// ROLLBACK.
constexpr quint64 Resto(const char *w) { return Empaqueta(w, Largo(w), 8, 11) | static_cast<quint64>(Largo(w)) << 40; }

// Classifies a word of n characters without allocating. It builds the same two numbers as Clave
// and Resto from the upper-cased text and switches on the first.
PalabraTrozo ClasificaTrozo(const QChar *p, int n)
{
    // The known words have 2 to 11 letters, so any other length is POtra, as is any word holding a
    // non-ASCII character.
    if (n < 2 || n > 11) return POtra;
    quint64 clave = 0, resto = static_cast<quint64>(n) << 40;
    for (int k = 0; k < n; ++k) {
        const char16_t u = p[k].unicode();
        if (u >= 128) return POtra;
        const char c = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
        if (k < 8) clave |= static_cast<quint64>(static_cast<unsigned char>(c)) << (8 * k);
        else resto |= static_cast<quint64>(static_cast<unsigned char>(c)) << (8 * (k - 8));
    }
    switch (clave) {
    // integral_constant forces Resto to be computed at compile time; a case matches only when both
    // numbers equal the word's.
    case Clave("IF"): return resto == std::integral_constant<quint64, Resto("IF")>::value ? PIf : POtra;
    case Clave("IN"): return resto == std::integral_constant<quint64, Resto("IN")>::value ? PIn : POtra;
    case Clave("IS"): return resto == std::integral_constant<quint64, Resto("IS")>::value ? PIs : POtra;
    case Clave("ON"): return resto == std::integral_constant<quint64, Resto("ON")>::value ? POn : POtra;
    case Clave("OR"): return resto == std::integral_constant<quint64, Resto("OR")>::value ? POr : POtra;
    case Clave("AND"): return resto == std::integral_constant<quint64, Resto("AND")>::value ? PAnd : POtra;
    case Clave("END"): return resto == std::integral_constant<quint64, Resto("END")>::value ? PEnd : POtra;
    case Clave("NOT"): return resto == std::integral_constant<quint64, Resto("NOT")>::value ? PNot : POtra;
    case Clave("TOP"): return resto == std::integral_constant<quint64, Resto("TOP")>::value ? PTop : POtra;
    case Clave("CASE"): return resto == std::integral_constant<quint64, Resto("CASE")>::value ? PCase : POtra;
    case Clave("CAST"): return resto == std::integral_constant<quint64, Resto("CAST")>::value ? PCast : POtra;
    case Clave("DROP"): return resto == std::integral_constant<quint64, Resto("DROP")>::value ? PDrop : POtra;
    case Clave("ELSE"): return resto == std::integral_constant<quint64, Resto("ELSE")>::value ? PElse : POtra;
    case Clave("EXEC"): return resto == std::integral_constant<quint64, Resto("EXEC")>::value ? PExec : POtra;
    case Clave("LIKE"): return resto == std::integral_constant<quint64, Resto("LIKE")>::value ? PLike : POtra;
    case Clave("THEN"): return resto == std::integral_constant<quint64, Resto("THEN")>::value ? PThen : POtra;
    case Clave("TRAN"): return resto == std::integral_constant<quint64, Resto("TRAN")>::value ? PTran : POtra;
    case Clave("WHEN"): return resto == std::integral_constant<quint64, Resto("WHEN")>::value ? PWhen : POtra;
    case Clave("ALTER"): return resto == std::integral_constant<quint64, Resto("ALTER")>::value ? PAlter : POtra;
    case Clave("BEGIN"): return resto == std::integral_constant<quint64, Resto("BEGIN")>::value ? PBegin : POtra;
    case Clave("GROUP"): return resto == std::integral_constant<quint64, Resto("GROUP")>::value ? PGroup : POtra;
    case Clave("ORDER"): return resto == std::integral_constant<quint64, Resto("ORDER")>::value ? POrder : POtra;
    case Clave("COMMIT"): return resto == std::integral_constant<quint64, Resto("COMMIT")>::value ? PCommit : POtra;
    case Clave("CREATE"): return resto == std::integral_constant<quint64, Resto("CREATE")>::value ? PCreate : POtra;
    case Clave("DELETE"): return resto == std::integral_constant<quint64, Resto("DELETE")>::value ? PDelete : POtra;
    case Clave("ESCAPE"): return resto == std::integral_constant<quint64, Resto("ESCAPE")>::value ? PEscape : POtra;
    case Clave("INSERT"): return resto == std::integral_constant<quint64, Resto("INSERT")>::value ? PInsert : POtra;
    case Clave("SELECT"): return resto == std::integral_constant<quint64, Resto("SELECT")>::value ? PSelect : POtra;
    case Clave("UPDATE"): return resto == std::integral_constant<quint64, Resto("UPDATE")>::value ? PUpdate : POtra;
    case Clave("VALUES"): return resto == std::integral_constant<quint64, Resto("VALUES")>::value ? PValues : POtra;
    case Clave("BETWEEN"): return resto == std::integral_constant<quint64, Resto("BETWEEN")>::value ? PBetween : POtra;
    case Clave("CONVERT"): return resto == std::integral_constant<quint64, Resto("CONVERT")>::value ? PConvert : POtra;
    // EXECUTE and EXEC map to the same class, as do CONVERT and TRY_CONVERT.
    case Clave("EXECUTE"): return resto == std::integral_constant<quint64, Resto("EXECUTE")>::value ? PExec : POtra;
    case Clave("ROLLBACK"): return resto == std::integral_constant<quint64, Resto("ROLLBACK")>::value ? PRollback : POtra;
    // Example: TRANSACTION gives TRANSACT as its key, and ION plus the length 11 as its rest.
    case Clave("TRANSACTION"): return resto == std::integral_constant<quint64, Resto("TRANSACTION")>::value ? PTransaction : POtra;
    case Clave("TRY_CONVERT"): return resto == std::integral_constant<quint64, Resto("TRY_CONVERT")>::value ? PConvert : POtra;
    default: return POtra;
    }
}

// What stands before a token: a word (with its class), a symbol of one or two characters, or anything else.
struct Previo {
    // Nada stands before any token of the piece. Pal carries the word's class, Sim its one or two
    // characters in a and b, and Otro stands for any literal, name, variable or ')'.
    enum Clase { Nada, Pal, Sim, Otro } clase = Nada;
    PalabraTrozo palabra = POtra;
    char16_t a = 0, b = 0;
    bool EsPal(PalabraTrozo w) const { return clase == Pal && palabra == w; }
    // True only for a one-character symbol, so '<' does not match the first half of '<='.
    bool EsSim(char c) const { return clase == Sim && a == static_cast<char16_t>(c) && b == 0; }
};

// A text literal may become a parameter only where an expression stands: after an operator or
// such keywords, or first in or after a comma of a VALUES or IN list.
bool TextoEnExpresion(const Previo &p, bool listaDeValores)
{
    // p is the token just before the literal.
    if (p.clase == Previo::Sim) {
        if (p.b == 0) {
            switch (p.a) {
            case '=': case '<': case '>': case '+': case '-': case '*': case '/': case '%': return true;
            // After '(' or ',', a text is a value only inside a VALUES or IN list, not in a call's
            // arguments.
            case '(': case ',': return listaDeValores;
            default: return false;
            }
        }
        // With the reader's pairs, every two-character operator ends in =, > or <, or is ||, so
        // all of them count as operators before an expression.
        return p.b == '=' || p.b == '>' || p.b == '<' || (p.a == '|' && p.b == '|');   // <> != <= >= !< !> ||
    }
    if (p.clase != Previo::Pal) return false;
    // Words after which an expression follows; after any other word, SELECT for example, the text
    // stays in place.
    switch (p.palabra) {
    case PLike: case PThen: case PElse: case PWhen: case PBetween: case PAnd: case POr: case PEscape: case PIs: case PNot:
        return true;
    default: return false;
    }
}

// State of one parenthesis level in the cutter; a new level inherits only convierte from the level
// around it.
struct Nivel {
    bool convierte = false;     // inside CONVERT or CAST: the type's numbers are text of the call
    // Set when the level opened after VALUES or IN, and cleared by a SELECT inside it.
    bool listaDeValores = false;
    bool ordenado = false;      // after ORDER BY or GROUP BY numbers are column positions
};

// A literal found in the current piece, whether it is lifted or not.
struct Candidato {
    int ini, fin;               // the token
    int contenido, largo;       // text: what stands between the quotes
    bool esTexto;
};

// The text between a literal's quotes as UTF-8, '' as one quote, written at d (room for 3 bytes a
// character); returns where it ends.
char *EscribeUtf8(char *d, QStringView contenido)
{
    // Takes a fast path while the text is ASCII; one non-ASCII character makes it redo everything
    // from inicio with a full conversion.
    const char16_t *p = contenido.utf16();
    const qsizetype n = contenido.size();
    char *const inicio = d;
    qsizetype k = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Four characters at a time while they are ASCII and none is a quote.
    for (; k + 4 <= n; k += 4) {
        quint64 w;
        std::memcpy(&w, p + k, sizeof w);
        // The XOR turns each lane that holds a quote into zero. The subtract-and-mask test that
        // follows is nonzero when any 16-bit lane is zero, and the other mask catches any lane of
        // 128 or more.
        const quint64 comilla = w ^ 0x0027002700270027ULL;
        if ((w & 0xFF80FF80FF80FF80ULL) != 0 || ((comilla - 0x0001000100010001ULL) & ~comilla & 0x8000800080008000ULL) != 0)
            break;
        // Takes the low byte of each of the four lanes, in order, as four ASCII bytes.
        const quint32 b = static_cast<quint32>((w & 0xFFu) | ((w >> 8) & 0xFF00u) | ((w >> 16) & 0xFF0000u) | ((w >> 24) & 0xFF000000u));
        std::memcpy(d, &b, sizeof b);
        d += 4;
    }
#endif
    for (; k < n; ++k) {
        const char16_t u = p[k];
        // The bytes written so far are overwritten, as the UTF-8 of the whole text starts again at
        // inicio.
        if (u >= 128) {   // not ASCII: the whole text converted
            QString t = contenido.toString();
            t.replace(QLatin1String("''"), QLatin1String("'"));
            const QByteArray b = t.toUtf8();
            std::memcpy(inicio, b.constData(), size_t(b.size()));
            return inicio + b.size();
        }
        *d++ = static_cast<char>(u);
        // Only the first of two quotes is written. The cutter's scan ends a literal only at a lone
        // quote, so inside it quotes come in pairs.
        if (u == '\'') ++k;   // '' is one quote
    }
    return d;
}

// At most this many literals are lifted from one piece; later candidates stay in its text.
constexpr int kParametrosMaximos = 999;

// Character classes of the cutter, as the reader decides them, looked up for ASCII.
enum : unsigned char { kEspacio = 1, kInicio = 2, kParte = 4, kDigito = 8 };
// Compile-time table giving, for each ASCII code, the same answers as the reader's predicates, so
// the cutter avoids QChar calls for ASCII.
struct ClasesAscii {
    unsigned char c[128] = {};
    constexpr ClasesAscii()
    {
        for (int k = 0; k < 128; ++k) {
            const bool letra = (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
            const bool digito = k >= '0' && k <= '9';
            const bool espacio = k == ' ' || (k >= 9 && k <= 13);
            const bool inicio = letra || k == '_' || k == '#';
            const bool parte = letra || digito || k == '_' || k == '#' || k == '$' || k == '@';
            c[k] = static_cast<unsigned char>((espacio ? kEspacio : 0) | (inicio ? kInicio : 0) | (parte ? kParte : 0)
                                              | (digito ? kDigito : 0));
        }
    }
};
constexpr ClasesAscii kClases;

// ASCII reads the table; any other character goes to the given Unicode predicate.
inline bool Es(QChar q, unsigned char clase, bool (*otro)(QChar))
{
    const char16_t u = q.unicode();
    return u < 128 ? (kClases.c[u] & clase) != 0 : otro(q);
}
bool EspacioUnicode(QChar q) { return q.isSpace(); }
bool DigitoUnicode(QChar q) { return q.isDigit(); }
inline bool EsEspacio(QChar q) { return Es(q, kEspacio, EspacioUnicode); }
inline bool EsDigito(QChar q) { return Es(q, kDigito, DigitoUnicode); }
inline bool EsInicio(QChar q) { return Es(q, kInicio, EsInicioPalabra); }
inline bool EsParte(QChar q) { return Es(q, kParte, EsParteDePalabra); }

} // namespace

// Cuts a batch into pieces at top-level statement words. From each piece it lifts the text
// literals and short integer literals that stand where an expression does, storing them in
// lote.literales and lote.bytes and leaving a marker in the piece's form. It returns false, with
// lote partly filled, when it cannot cut the input: an unclosed comment, literal, name or
// parenthesis, too deep nesting, a '?' or a marker character. With conModelo, a piece whose
// literals were all lifted becomes a model that the next piece is matched against as text.
bool TraductorSqlServer::Trocea(const QString &texto, LoteTroceado &lote, bool conModelo)
{
    lote.trozos.clear();
    lote.literales.clear();
    lote.bytes.clear();
    lote.literales.reserve(static_cast<size_t>(texto.size() / 16));   // address space only: pages are touched as filled
    lote.bytes.reserve(static_cast<int>(texto.size() / 4));
    lote.trozos.reserve(static_cast<size_t>(texto.size() / 256));
    const QChar *s = texto.constData();
    const int n = static_cast<int>(texto.size());
    // Stack of parenthesis levels; the bottom entry is the top level and is reset for each piece.
    std::vector<Nivel> niveles(1);
    // candidatos and levanta run in parallel: levanta[k] says whether candidate k may be lifted.
    std::vector<Candidato> candidatos;
    std::vector<char> levanta;
    // The last two tokens, which decide whether a literal may be lifted and where TOP's count
    // stands.
    Previo previo, antes;
    int inicioTrozo = 0;
    int tokensTrozo = 0;
    bool vetado = false;        // this piece keeps its literals (a query, a call, a definition)
    bool pendiente = false;     // after IF or ELSE: the next statement belongs to it
    bool beginSinTipo = false;  // a BEGIN whose next word says whether it opens a block
    int bloques = 0;            // open BEGIN ... END and CASE ... END at the top level

    // Snapshot of the last suitable piece: its form, where its markers stand, and the cutter's
    // state at its end, restored when a later piece matches it.
    struct Modelo {
        bool valido = false;
        QString forma;
        std::vector<int> marcas;   // where its literals stand in the form
        Nivel raiz;
        Previo previo, antes;
        int tokens = 0;
        bool pendiente = false, beginSinTipo = false;
        int bloques = 0;
    } modelo;
    int i = 0;
    int finModelo = -1;   // where the piece the model matched ends
    std::vector<int> elegidos;
    // Closes the piece from inicioTrozo to fin: it stores the chosen literals, gives the piece a
    // form and resets the per-piece state. fin is where the next cut word starts, so spaces and
    // comments before it stay in this piece.
    auto cierraTrozo = [&](int fin) {
        TrozoLote t;
        t.primerLiteral = static_cast<int>(lote.literales.size());
        elegidos.clear();
        // A vetoed piece lifts nothing; otherwise liftable candidates are chosen in text order, up
        // to the limit.
        for (size_t k = 0; k < candidatos.size() && !vetado; ++k)
            if (levanta[k] && elegidos.size() < static_cast<size_t>(kParametrosMaximos)) elegidos.push_back(static_cast<int>(k));
        // The piece's texts written in one stretch of bytes, made large enough first.
        qsizetype sitio = 0;
        for (int k : elegidos) sitio += candidatos[static_cast<size_t>(k)].largo;
        const qsizetype base = lote.bytes.size();
        // Three bytes per UTF-16 code unit is the most UTF-8 needs, and largo counts doubled
        // quotes twice, so the unescaped text always fits; the surplus is trimmed below.
        lote.bytes.resize(base + 3 * sitio);
        char *const bytes = lote.bytes.data();
        char *d = bytes + base;
        // Written in place: a record built aside and copied in stalls on reading back its parts.
        lote.literales.resize(lote.literales.size() + elegidos.size());
        LiteralLote *escrito = lote.literales.data() + t.primerLiteral;
        for (int k : elegidos) {
            const Candidato &c = candidatos[static_cast<size_t>(k)];
            LiteralLote &l = *escrito++;
            l.esTexto = c.esTexto;
            if (c.esTexto) {
                // Texts are stored as an offset and a length into lote.bytes, since the buffer may
                // move when it grows for later pieces.
                l.desde = static_cast<int>(d - bytes);
                d = EscribeUtf8(d, QStringView(s + c.contenido, c.largo));
                l.largo = static_cast<int>(d - bytes) - l.desde;
            } else {
                qint64 v = 0;
                // Candidates have at most 18 ASCII digits, so the value fits in qint64; 042 gives
                // 42.
                for (int m = c.ini; m < c.fin; ++m) v = v * 10 + (s[m].unicode() - '0');
                l.entero = v;
            }
        }
        lote.bytes.truncate(d - bytes);
        // The same form as the piece before shares its text; a piece the model matched to its end has it.
        const bool comoElModelo = fin == finModelo;
        finModelo = -1;
        bool igual = !lote.trozos.empty();
        if (comoElModelo) {
            t.forma = modelo.forma;
        } else if (igual) {
            const QString &previa = lote.trozos.back().forma;
            // Compares the piece with the previous form stretch by stretch, expecting a marker of
            // the same kind between stretches. UPDATE t SET a = 1 and UPDATE t SET a = 2 both read
            // as UPDATE t SET a = followed by a number marker, so the second piece shares the
            // first's string.
            qsizetype pos = 0;
            int desde = inicioTrozo;
            for (size_t m = 0; m <= elegidos.size() && igual; ++m) {
                const bool ultimo = m == elegidos.size();
                const Candidato *c = ultimo ? nullptr : &candidatos[static_cast<size_t>(elegidos[m])];
                const QStringView tramo(s + desde, (ultimo ? fin : c->ini) - desde);
                // The previous form must hold the stretch and, except after the last stretch, one
                // more character for the marker.
                if (previa.size() < pos + tramo.size() + (ultimo ? 0 : 1)
                    || QStringView(previa).mid(pos, tramo.size()) != tramo) {
                    igual = false;
                    break;
                }
                pos += tramo.size();
                if (ultimo) {
                    // The last stretch must end the previous form exactly.
                    igual = pos == previa.size();
                } else {
                    if (previa[pos].unicode() != (c->esTexto ? kMarcaTexto : kMarcaNumero)) igual = false;
                    ++pos;
                    desde = c->fin;
                }
            }
            if (igual) t.forma = previa;
        }
        // Otherwise the form is built by copying the stretches and putting a marker in place of
        // each chosen literal.
        if (!igual && !comoElModelo) {
            t.forma.reserve(fin - inicioTrozo);
            int desde = inicioTrozo;
            for (int k : elegidos) {
                const Candidato &c = candidatos[static_cast<size_t>(k)];
                t.forma.append(QStringView(s + desde, c.ini - desde));
                t.forma.append(QChar(c.esTexto ? kMarcaTexto : kMarcaNumero));
                desde = c.fin;
            }
            t.forma.append(QStringView(s + desde, fin - desde));
        }
        t.literales = static_cast<int>(lote.literales.size()) - t.primerLiteral;
        // The piece as a model for the next: every literal lifted, and the cutter's state at its end.
        modelo.valido = conModelo && !vetado && elegidos.size() == candidatos.size() && niveles.size() == 1;
        if (modelo.valido) {
            // The marker positions are recomputed only when the form is a different string; a form
            // shared with the model keeps them.
            if (modelo.forma.constData() != t.forma.constData() || modelo.forma.size() != t.forma.size()) {
                modelo.forma = t.forma;
                modelo.marcas.clear();
                const QChar *f = modelo.forma.constData();
                for (qsizetype k = 0; k < modelo.forma.size(); ++k)
                    if (f[k].unicode() == kMarcaTexto || f[k].unicode() == kMarcaNumero) modelo.marcas.push_back(static_cast<int>(k));
            }
            modelo.raiz = niveles[0];
            modelo.previo = previo;
            modelo.antes = antes;
            modelo.tokens = tokensTrozo;
            modelo.pendiente = pendiente;
            modelo.beginSinTipo = beginSinTipo;
            modelo.bloques = bloques;
        }
        lote.trozos.push_back(std::move(t));
        candidatos.clear();
        levanta.clear();
        // The next piece starts where this one ended.
        inicioTrozo = fin;
        tokensTrozo = 0;
        vetado = false;
        // Only the top level can remain open at a cut, so resetting it clears the ORDER BY and
        // list state for the next piece.
        niveles[0] = Nivel();
    };
    // Records a token: the previous one moves to antes, and the piece's token count grows.
    auto pasa = [&](const Previo &p) {
        antes = previo;
        previo = p;
        ++tokensTrozo;
    };
    // A piece starting at desde that repeats the model's text, literals aside: the cutter skips to its
    // end with the state it would reach token by token. False, changing nothing, when it differs.
    auto comoModelo = [&](int desde) {
        // Matching starts where a cut word begins, and the model is tried only right after a piece
        // was closed.
        if (!modelo.valido) return false;
        const QString &f = modelo.forma;
        int j = desde;
        qsizetype fpos = 0;
        // Compares the input from j with the form from fpos up to hasta, and advances j on
        // success; it fails when the input is shorter.
        auto igualHasta = [&](qsizetype hasta) {
            const qsizetype largo = hasta - fpos;
            if (j + largo > n) return false;
            if (largo <= 4) {   // the commas between values: a call to memcmp costs more than the compare
                const QChar *a = s + j, *b = f.constData() + fpos;
                for (qsizetype k = 0; k < largo; ++k)
                    if (a[k] != b[k]) return false;
            } else if (std::memcmp(s + j, f.constData() + fpos, size_t(largo) * sizeof(QChar)) != 0) {
                return false;
            }
            j += static_cast<int>(largo);
            return true;
        };
        bool bien = true;
        // One candidate a marker, written in place.
        candidatos.resize(modelo.marcas.size());
        levanta.assign(modelo.marcas.size(), 1);
        for (size_t m = 0; m < modelo.marcas.size() && bien; ++m) {
            const int marca = modelo.marcas[m];
            if (!igualHasta(marca)) { bien = false; break; }
            fpos = marca + 1;
            const int ini = j;
            if (f[marca].unicode() == kMarcaTexto) {
                // A text marker accepts both 'x' and N'x', as the cutter's own scan does.
                const bool prefijoN = j + 1 < n && (s[j] == QLatin1Char('N') || s[j] == QLatin1Char('n')) && s[j + 1] == QLatin1Char('\'');
                if (!prefijoN && (j >= n || s[j] != QLatin1Char('\''))) { bien = false; break; }
                j += prefijoN ? 2 : 1;
                const int contenido = j;
                for (;;) {
                    // The cutter never lifts a text that contains a NUL, so such a text cannot
                    // match a marker; neither can an unclosed one.
                    if (j >= n || s[j].unicode() == 0) { bien = false; break; }
                    if (s[j] == QLatin1Char('\'')) {
                        if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { j += 2; continue; }
                        break;
                    }
                    ++j;
                }
                if (!bien) break;
                candidatos[m] = {ini, j + 1, contenido, j - contenido, true};
                ++j;
            } else {
                while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') ++j;
                // Exactly a number the cutter lifts: plain digits, no more of a number after them.
                if (j == ini || j - ini > 18 || (j < n && (EsDigito(s[j]) || s[j] == QLatin1Char('.')))) { bien = false; break; }
                // An exponent after the digits makes the token a different number in the cutter's
                // reading, so the match fails.
                if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
                    if (k < n && EsDigito(s[k])) { bien = false; break; }
                }
                candidatos[m] = {ini, j, 0, 0, false};
            }
        }
        // The text after the last marker must match the form's tail exactly.
        if (bien) bien = igualHasta(f.size());
        if (!bien) {
            candidatos.clear();
            levanta.clear();
            return false;
        }
        // The state saved at the model's end is what scanning the same tokens would reach, since
        // only the literal values differ.
        niveles[0] = modelo.raiz;
        previo = modelo.previo;
        antes = modelo.antes;
        tokensTrozo = modelo.tokens;
        pendiente = modelo.pendiente;
        beginSinTipo = modelo.beginSinTipo;
        bloques = modelo.bloques;
        i = j;
        // Tells cierraTrozo that the piece matched up to here and can take the model's form.
        finModelo = j;
        return true;
    };

    // Token-by-token scan that tracks only what cutting and lifting need.
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (EsEspacio(c)) { ++i; continue; }
        // The markers are reserved for forms, so an input holding them cannot be cut.
        if (u == kMarcaTexto || u == kMarcaNumero) return false;
        if (u == '-' && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (u == '/' && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int fin = static_cast<int>(texto.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment makes the text impossible to cut.
            if (fin < 0) return false;
            i = fin + 2;
            continue;
        }
        // The first token after BEGIN decides its kind. TRAN or TRANSACTION starts a transaction;
        // anything else, a parenthesis included, opens a block that holds back further cuts until
        // its END.
        if (beginSinTipo && u != '(' && u != ')') {
            beginSinTipo = false;
            bool transaccion = false;
            if (EsInicio(c)) {
                int j = i + 1;
                while (j < n && EsParte(s[j])) ++j;
                const PalabraTrozo w = ClasificaTrozo(s + i, j - i);
                transaccion = w == PTran || w == PTransaction;
            }
            if (!transaccion) ++bloques;
        } else if (beginSinTipo) {
            beginSinTipo = false;
            ++bloques;
        }
        if (u == '(') {
            Nivel nuevo;
            // Numbers and texts inside CONVERT or CAST, such as the 10 of varchar(10) or a style
            // code, stay in the text.
            nuevo.convierte = niveles.back().convierte || previo.EsPal(PConvert) || previo.EsPal(PCast);
            // VALUES (…) and IN (…) are lists in which a text after '(' or ',' is a value.
            nuevo.listaDeValores = previo.EsPal(PValues) || previo.EsPal(PIn);
            niveles.push_back(nuevo);
            // The same depth bound as the reader's.
            if (niveles.size() > static_cast<size_t>(kProfundidadMaxima)) return false;
            pasa({Previo::Sim, POtra, u, 0});
            ++i;
            continue;
        }
        if (u == ')') {
            // A ')' with no open parenthesis.
            if (niveles.size() <= 1) return false;
            niveles.pop_back();
            pasa({Previo::Otro, POtra, 0, 0});
            ++i;
            continue;
        }
        // The N of N'x' belongs to the literal, whose candidate starts at the N.
        const bool prefijoN = (u == 'N' || u == 'n') && i + 1 < n && s[i + 1] == QLatin1Char('\'');
        if (prefijoN || u == '\'') {
            const int ini = i;
            i += prefijoN ? 2 : 1;
            const int contenido = i;
            bool conNulo = false;
            for (;;) {
                // The text ended inside a literal.
                if (i >= n) return false;
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                    break;
                }
                if (s[i].unicode() == 0) conNulo = true;
                ++i;
            }
            const int largo = i - contenido;
            ++i;
            const Nivel &nv = niveles.back();
            candidatos.push_back({ini, i, contenido, largo, true});
            // A text is liftable when it holds no NUL, is not inside CONVERT or CAST, and stands
            // where an expression does: in a = 'x' it does, in SELECT 'x' it does not.
            levanta.push_back(!conNulo && !nv.convierte && TextoEnExpresion(previo, nv.listaDeValores));
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        // Bracketed and double-quoted names are skipped whole, doubled closers included.
        if (u == '[' || u == '"') {
            const QChar cierre = u == '[' ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            for (;;) {
                if (i >= n) return false;
                if (s[i] == cierre) {
                    if (i + 1 < n && s[i + 1] == cierre) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        // Numbers are scanned the way the reader scans them; only runs of ASCII digits become
        // candidates.
        if (EsDigito(c) || (u == '.' && i + 1 < n && EsDigito(s[i + 1]))) {
            const int ini = i;
            bool soloDigitos = true;
            while (i < n && (EsDigito(s[i]) || s[i] == QLatin1Char('.'))) {
                if (s[i].unicode() < '0' || s[i].unicode() > '9') soloDigitos = false;
                ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
                if (j < n && EsDigito(s[j])) {
                    soloDigitos = false;
                    i = j;
                    while (i < n && EsDigito(s[i])) ++i;
                }
            }
            const Nivel &nv = niveles.back();
            // Up to 18 digits always fits in qint64, since 999999999999999999 is below 2^63.
            if (soloDigitos && i - ini <= 18) {
                candidatos.push_back({ini, i, 0, 0, false});
                // Not lifted inside CONVERT or CAST, after ORDER BY or GROUP BY on this level,
                // after TOP, in TOP (n), or after a '.'; so SELECT TOP 10 and ORDER BY 2 keep
                // their numbers.
                levanta.push_back(!nv.convierte && !nv.ordenado && !previo.EsPal(PTop) && !previo.EsSim('.')
                                  && !(previo.EsSim('(') && antes.EsPal(PTop)));
            }
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        if (u == '@') {
            ++i;
            while (i < n && EsParte(s[i])) ++i;
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        if (EsInicio(c)) {
            const int ini = i++;
            while (i < n && EsParte(s[i])) ++i;
            const PalabraTrozo w = ClasificaTrozo(s + ini, i - ini);
            Nivel &nv = niveles.back();
            // A SELECT inside VALUES or IN ends the list rule for the rest of that level.
            if (w == PSelect) nv.listaDeValores = false;
            // Stays set for the rest of the level, which for the top level means until the piece
            // closes.
            if (w == POrder || w == PGroup) nv.ordenado = true;
            if (niveles.size() == 1) {
                const bool corte = w == PIf || w == PBegin || w == PCommit || w == PRollback || w == PInsert
                    || w == PUpdate || w == PDelete;
                // A cut happens before IF, BEGIN, COMMIT, ROLLBACK, INSERT, UPDATE or DELETE under
                // four conditions. The piece must already have tokens, no IF or ELSE may be
                // waiting for its statement, and no BEGIN or CASE block may be open. The word must
                // also not follow ON, as in ON DELETE CASCADE.
                if (corte && tokensTrozo > 0 && !pendiente && bloques == 0 && !previo.EsPal(POn)) {
                    cierraTrozo(ini);
                    // When the new piece repeats the model, scanning jumps to the end of the
                    // match.
                    if (comoModelo(ini)) continue;
                }
                // The statement an IF or ELSE was waiting for has begun.
                if (corte || w == PSelect || w == PExec) pendiente = false;
                if (w == PIf) pendiente = true;
                if (w == PElse && bloques == 0) pendiente = true;
                // Queries, calls and definitions keep their literals, so the whole piece lifts
                // nothing.
                if (w == PSelect || w == PExec || w == PCreate || w == PAlter || w == PDrop) vetado = true;
                // CASE and END are counted together with BEGIN blocks, so an END inside a CASE
                // does not close a block.
                if (w == PCase) ++bloques;
                if (w == PEnd && bloques > 0) --bloques;
                if (w == PBegin) beginSinTipo = true;
            }
            pasa({Previo::Pal, w, 0, 0});
            continue;
        }
        if (i + 1 < n) {
            const char16_t v = s[i + 1].unicode();
            const bool doble = (u == '<' && (v == '>' || v == '=')) || (u == '!' && (v == '=' || v == '<' || v == '>'))
                || (u == '>' && v == '=') || (u == '|' && v == '|');
            if (doble) {
                pasa({Previo::Sim, POtra, u, v});
                i += 2;
                continue;
            }
        }
        if (u == '?') return false;   // a parameter of the text's own would share numbers with ours
        pasa({Previo::Sim, POtra, u, 0});
        ++i;
    }
    // A parenthesis still open at the end means the text cannot be cut.
    if (niveles.size() != 1) return false;
    cierraTrozo(n);
    return true;
}

// Recurses into the IF and block bodies, then rewrites each marked INSERT or UPDATE so its values
// pass through SQLSRV_VALOR. The flag is cleared afterwards, so a second call wraps nothing twice.
void TraductorSqlServer::ConvierteValores(std::vector<Instruccion> &programa)
{
    for (Instruccion &ins : programa) {
        ConvierteValores(ins.entonces);
        ConvierteValores(ins.sino);
        if (!ins.escribeValores) continue;
        // The sql is already translated text, read again by a plain reader.
        try {
            Lector lector(ins.sql);
            Lista s = lector.LeeTodo();
            if (!s.empty() && EsPalabra(s[0], "INSERT")) ConvierteValoresInsert(s);
            else ConvierteValoresUpdate(s);
            ins.sql = Serializa(s);
        } catch (const ErrorTraduccion &) {
            // left as it is: the engine then stores the value as given
        }
        ins.escribeValores = false;
    }
}

// Reads a form with markers switched on, so the lifted literals become ?1, ?2, … in the order the
// cutter stored the piece's literals, then parses the form like any batch.
std::vector<Instruccion> TraductorSqlServer::TraduceForma(const QString &forma)
{
    Lector lector(forma, true);
    Analizador a(lector.LeeTodo());
    return a.Todo();
}

// Gives the single table that a simple SELECT reads from, unquoted and without its schema. The
// result is empty when the text cannot be read, does not start with SELECT or has no FROM. It is
// also empty when a join, a table list or a union comes before WHERE, ORDER or GROUP.
QString TraductorSqlServer::TablaBase(const QString &select)
{
    Lista l;
    try {
        Lector lector(select);
        l = lector.LeeTodo();
    } catch (const ErrorTraduccion &) {
        return QString();
    }
    size_t k = 0;
    while (k < l.size() && !EsPalabra(l[k], "FROM")) ++k;
    if (k >= l.size() || !EsPalabra(l[0], "SELECT")) return QString();
    ++k;
    QString nombre;
    // Walks the dotted name after FROM, keeping its last part: FROM dbo.t gives t. A keyword right
    // after FROM ends the walk with no name.
    while (k < l.size() && (l[k].tipo == Palabra || l[k].tipo == Identificador)) {
        if (l[k].tipo == Palabra && EsClave(l[k])) break;
        nombre = l[k].texto;
        if (l[k].tipo == Identificador)
            nombre = nombre.mid(1, nombre.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        ++k;
        if (EsSimboloEn(l, k, ".")) ++k;
        else break;
    }
    if (nombre.isEmpty()) return QString();
    // A join or a list of tables has no single base table.
    for (size_t m = k; m < l.size(); ++m) {
        // Example: SELECT a FROM t x WHERE b = 1 gives t, while FROM t JOIN u ON … gives an empty
        // name.
        if (EsPalabra(l[m], "JOIN") || EsSimbolo(l[m], ",") || EsPalabra(l[m], "UNION")) return QString();
        if (EsPalabra(l[m], "WHERE") || EsPalabra(l[m], "ORDER") || EsPalabra(l[m], "GROUP")) break;
    }
    return nombre;
}

// Doubles any inner double quotes and wraps the name in double quotes: a"b gives "a""b".
QString TraductorSqlServer::CitaIdentificador(const QString &nombre)
{
    QString n = nombre;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace ADODB
