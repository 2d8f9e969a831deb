// Reads T-SQL text into the translator's nodes, and the words the translator knows.
#include "ado/sqlite/traduccion/nodostsql.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ADODB {
namespace tsql {

// Only a Palabra looks up its upper-cased form and classes; any other type keeps mayus empty and
// banderas 0, so EsPalabra and EsClave are false for it.
Nodo::Nodo(TipoNodo t, const QString &x, std::vector<Nodo> h) : tipo(t), texto(x), hijos(std::move(h))
{
    if (t == Palabra) ConocePalabra(x, mayus, banderas);
}

Nodo::Nodo(TipoNodo t, QString &&x) : tipo(t), texto(std::move(x))
{
    // The lookup reads the member texto, not x, because x has just been moved from.
    if (t == Palabra) ConocePalabra(texto, mayus, banderas);
}

// One shared string per punctuation character, so symbols cost no allocation.
const QString &Puntuacion(QChar c)
{
    // Built once, on first call: only printable ASCII, 33 to 126, gets a one-character string, and
    // each call for such a character returns a reference to the same entry.
    static const std::vector<QString> tabla = [] {
        std::vector<QString> t(128);
        for (int k = 33; k < 127; ++k) t[static_cast<size_t>(k)] = QString(QChar(k));
        return t;
    }();
    // Characters from 128 up go through this per-thread string, so the reference returned for one
    // stays valid only until the next such call on the same thread.
    static thread_local QString otro;
    if (c.unicode() < 128) return tabla[c.unicode()];
    otro = QString(c);
    return otro;
}

namespace {

// Walks s once with the cursor i, building a flat list per level; each '(' recurses into a Grupo
// node, and the recursion shares i, so each call resumes where the one below stopped.
class Lector {
public:
    // Holds a reference to t, so the text must outlive the reader; formas turns the marker
    // characters into numbered literals.
    explicit Lector(const QString &t, bool formas = false) : s(t), conMarcas(formas) {}

    // Whether the text has a token RevisaAjenas or AsignacionesCompuestas look for.
    bool ajenas = false;

    Lista LeeTodo()
    {
        Lista raiz;
        // For example, 60 characters reserve 60 / 6 + 4 = 14 nodes; long texts stop at 4096.
        raiz.reserve(std::min<size_t>(static_cast<size_t>(s.size() / 6) + 4, 4096));   // about one token in six characters
        LeeLista(raiz, 0);
        // LeeLista returns at the first ')' that closes no group of its own and leaves i on it, so
        // stopping before the end at depth 0 means a stray ')'.
        if (i < s.size())
            throw ErrorTraduccion(QStringLiteral("paréntesis de cierre sin apertura"));
        return raiz;
    }

private:
    const QString &s;
    // Shared by every level of the recursion; each token read moves it past its last character.
    int i = 0;
    bool conMarcas = false;
    // Counts markers across all groups, so they become "?1", "?2", ... in the order read.
    int marcas = 0;

    // The significant digits of a number's text, without its point and exponent.
    static QString Cifras(const QString &numero)
    {
        // The text is cut at the first 'e' of either case: "1.2300e5" keeps "1.2300", then
        // "12300", and trimming zeros at both ends gives "123"; "0.00120" gives "12".
        QString c = numero.left(numero.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive) < 0
                                    ? numero.size() : numero.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
        c.remove(QLatin1Char('.'));
        c.remove(QLatin1Char('-'));
        qsizetype a = 0, b = c.size();
        while (a < b && c[a] == QLatin1Char('0')) ++a;
        while (b > a && c[b - 1] == QLatin1Char('0')) --b;
        return c.mid(a, b - a);
    }

    // A number literal the engine keeps as it is: a whole number of 64 bits, or a value a double
    // holds exactly (the shortest text of the double has its digits); any other would be rounded.
    static void SinRedondeo(const QString &numero)
    {
        // Exponent forms are returned without a check.
        if (numero.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return;   // a float
        if (!numero.contains(QLatin1Char('.'))) {
            bool entero = false;
            // A literal with no point that fits a qlonglong is kept; "9223372036854775808" does
            // not fit and goes on to the double check.
            numero.toLongLong(&entero);
            if (entero) return;
        }
        // The shortest text that reads back as the same double; if its significant digits differ
        // from the literal's, the double lost some. For example "1234567890123456789.0" becomes
        // "1.2345678901234568e+18", digits "12345678901234568" against "1234567890123456789", so
        // it throws.
        const QString doble = QString::number(numero.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (Cifras(numero) != Cifras(doble))
            throw ErrorTraduccion(QStringLiteral("número que un double no guarda sin redondeo: ") + numero);
    }

    // A word as a node; a known word written in capitals shares the text of its upper-cased form.
    static void AgregaPalabra(Lista &destino, QStringView palabra)
    {
        // The node is appended first and filled in place, so the lookup writes straight into its
        // mayus and banderas.
        Nodo &w = destino.emplace_back();
        w.tipo = Palabra;
        ConocePalabra(palabra, w.mayus, w.banderas);
        // A word in mixed or lower case, such as "Select", gets its own string from the view.
        w.texto = !w.mayus.isEmpty() && palabra == w.mayus ? w.mayus : palabra.toString();
    }

    // Appends the tokens of one level to destino until the text ends or an unmatched ')' is met;
    // that ')' is left for the caller, which consumes it for a group or reports it at depth 0.
    void LeeLista(Lista &destino, int profundidad)
    {
        // With kProfundidadMaxima at 200, the group opened at depth 201 throws, which bounds the
        // recursion.
        if (profundidad > kProfundidadMaxima)
            throw ErrorTraduccion(QStringLiteral("anidamiento de paréntesis excesivo"));
        const int n = s.size();
        const QChar *p = s.constData();
        while (i < n) {
            const QChar c = p[i];
            // Only when reading a form: each marker becomes a Texto or Numero node named by the
            // next count, as in "?3".
            if (conMarcas && (c.unicode() == kMarcaTexto || c.unicode() == kMarcaNumero)) {
                ++i;
                destino.push_back(Nodo{c.unicode() == kMarcaTexto ? Texto : Numero,
                                       QLatin1Char('?') + QString::number(++marcas), {}});
                continue;
            }
            // A lone '?' with no digit after it is left to lexico::Lee.
            if (c == QLatin1Char('?') && i + 1 < n && p[i + 1].isDigit()) {   // a parameter of native text
                const int ini = i++;
                while (i < n && p[i].isDigit()) ++i;
                destino.emplace_back(Texto, s.mid(ini, i - ini));
                continue;
            }
            if (c.isSpace()) { ++i; continue; }
            // EsTextoN keeps N'...' out of this path, so it reaches lexico::Lee and is read as a
            // Texto with its prefix noted.
            if (lexico::EsInicioPalabra(c) && !lexico::EsTextoN(p, n, i)) {   // the commonest token, read here
                const int fin = lexico::FinPalabra(p, n, i);
                AgregaPalabra(destino, QStringView(p + i, fin - i));
                // Once true, ajenas stays true; a word starting with '#' sets it as well as any
                // word with kAjena.
                ajenas = ajenas || (destino.back().banderas & kAjena) || c == QLatin1Char('#');
                i = fin;
                continue;
            }
            // Every other token: lexico::Lee gives its class and the bounds [desde, fin) in the
            // text.
            const lexico::Token t = lexico::Lee(p, n, i);
            switch (t.clase) {
            case lexico::Clase::Espacio: i = t.fin; continue;
            case lexico::Clase::Comentario:
                // A closed comment is skipped and leaves no node.
                if (!t.cerrado) throw ErrorTraduccion(QStringLiteral("comentario sin cerrar"));
                i = t.fin;
                continue;
            case lexico::Clase::Abre: {
                ++i;
                Nodo g;
                g.tipo = Grupo;
                {   // room for about one token in three characters up to the first ')' ahead
                    // For example, a ')' found 30 characters ahead reserves 30 / 3 + 1 = 11
                    // children; the scan stops after 240 characters, so at most 81 are reserved.
                    int cierre = i;
                    while (cierre < n && cierre - i < 240 && p[cierre] != QLatin1Char(')')) ++cierre;
                    g.hijos.reserve(static_cast<size_t>((cierre - i) / 3 + 1));
                }
                LeeLista(g.hijos, profundidad + 1);
                // The recursion ended at the end of the text, not on a ')'.
                if (i >= n) throw ErrorTraduccion(QStringLiteral("paréntesis sin cerrar"));
                ++i;   // ')'
                destino.push_back(std::move(g));
                continue;
            }
            case lexico::Clase::Cierra: return;   // at depth 0 reported by LeeTodo
            case lexico::Clase::Texto: {
                if (!t.cerrado) throw ErrorTraduccion(QStringLiteral("literal de texto sin cerrar"));
                // With the N prefix, the node keeps the quoted literal without the N, and kTextoN
                // records that it was there.
                const int ini = t.prefijoN ? t.desde + 1 : t.desde;   // N'...' is an ordinary literal here, but for LIKE
                destino.emplace_back(Texto, s.mid(ini, t.fin - ini));
                if (t.prefijoN) destino.back().banderas = kTextoN;
                break;
            }
            case lexico::Clase::Corchetes: {
                if (!t.cerrado) throw ErrorTraduccion(QStringLiteral("identificador entre corchetes sin cerrar"));
                // The brackets are dropped and each "]]" becomes "]": "[a]]b]" gives a]b, which
                // CitaIdentificador then quotes again.
                QString nombre = s.mid(t.desde + 1, t.fin - t.desde - 2);
                nombre.replace(QLatin1String("]]"), QLatin1String("]"));
                destino.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
                break;
            }
            case lexico::Clase::Comillas:
                if (!t.cerrado) throw ErrorTraduccion(QStringLiteral("identificador entre comillas sin cerrar"));
                // The double-quoted name is kept with its quotes; NombreSinCitar removes them when
                // the name is needed.
                destino.emplace_back(Identificador, s.mid(t.desde, t.fin - t.desde));
                break;
            case lexico::Clase::Numero:
                destino.emplace_back(Numero, s.mid(t.desde, t.fin - t.desde));
                // Only literals longer than 15 characters are checked; "3.14" never is.
                if (t.fin - t.desde > 15) SinRedondeo(destino.back().texto);
                break;
            case lexico::Clase::Variable: destino.emplace_back(Variable, s.mid(t.desde, t.fin - t.desde)); break;
            case lexico::Clase::Palabra:
                AgregaPalabra(destino, QStringView(p + t.desde, t.fin - t.desde));
                ajenas = ajenas || (destino.back().banderas & kAjena) || c == QLatin1Char('#');
                break;
            case lexico::Clase::Simbolo:
                // Two-character symbols from lexico::Lee get a string of their own; one-character
                // symbols share the table of Puntuacion.
                if (t.fin - t.desde == 2) {
                    destino.emplace_back(Simbolo, s.mid(t.desde, 2));
                    break;
                }
                // $, `, *= or =*, and an operator before = (a compound assignment)
                if (!ajenas && (c == QLatin1Char('$') || c == QLatin1Char('`')
                                || (c == QLatin1Char('=') && !destino.empty() && destino.back().tipo == Simbolo && destino.back().texto.size() == 1)
                                || (c == QLatin1Char('*') && !destino.empty() && EsSimbolo(destino.back(), "="))))
                    ajenas = true;
                destino.push_back(Nodo{Simbolo, Puntuacion(c), {}});
                break;
            }
            // Every case that breaks out of the switch moves past its token here; the cases that
            // continue have already set i.
            i = t.fin;
        }
    }
};

} // namespace

// When reading throws, the exception passes through and *ajenas is left untouched; a null ajenas
// skips it.
Lista LeeNodos(const QString &texto, bool formas, bool *ajenas)
{
    Lector lector(texto, formas);
    Lista l = lector.LeeTodo();
    if (ajenas) *ajenas = lector.ajenas;
    return l;
}


void InsertaColacion(Lista &l, size_t k)
{
    // Built once; both are Palabra nodes, so their constructor gives them mayus and classes,
    // COLLATE among them kClave.
    static const Nodo par[] = {Nodo{Palabra, QStringLiteral("COLLATE"), {}}, Nodo{Palabra, QStringLiteral("SQLSRV"), {}}};
    // Copies of the pair go in; k equal to l.size() appends them.
    l.insert(l.begin() + static_cast<long>(k), std::begin(par), std::end(par));
}

// The lookup is redone so mayus and banderas follow the new text; tipo is left as it was.
void Renombra(Nodo &n, const QString &texto)
{
    n.texto = texto;
    ConocePalabra(texto, n.mayus, n.banderas);
}

// Empty for any other node type and for words the translator does not know.
QString Mayus(const Nodo &n) { return n.tipo == Palabra ? n.mayus : QString(); }

QString NombreSinCitar(const Nodo &n)
{
    if (n.tipo == Palabra) return n.texto;
    // A double-quoted name loses its quotes and each doubled quote is halved: "a""b" gives a"b.
    if (n.tipo == Identificador && n.texto.size() >= 2)
        return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return QString();
}

const QSet<QString> &PalabrasClave()
{
    // Built once, on first use; its words get kClave in ConocePalabra's table, which EsClave
    // reads.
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

bool EsClave(const Nodo &n) { return n.tipo == Palabra && (n.banderas & kClave); }

const QSet<QString> &SugerenciasTabla()
{
    // Its words get kSugerencia, which EsGrupoDeSugerencias tests.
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
    if (g.tipo != Grupo || g.hijos.empty()) return false;
    for (size_t k = 0; k < g.hijos.size(); ++k) {
        const Nodo &h = g.hijos[k];
        // Odd positions must hold commas and even ones hint words: (NOLOCK ROWLOCK) fails at index
        // 1, which is a word.
        if (k % 2 == 1) {
            if (!EsSimbolo(h, ",")) return false;
        } else if (h.tipo != Palabra || !(h.banderas & kSugerencia)) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether node k is written against the one before it, with no blank between.
bool Pegado(const Lista &l, size_t k)
{
    // the character of a one-character symbol, else 0
    auto signo = [](const Nodo &x) { return x.tipo == Simbolo && x.texto.size() == 1 ? x.texto.front().unicode() : u'\0'; };
    // Reads l[k - 1], so k must be at least 1; both callers test k > 0 first.
    const Nodo &n = l[k];
    const char16_t c = signo(n);
    // No blank goes before '.', ',' or ')', after '.', or before a group that follows a word other
    // than a keyword: "f (x)" is written "f(x)" but "IN (1)" keeps its blank.
    return c == u'.' || c == u',' || c == u')' || signo(l[k - 1]) == u'.'
        || (n.tipo == Grupo && l[k - 1].tipo == Palabra && !EsClave(l[k - 1]));
}

// Must match Escribe character for character, since SerializaEn sizes the string by it; for
// SELECT, a, ",", b it gives 6 + 2 + 1 + 2 = 11, the length of "SELECT a, b".
qsizetype LargoSerializado(const Lista &l)
{
    qsizetype largo = 0;
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (k > 0 && !Pegado(l, k)) ++largo;
        largo += n.tipo == Grupo ? 2 + LargoSerializado(n.hijos) : n.texto.size();
    }
    return largo;
}

// The length of the nodes with a blank before each: what they take at most, written.
qsizetype LargoMaximo(const Lista &l)
{
    qsizetype largo = 0;
    // Counts a blank before every node, the first included, so it is never below what Escribe
    // writes.
    for (const Nodo &n : l) largo += 1 + (n.tipo == Grupo ? 2 + LargoMaximo(n.hijos) : n.texto.size());
    return largo;
}

// Writes the nodes at d, sized by LargoSerializado or LargoMaximo; returns the end.
QChar *Escribe(const Lista &l, QChar *d)
{
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        // Uses the same Pegado rule as LargoSerializado; if the two differed, SerializaEn would
        // write past or short of the room it made.
        if (k > 0 && !Pegado(l, k)) *d++ = QLatin1Char(' ');
        if (n.tipo == Grupo) {
            *d++ = QLatin1Char('(');
            d = Escribe(n.hijos, d);
            *d++ = QLatin1Char(')');
        } else {
            d = std::copy(n.texto.cbegin(), n.texto.cend(), d);
        }
    }
    return d;
}

} // namespace

void SerializaEn(const Lista &l, QString &out)
{
    const qsizetype antes = out.size();
    // out grows once, by the exact length, and Escribe fills only the new tail; the text already
    // in out stays.
    out.resize(antes + LargoSerializado(l));
    Escribe(l, out.data() + antes);
}

QString Serializa(const Lista &l)
{
    // Allocated at the upper bound and uninitialized, then cut to where Escribe stopped.
    QString out(LargoMaximo(l), Qt::Uninitialized);
    out.truncate(Escribe(l, out.data()) - out.constData());
    return out;
}


// ---- statements ---------------------------------------------------------------------------

const QSet<QString> &PalabrasDeSentencia()
{
    // Its words get kSentencia in ConocePalabra's table.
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
    // Its words get kOpcion in ConocePalabra's table.
    static const QSet<QString> o = {
                QStringLiteral("NOCOUNT"), QStringLiteral("ANSI_NULLS"), QStringLiteral("QUOTED_IDENTIFIER"),
                QStringLiteral("ANSI_WARNINGS"), QStringLiteral("ARITHABORT"), QStringLiteral("ANSI_PADDING"),
                QStringLiteral("CONCAT_NULL_YIELDS_NULL"), QStringLiteral("TRANSACTION"), QStringLiteral("LOCK_TIMEOUT"),
                QStringLiteral("DEADLOCK_PRIORITY"), QStringLiteral("DATEFORMAT"), QStringLiteral("LANGUAGE"),
                QStringLiteral("ANSI_NULL_DFLT_ON"), QStringLiteral("NUMERIC_ROUNDABORT"), QStringLiteral("IMPLICIT_TRANSACTIONS"),
                QStringLiteral("XACT_ABORT"), QStringLiteral("DATEFIRST"),
            };
    return o;
}

// The known words by length, each list sorted, looked up with no hashing.
struct Conocida {
    // The word upper-cased, in Latin-1 bytes; each bucket sorts by it.
    QByteArray clave;
    // Empty for the words of sinForma, so they keep no upper-cased form.
    QString mayus;
    int banderas = 0;
    quint64 prefijo = 0;   // the first eight letters, the first one highest: compares as the text does
};

// Packs the first eight bytes high first, padding with zeros: "AS" gives 0x4153000000000000;
// within one length, comparing these numbers orders the words as their first eight bytes do.
inline quint64 Prefijo(const char *p, qsizetype n)
{
    quint64 r = 0;
    for (qsizetype k = 0; k < 8; ++k) r = (r << 8) | (k < n ? static_cast<unsigned char>(p[k]) : 0u);
    return r;
}

void ConocePalabra(QStringView palabra, QString &mayus, int &banderas)
{
    constexpr int kLargoMaximo = 32;
    // Built once, on first call: buckets by length 0 to 32, each sorted, so a look-up is a binary
    // search in the bucket of the word's length.
    static const std::vector<std::vector<Conocida>> conocidas = [] {
        QHash<QString, int> c;
        auto agrega = [&](const QSet<QString> &conjunto, int clase) {
            // A word in several sets gets all their classes: SET is a keyword and a statement
            // word, so kClave | kSentencia, 3.
            for (const QString &w : conjunto) c[w] |= clase;
        };
        agrega(PalabrasClave(), kClave);
        agrega(PalabrasDeSentencia(), kSentencia);
        agrega(SugerenciasTabla(), kSugerencia);
        agrega(PartesDeFecha(), kParteFecha);
        agrega(OpcionesSet(), kOpcion);
        for (const char *w : {"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "IFNULL", "COALESCE", "SUBSTRING", "SQLSRV_LEFT",
                              "SQLSRV_RIGHT", "REPLACE", "REPLICATE", "SQLSRV_SUMA", "SQLSRV_CONVERT", "CONCAT", "SQLSRV_CONCAT", "REVERSE", "STUFF",
                              "STR", "CHAR", "NCHAR", "QUOTENAME", "SQLSRV_DATENAME"})
            c[QString::fromLatin1(w)] |= kFuncionTexto;
        // Some words here are known elsewhere as well: SUBSTRING and CHAR end with kFuncionTexto |
        // kAjena, ALL with kClave | kAjena.
        for (const char *w : {"APPLY", "ANY", "SOME", "ALL", "OUTPUT", "PIVOT", "UNPIVOT", "ROLLUP", "CUBE", "SETS", "WITHIN",
                              "TABLESAMPLE", "CONTAINS", "FREETEXT", "XML", "JSON", "BROWSE", "OPTION", "NEXT", "AVG", "SUBSTRING",
                              "ROUND", "CHAR", "NULLIF"})
            c[QString::fromLatin1(w)] |= kAjena;
        // Adding 0 enters the word with no class, only so it gets an upper-cased form that
        // EsPalabra can match.
        for (const char *w : {"ISNULL", "SCOPE_IDENTITY", "IDENT_CURRENT", "CONVERT", "TRY_CONVERT", "CAST", "DATEADD",
                              "DATEDIFF", "DATEPART", "DATENAME", "GETDATE", "CURRENT_TIMESTAMP", "SYSDATETIME", "DBO",
                              "TRAN", "TRANSACTION", "WORK", "TRY", "CATCH", "NULL", "TIES", "ROWCOUNT", "XACT_STATE"})
            c[QString::fromLatin1(w)] |= 0;
        for (const char *w : {"AVG", "NULLIF", "TRY_CAST", "IIF", "CHOOSE", "POWER", "DATALENGTH", "ROUND"})
            c[QString::fromLatin1(w)] |= 0;
        // Aggregates, OVER and the functions that give rows: known to RevisaAjenas only, with no
        // upper-cased form (other rewrites tell an unknown three-letter call for an aggregate, and a
        // known word passes for a built-in the engine carries out).
        QSet<QString> sinForma;
        for (const char *w : {"SUM", "MIN", "MAX", "COUNT", "COUNT_BIG", "OVER", "OPENXML", "OPENJSON", "OPENQUERY", "OPENROWSET",
                              "STRING_SPLIT", "CONTAINSTABLE", "FREETEXTTABLE", "OPENDATASOURCE", "GENERATE_SERIES", "GROUPING", "GROUPING_ID"}) {
            c[QString::fromLatin1(w)] |= kAjena;
            sinForma.insert(QString::fromLatin1(w));
        }
        std::vector<std::vector<Conocida>> t(kLargoMaximo + 1);
        for (auto it = c.cbegin(); it != c.cend(); ++it) {
            // Longer words are left out; a look-up of such a word returns before the table is
            // searched.
            if (it.key().size() > kLargoMaximo) continue;
            const QByteArray clave = it.key().toLatin1();
            t[static_cast<size_t>(it.key().size())].push_back(
                {clave, sinForma.contains(it.key()) ? QString() : it.key(), it.value(), Prefijo(clave.constData(), clave.size())});
        }
        // Byte order of clave agrees with comparing prefijo and then the bytes after the eighth,
        // as the search below does.
        for (auto &l : t)
            std::sort(l.begin(), l.end(), [](const Conocida &a, const Conocida &b) { return a.clave < b.clave; });
        return t;
    }();
    // Cleared first, so a word that is not found leaves "" and 0.
    mayus.clear();
    banderas = 0;
    const qsizetype n = palabra.size();
    char clave[kLargoMaximo];
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t u = palabra[k].unicode();
        // Any word with a character from 128 up ends here with kNoAscii only, which sends
        // EsPalabra to its case-insensitive comparison.
        if (u >= 128) {   // no known word has such letters
            banderas = kNoAscii;
            return;
        }
        // Letters past the 32nd are not stored but are still scanned, so a long word with a
        // non-ASCII character still gets kNoAscii.
        if (k < kLargoMaximo) clave[k] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    if (n > kLargoMaximo) return;
    const std::vector<Conocida> &lista = conocidas[static_cast<size_t>(n)];
    // Prefijo reads clave only below n, so the unset rest of the buffer is never read; for n = 0
    // the bucket is empty and the search finds nothing.
    const quint64 prefijo = Prefijo(clave, n);
    size_t lo = 0, hi = lista.size();
    while (lo < hi) {
        const size_t m = (lo + hi) / 2;
        const quint64 pm = lista[m].prefijo;
        // Prefixes decide first; only words longer than eight with equal prefixes compare their
        // remaining n - 8 bytes.
        const int r = pm != prefijo ? (pm < prefijo ? -1 : 1)
                                    : (n > 8 ? std::memcmp(lista[m].clave.constData() + 8, clave + 8, static_cast<size_t>(n - 8)) : 0);
        if (r == 0) {
            mayus = lista[m].mayus;
            banderas = lista[m].banderas;
            return;
        }
        // r < 0 means the entry at m sorts before the word, so the search goes on above m.
        if (r < 0) lo = m + 1;
        else hi = m;
    }
}


} // namespace tsql
} // namespace ADODB
