// Rewrites of expressions: operators, function calls, collations and table hints.
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ADODB {
namespace tsql {

// ---- expression rewrites ------------------------------------------------------------------

// Start of the primary expression ending at j, or -1.
long InicioPrimario(const Lista &l, long j)
{
    if (j < 0) return -1;
    const Nodo &n = l[j];
    if (n.tipo == Grupo) {
        if (j >= 1 && l[j - 1].tipo == Palabra && !EsClave(l[j - 1])) return j - 1;
        if (j >= 1 && (EsPalabra(l[j - 1], "LEFT") || EsPalabra(l[j - 1], "RIGHT"))) return j - 1;
        return j;
    }
    if (EsPalabra(n, "END")) {
        int nivel = 0;
        for (long k = j; k >= 0; --k) {
            if (EsPalabra(l[k], "END")) ++nivel;
            else if (EsPalabra(l[k], "CASE") && --nivel == 0) return k;
        }
        return -1;
    }
    if (n.tipo == Texto || n.tipo == Numero || n.tipo == Variable) return j;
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
        if (k < n && l[k].tipo == Grupo && x.tipo == Palabra) return k + 1;
        while (k + 1 < n && EsSimbolo(l[k], ".") && (l[k + 1].tipo == Palabra || l[k + 1].tipo == Identificador
                                                    || EsSimbolo(l[k + 1], "*")))
            k += 2;
        return k;
    }
    return -1;
}

bool TerminaPrimario(const Lista &l, long j)
{
    return j >= 0 && InicioPrimario(l, j) >= 0;
}

bool EsOperadorAditivo(const Nodo &n) { return EsSimbolo(n, "+") || EsSimbolo(n, "-"); }
bool EsOperadorMultiplicativo(const Nodo &n) { return EsSimbolo(n, "*") || EsSimbolo(n, "/") || EsSimbolo(n, "%"); }

// a + b → SQLSRV_SUMA(a, b): adds numbers, joins texts, as SQL Server decides by type.
void ReescribeSumas(Lista &l)
{
    long i = 0;
    int sumas = 0;
    while (i < static_cast<long>(l.size())) {
        if (!EsSimbolo(l[i], "+") || !TerminaPrimario(l, i - 1)) { ++i; continue; }
        // Left operand: primaries joined by binary operators of the same or higher precedence.
        long izq = InicioPrimario(l, i - 1);
        while (izq >= 2 && (EsOperadorMultiplicativo(l[izq - 1]) || EsSimbolo(l[izq - 1], "-"))
               && TerminaPrimario(l, izq - 2))
            izq = InicioPrimario(l, izq - 2);
        if (izq >= 1 && EsSimbolo(l[izq - 1], "-") && !TerminaPrimario(l, izq - 2)) --izq;   // unary minus
        // Right operand: a primary with its multiplicative tail.
        long j = i + 1;
        while (j < static_cast<long>(l.size()) && (EsOperadorAditivo(l[j]) || EsSimbolo(l[j], "~"))) ++j;
        long der = FinPrimario(l, j);
        while (der > 0 && der < static_cast<long>(l.size()) - 1 && EsOperadorMultiplicativo(l[der])) {
            long k = der + 1;
            while (k < static_cast<long>(l.size()) && (EsOperadorAditivo(l[k]) || EsSimbolo(l[k], "~"))) ++k;
            const long f = FinPrimario(l, k);
            if (f < 0) break;
            der = f;
        }
        if (izq < 0 || der < 0) { ++i; continue; }
        if (++sumas > 1000) throw ErrorTraduccion(QStringLiteral("expresión con más de 1000 sumas"));
        Nodo args;
        args.tipo = Grupo;
        args.hijos.reserve(static_cast<size_t>(der - izq));
        for (long k = izq; k < i; ++k) args.hijos.push_back(std::move(l[k]));
        args.hijos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        for (long k = i + 1; k < der; ++k) args.hijos.push_back(std::move(l[k]));
        l.erase(l.begin() + izq, l.begin() + der);
        l.insert(l.begin() + izq, Nodo{Palabra, QStringLiteral("SQLSRV_SUMA"), {}});
        l.insert(l.begin() + izq + 1, std::move(args));
        i = izq + 2;
    }
}

// a / b and a % b → a / SQLSRV_DIVISOR(b): a zero divisor is an error, as on the server.
void ReescribeDivisiones(Lista &l)
{
    for (long i = 1; i + 1 < static_cast<long>(l.size()); ++i) {
        if (!(EsSimbolo(l[i], "/") || EsSimbolo(l[i], "%")) || !TerminaPrimario(l, i - 1)) continue;
        long j = i + 1;
        while (j < static_cast<long>(l.size()) && EsOperadorAditivo(l[j])) ++j;
        const long der = FinPrimario(l, j);
        if (der < 0) continue;
        if (der == j + 1 && j == i + 1 && l[j].tipo == Numero && l[j].texto.toDouble() != 0) continue;
        Nodo args;
        args.tipo = Grupo;
        for (long k = i + 1; k < der; ++k) args.hijos.push_back(std::move(l[k]));
        l.erase(l.begin() + i + 1, l.begin() + der);
        l.insert(l.begin() + i + 1, Nodo{Palabra, QStringLiteral("SQLSRV_DIVISOR"), {}});
        l.insert(l.begin() + i + 2, std::move(args));
        i += 2;
    }
}

bool EsFuncionTexto(const Lista &l, size_t k)
{
    if (k + 1 >= l.size() || l[k].tipo != Palabra || !(l[k].banderas & kFuncionTexto) || l[k + 1].tipo != Grupo)
        return false;
    if (!Iguales(l[k].mayus, "SQLSRV_CONVERT")) return true;
    // CONVERT keeps a collation only when it gives a text.
    const Lista &args = l[k + 1].hijos;
    if (args.empty() || args[0].tipo != Texto) return false;
    const QString tipo = args[0].texto.mid(1).toUpper();
    return tipo.startsWith(QLatin1String("VARCHAR")) || tipo.startsWith(QLatin1String("CHAR"))
        || tipo.startsWith(QLatin1String("NVARCHAR")) || tipo.startsWith(QLatin1String("NCHAR"));
}

// GETDATE() - n → SQLSRV_RESTAFECHA(GETDATE(), n): a datetime minus days, as on the server.
void ReescribeRestasDeFecha(Lista &l)
{
    if (std::none_of(l.begin(), l.end(), [](const Nodo &n) { return EsSimbolo(n, "-"); })) return;
    for (long k = 0; k + 3 < static_cast<long>(l.size()); ++k) {
        // GETDATE() - n, or a column (which may hold a datetime) minus something.
        const bool ahora = l[k].tipo == Palabra && (Iguales(l[k].mayus, "GETDATE") || l[k].texto == QLatin1String("SQLSRV_RESTAFECHA"))
            && l[k + 1].tipo == Grupo && EsSimbolo(l[k + 2], "-");
        long fin = k + 2;   // the '-'
        if (!ahora) {
            const bool columna = (l[k].tipo == Identificador || (l[k].tipo == Palabra && !EsClave(l[k]) && !Iguales(l[k].mayus, "NULL")))
                && l[k + 1].tipo != Grupo && !(k > 0 && EsSimbolo(l[k - 1], "."));
            if (!columna) continue;
            fin = FinPrimario(l, k);
            if (fin < 0 || fin + 1 >= static_cast<long>(l.size()) || !EsSimbolo(l[fin], "-")) continue;
        }
        if (k > 0 && (EsOperadorMultiplicativo(l[k - 1]) || EsSimbolo(l[k - 1], "-"))) continue;
        long j = fin + 1;
        while (j < static_cast<long>(l.size()) && EsOperadorAditivo(l[j])) ++j;
        long der = FinPrimario(l, j);
        while (der > 0 && der < static_cast<long>(l.size()) - 1 && EsOperadorMultiplicativo(l[der])) {
            const long f = FinPrimario(l, der + 1);
            if (f < 0) break;
            der = f;
        }
        if (der < 0) continue;
        Nodo args;
        args.tipo = Grupo;
        for (long m = k; m < fin; ++m) args.hijos.push_back(std::move(l[m]));
        args.hijos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        for (long m = fin + 1; m < der; ++m) args.hijos.push_back(std::move(l[m]));
        l.erase(l.begin() + k, l.begin() + der);
        l.insert(l.begin() + k, Nodo{Palabra, QStringLiteral("SQLSRV_RESTAFECHA"), {}});
        l.insert(l.begin() + k + 1, std::move(args));
        --k;   // the result may be the left side of another subtraction
    }
}

// Text functions give their result the collation of the texts they take, as the server does.
// Once on the outermost call: the calls inside it need none.
void AgregaColacionFunciones(Lista &l)
{
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        if (!EsFuncionTexto(l, k) || EsPalabraEn(l, k + 2, "COLLATE")) continue;
        Lista &args = l[k + 1].hijos;
        for (size_t m = 0; m + 3 < args.size(); ++m)
            if (EsFuncionTexto(args, m) && EsPalabraEn(args, m + 2, "COLLATE")
                && args[m + 3].texto == QLatin1String("SQLSRV"))
                args.erase(args.begin() + static_cast<long>(m) + 2, args.begin() + static_cast<long>(m) + 4);
        InsertaColacion(l, k + 2);
        k += 3;
    }
}

bool EsComparacion(const Nodo &n)
{
    if (n.tipo != Simbolo) return false;
    return Iguales(n.texto, "=") || Iguales(n.texto, "<>") || Iguales(n.texto, "!=")
        || Iguales(n.texto, "<") || Iguales(n.texto, ">") || Iguales(n.texto, "<=")
        || Iguales(n.texto, ">=") || Iguales(n.texto, "!<") || Iguales(n.texto, "!>");
}

// Literals compared with something compare as SQL Server's collation does.
// Literals compared, chosen by CASE, NULLIF or a select list (whose texts UNION, INTERSECT and
// EXCEPT compare) take the database collation.
void AgregaColacion(Lista &l)
{
    bool compuesta = false;   // UNION, INTERSECT or EXCEPT compare the texts of the select lists
    for (const Nodo &n : l)
        if (n.tipo == Palabra && (n.banderas & kClave) && (n.mayus.size() == 5 || n.mayus.size() == 6 || n.mayus.size() == 9)
            && (EsPalabra(n, "UNION") || EsPalabra(n, "INTERSECT") || EsPalabra(n, "EXCEPT"))) { compuesta = true; break; }
    AgregaColacion(l, compuesta);
}

void AgregaColacion(Lista &l, bool compuesta)
{
    bool enLista = false;   // in the select list of a SELECT of this level
    for (size_t k = 0; k < l.size(); ++k) {
        Nodo &n = l[k];
        if (compuesta && n.tipo == Palabra && (n.banderas & kClave)) {
            if (EsPalabra(n, "SELECT")) enLista = true;
            else if (EsPalabra(n, "FROM") || EsPalabra(n, "INTO") || EsPalabra(n, "WHERE")) enLista = false;
            continue;
        }
        if (n.tipo == Grupo && k > 0 && l[k - 1].tipo == Palabra && Iguales(l[k - 1].mayus, "NULLIF")) {
            for (size_t m = 0; m < n.hijos.size(); ++m)
                if (n.hijos[m].tipo == Texto && !EsPalabraEn(n.hijos, m + 1, "COLLATE")) {
                    InsertaColacion(n.hijos, m + 1);
                }
            continue;
        }
        if (n.tipo != Texto) continue;
        const Nodo *previo = k > 0 ? &l[k - 1] : nullptr;
        const bool clave = previo && previo->tipo == Palabra && (previo->banderas & kClave);
        const bool antes = previo && (EsComparacion(*previo)
                                      || (clave && (EsPalabra(*previo, "CASE") || EsPalabra(*previo, "WHEN")
                                                    || EsPalabra(*previo, "THEN") || EsPalabra(*previo, "ELSE")))
                                      || (enLista && ((clave && (EsPalabra(*previo, "SELECT") || EsPalabra(*previo, "DISTINCT")))
                                                      || EsSimbolo(*previo, ","))));
        const bool despues = k + 1 < l.size() && EsComparacion(l[k + 1]);
        if (!antes && !despues) continue;
        if (EsPalabraEn(l, k + 1, "COLLATE")) continue;
        InsertaColacion(l, k + 1);
        k += 2;
    }
}

// CAST or CONVERT without a style of a lone text literal to datetime or smalldatetime: the literal
// is read as the login reads it (SQLSRV_LITERALFECHA), never as the engine's own datetime text.
void LiteralComoFecha(const Lista &tipo, Lista &valor)
{
    if (tipo.size() != 1 || tipo[0].tipo != Palabra || valor.size() != 1 || valor[0].tipo != Texto) return;
    if (tipo[0].texto.compare(QLatin1String("datetime"), Qt::CaseInsensitive) != 0
        && tipo[0].texto.compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) != 0)
        return;
    Lista dentro;
    dentro.push_back(std::move(valor[0]));
    valor.clear();
    valor.push_back(Nodo{Palabra, QStringLiteral("SQLSRV_LITERALFECHA"), {}});
    valor.push_back(Nodo{Grupo, QString(), std::move(dentro)});
}

// Splits the contents of a group at its top-level commas.
std::vector<Lista> Argumentos(const Lista &g)
{
    std::vector<Lista> r(1);
    for (const Nodo &n : g) {
        if (EsSimbolo(n, ",")) r.emplace_back();
        else r.back().push_back(n);
    }
    return r;
}

Nodo TextoLiteral(const QString &valor)
{
    QString t;
    t.reserve(valor.size() + valor.count(QLatin1Char('\'')) + 2);
    t += QLatin1Char('\'');
    for (const QChar c : valor) {
        if (c == QLatin1Char('\'')) t += c;
        t += c;
    }
    t += QLatin1Char('\'');
    return Nodo{Texto, std::move(t)};
}

const QSet<QString> &PartesDeFecha()
{
    static const QSet<QString> p = {
        QStringLiteral("YEAR"), QStringLiteral("YY"), QStringLiteral("YYYY"), QStringLiteral("QUARTER"), QStringLiteral("QQ"),
        QStringLiteral("Q"), QStringLiteral("MONTH"), QStringLiteral("MM"), QStringLiteral("M"), QStringLiteral("DAYOFYEAR"),
        QStringLiteral("DY"), QStringLiteral("Y"), QStringLiteral("DAY"), QStringLiteral("DD"), QStringLiteral("D"),
        QStringLiteral("WEEK"), QStringLiteral("WK"), QStringLiteral("WW"), QStringLiteral("WEEKDAY"), QStringLiteral("DW"),
        QStringLiteral("HOUR"), QStringLiteral("HH"), QStringLiteral("MINUTE"), QStringLiteral("MI"), QStringLiteral("N"),
        QStringLiteral("SECOND"), QStringLiteral("SS"), QStringLiteral("S"), QStringLiteral("MILLISECOND"), QStringLiteral("MS"),
        QStringLiteral("MICROSECOND"), QStringLiteral("MCS"), QStringLiteral("NANOSECOND"), QStringLiteral("NS"),
        QStringLiteral("TZOFFSET"), QStringLiteral("TZ"), QStringLiteral("ISO_WEEK"), QStringLiteral("ISOWK"), QStringLiteral("ISOWW"),
        QStringLiteral("W"),
    };
    return p;
}

void TraduceExpresiones(Lista &l, int profundidad);

// Function calls and table hints, then the operators, at one level of parentheses.
// A name followed by parentheses that is a function call (not a table and its columns, a
// schema's own function or a key word) must not be one of the server's built-ins the emulation
// does not carry out: SQLite's own functions of the same name answer otherwise (FORMAT, CHAR, ...).
bool FuncionConocida(const Lista &l, size_t k)
{
    const Nodo &n = l[k];
    if (EsClave(n) || (n.banderas & kSentencia)) return true;
    if (k > 0) {
        const Nodo &p = l[k - 1];
        if (EsSimbolo(p, ".") || EsPalabra(p, "INTO") || EsPalabra(p, "FROM") || EsPalabra(p, "JOIN") || EsPalabra(p, "UPDATE")
            || EsPalabra(p, "TABLE") || EsPalabra(p, "AS") || p.tipo == Identificador
            || (p.tipo == Palabra && !EsClave(p) && !(p.banderas & kSentencia)))
            return true;   // a table, a view, an alias and its columns
        if (p.tipo == Palabra && (p.texto.compare(QLatin1String("REFERENCES"), Qt::CaseInsensitive) == 0
                                  || p.texto.compare(QLatin1String("KEY"), Qt::CaseInsensitive) == 0
                                  || p.texto.compare(QLatin1String("UNIQUE"), Qt::CaseInsensitive) == 0
                                  || p.texto.compare(QLatin1String("CHECK"), Qt::CaseInsensitive) == 0))
            return true;
    }
    // The server's built-ins this emulation does not carry out; SQLite's own functions of other
    // names (which the server would not know) are left to SQLite.
    if (!n.mayus.isEmpty() || (n.banderas & kNoAscii) || n.texto.size() > 32) return true;
    // The server's built-ins the emulation does not carry out, sorted; SQLite's own functions of
    // other names (which the server would not know) are left to SQLite.
    static const char *const ajenas[] = {
        "ACOS", "APP_NAME", "ASIN", "ATAN", "ATN2", "BINARY_CHECKSUM", "CHECKSUM", "CHECKSUM_AGG",
        "COLLATIONPROPERTY", "COLUMNPROPERTY", "COL_LENGTH", "COL_NAME", "COMPRESS", "CONCAT_WS", "COS", "COT",
        "COUNT_BIG", "CUME_DIST", "CURRENT_REQUEST_ID", "CURRENT_TIMEZONE", "CURRENT_TIMEZONE_ID", "DATEDIFF_BIG",
        "DATETIME2FROMPARTS", "DATETIMEFROMPARTS", "DATETIMEOFFSETFROMPARTS", "DATETRUNC",
        "DATE_BUCKET", "DB_ID", "DB_NAME", "DECOMPRESS", "DEGREES", "DENSE_RANK", "DIFFERENCE", "ERROR_MESSAGE",
        "ERROR_NUMBER", "EXP", "FIRST_VALUE", "FORMAT", "FORMATMESSAGE", "GETUTCDATE", "GREATEST", "GROUPING",
        "GROUPING_ID", "HASHBYTES", "HOST_NAME", "IDENTITY", "ISJSON", "JSON_MODIFY", "JSON_QUERY", "JSON_VALUE",
        "LAG", "LAST_VALUE", "LEAD", "LEAST", "LOG", "LOG10", "NEWID", "NEWSEQUENTIALID", "NTILE", "OBJECTPROPERTY",
        "OBJECT_ID", "OBJECT_NAME", "OPENJSON", "PARSE", "PERCENT_RANK", "PI", "RADIANS", "RAND", "RANK",
        "SERVERPROPERTY", "SESSION_CONTEXT", "SIN", "SMALLDATETIMEFROMPARTS", "SOUNDEX", "STDEV", "STDEVP",
        "STRING_AGG", "STRING_ESCAPE", "STRING_SPLIT", "SUSER_NAME", "SUSER_SNAME", "SWITCHOFFSET",
        "SYSDATETIMEOFFSET", "SYSUTCDATETIME", "TAN", "TIMEFROMPARTS", "TODATETIMEOFFSET", "TRANSLATE", "TRY_PARSE",
        "TYPE_NAME", "USER_NAME", "VAR", "VARP"
    };
    char mayus[33];
    const int largo = static_cast<int>(n.texto.size());
    for (int i = 0; i < largo; ++i) {
        const char16_t u = n.texto[i].unicode();
        mayus[i] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    mayus[largo] = 0;
    return !std::binary_search(std::begin(ajenas), std::end(ajenas), static_cast<const char *>(mayus),
                               [](const char *x, const char *y) { return std::strcmp(x, y) < 0; });
}

// AVG takes its argument's type: an int average is an int. Only a CAST or CONVERT says which
// type that is here; AVG of anything else is refused by name.
void PromedioConTipo(Nodo &n, const Lista &args)
{
    QString tipo;
    if (args.size() == 2 && args[0].tipo == Palabra && args[1].tipo == Grupo) {
        const Lista &a = args[1].hijos;
        if (EsPalabra(args[0], "CAST")) {
            for (size_t m = 0; m + 1 < a.size(); ++m)
                if (EsPalabra(a[m], "AS")) tipo = a[m + 1].texto.toUpper();
        } else if (EsPalabra(args[0], "CONVERT") && !a.empty()) {
            tipo = a[0].texto.toUpper();
        }
    }
    const bool entero = tipo == QLatin1String("INT") || tipo == QLatin1String("SMALLINT") || tipo == QLatin1String("TINYINT")
        || tipo == QLatin1String("BIGINT");
    if (!entero && tipo != QLatin1String("FLOAT") && tipo != QLatin1String("REAL"))
        throw ErrorTraduccion(QStringLiteral("AVG sin CAST a int o float (el tipo del promedio es el de su argumento)"));
    if (entero) Renombra(n, QStringLiteral("SQLSRV_PROMEDIO"));
}

// ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY] → ORDER BY ... LIMIT m OFFSET n.
// The ORDER BY of an OVER clause takes no position (5308) and no other constant (5309).
void OrdenDeVentana(const Lista &over)
{
    size_t k = 0;
    while (k + 1 < over.size() && !(EsPalabra(over[k], "ORDER") && EsPalabra(over[k + 1], "BY"))) ++k;
    if (k + 1 >= over.size()) return;
    size_t fin = k + 2;
    while (fin < over.size() && !(over[fin].tipo == Palabra && (EsPalabra(over[fin], "ROWS") || over[fin].texto.compare(QLatin1String("RANGE"), Qt::CaseInsensitive) == 0)))
        ++fin;
    for (const auto &[a, b] : Partes(over, k + 2, fin)) {
        size_t hasta = b;
        if (hasta > a + 1 && (EsPalabra(over[hasta - 1], "ASC") || EsPalabra(over[hasta - 1], "DESC"))) --hasta;
        if (hasta != a + 1) continue;
        const Nodo &x = over[a];
        if (x.tipo == Numero && !x.texto.contains(QLatin1Char('.')) && !x.texto.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            throw ErrorTraduccion(QStringLiteral("Windowed functions, aggregates and NEXT VALUE FOR functions do not support integer indices as ORDER BY clause expressions."), 5308);
        if (x.tipo == Numero || x.tipo == Texto || EsPalabra(x, "NULL"))
            throw ErrorTraduccion(QStringLiteral("Windowed functions, aggregates and NEXT VALUE FOR functions do not support constants as ORDER BY clause expressions."), 5309);
    }
}

void OffsetFetch(Lista &l, size_t k)
{
    auto es = [&](size_t k, const char *w) {
        return k < l.size() && l[k].tipo == Palabra && l[k].texto.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto numero = [&](size_t k) -> const Nodo * {
        if (k >= l.size()) return nullptr;
        if (l[k].tipo == Numero) return &l[k];
        if (l[k].tipo == Grupo && l[k].hijos.size() == 1 && l[k].hijos[0].tipo == Numero) return &l[k].hijos[0];
        return nullptr;
    };
    {
        const Nodo *desde = numero(k + 1);
        if (!desde || !(es(k + 2, "ROWS") || es(k + 2, "ROW"))) throw ErrorTraduccion(QStringLiteral("OFFSET con una expresión"));
        size_t fin = k + 3;
        Nodo cuantos{Numero, QStringLiteral("-1"), {}};
        if (es(fin, "FETCH")) {
            const Nodo *m = numero(fin + 2);
            if (!(es(fin + 1, "NEXT") || es(fin + 1, "FIRST")) || !m || !(es(fin + 3, "ROWS") || es(fin + 3, "ROW")) || !es(fin + 4, "ONLY"))
                throw ErrorTraduccion(QStringLiteral("FETCH de OFFSET"));
            bool ok = false;
            if (m->texto.toDouble(&ok) < 1 && ok)
                throw ErrorTraduccion(QStringLiteral("The number of rows provided for a FETCH clause must be greater then zero."), 10744);
            cuantos = *m;
            fin += 5;
        }
        Nodo inicio = *desde;
        l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(fin));
        l.insert(l.begin() + static_cast<long>(k), Nodo{Palabra, QStringLiteral("LIMIT"), {}});
        l.insert(l.begin() + static_cast<long>(k) + 1, std::move(cuantos));
        l.insert(l.begin() + static_cast<long>(k) + 2, Nodo{Palabra, QStringLiteral("OFFSET"), {}});
        l.insert(l.begin() + static_cast<long>(k) + 3, std::move(inicio));
    }
}

// column LIKE 'prefix%' → (column >= 'prefix' AND column <= 'prefix' + U+FFFF AND column LIKE 'prefix%'):
// the same rows, and the range lets an index on the column find them. Under the collation U+FFFF
// weighs more than any character, so the range holds every text that starts with the prefix; the
// LIKE kept after it decides. Only for a bare column between conditions and a prefix of ASCII
// letters and digits (no text of a number column can start below such a prefix) that does not end
// in N (a combining tilde after it makes Ñ, which sorts after every N).
// A lifted pattern (a piece's parameter) of a text column gets the range at run time:
// SQLSRV_PREFIJO(pattern, 0 | 1) gives the same bounds for a pattern of that form, and for any
// other '' and an empty blob, which hold every text.
void ReescribePrefijos(Lista &l)
{
    auto delimita = [](const Nodo &n) {
        return EsPalabra(n, "WHERE") || EsPalabra(n, "AND") || EsPalabra(n, "OR") || EsPalabra(n, "ON")
            || EsPalabra(n, "WHEN") || EsPalabra(n, "HAVING") || EsPalabra(n, "NOT");
    };
    auto cierra = [](const Nodo &n) {
        return EsPalabra(n, "AND") || EsPalabra(n, "OR") || EsPalabra(n, "THEN") || EsPalabra(n, "ORDER")
            || EsPalabra(n, "GROUP") || EsPalabra(n, "HAVING") || EsPalabra(n, "UNION") || EsPalabra(n, "EXCEPT")
            || EsPalabra(n, "INTERSECT") || EsPalabra(n, "LIMIT") || EsSimbolo(n, ";");
    };
    for (size_t k = 1; k + 1 < l.size(); ++k) {
        if (!EsPalabra(l[k], "LIKE") || l[k + 1].tipo != Texto) continue;
        const long inicio = InicioPrimario(l, static_cast<long>(k) - 1);
        if (inicio < 0 || l[k - 1].tipo == Grupo || l[static_cast<size_t>(inicio)].tipo == Texto
            || l[static_cast<size_t>(inicio)].tipo == Numero || l[static_cast<size_t>(inicio)].tipo == Variable) continue;
        if (inicio > 0 && !delimita(l[static_cast<size_t>(inicio) - 1])) continue;
        if (k + 2 < l.size() && !cierra(l[k + 2])) continue;
        const QString &literal = l[k + 1].texto;
        if (literal.startsWith(QLatin1Char('?'))) {
            if (ClaseDe(l, static_cast<size_t>(inicio), k).familia != Clase::Texto) continue;
            const Lista columna(l.begin() + inicio, l.begin() + static_cast<long>(k));
            Lista grupo;
            for (const char *limite : {"0", "1"}) {
                grupo.insert(grupo.end(), columna.begin(), columna.end());
                grupo.push_back(Nodo{Simbolo, QLatin1String(limite[0] == '0' ? ">=" : "<="), {}});
                grupo.push_back(Nodo{Palabra, QStringLiteral("SQLSRV_PREFIJO"), {}});
                grupo.push_back(Nodo{Grupo, QString(), {l[k + 1], Coma(), Nodo{Numero, QLatin1String(limite), {}}}});
                grupo.push_back(Nodo{Palabra, QStringLiteral("COLLATE"), {}});
                grupo.push_back(Nodo{Palabra, QStringLiteral("SQLSRV"), {}});
                grupo.push_back(Nodo{Palabra, QStringLiteral("AND"), {}});
            }
            grupo.insert(grupo.end(), columna.begin(), columna.end());
            grupo.push_back(l[k]);
            grupo.push_back(l[k + 1]);
            l.erase(l.begin() + inicio, l.begin() + static_cast<long>(k) + 2);
            l.insert(l.begin() + inicio, Nodo{Grupo, QString(), std::move(grupo)});
            k = static_cast<size_t>(inicio);
            continue;
        }
        if (literal.size() < 4 || literal.front() != QLatin1Char('\'') || literal[literal.size() - 2] != QLatin1Char('%'))
            continue;
        const QStringView prefijo = QStringView(literal).mid(1, literal.size() - 3);
        bool simple = true;
        for (const QChar c : prefijo)
            simple = simple && c.unicode() < 128 && (c.isLetterOrNumber());
        if (!simple || prefijo.back() == QLatin1Char('n') || prefijo.back() == QLatin1Char('N')) continue;
        const Lista columna(l.begin() + inicio, l.begin() + static_cast<long>(k));
        Lista grupo;
        auto agrega = [&](const char *op, const QString &valor) {
            grupo.insert(grupo.end(), columna.begin(), columna.end());
            grupo.push_back(Nodo{Simbolo, QLatin1String(op), {}});
            grupo.push_back(TextoLiteral(valor));
            grupo.push_back(Nodo{Palabra, QStringLiteral("AND"), {}});
            grupo.back().mayus = QStringLiteral("AND");
            grupo.back().banderas = kClave;
        };
        agrega(">=", prefijo.toString());
        agrega("<=", prefijo.toString() + QChar(0xFFFF));
        grupo.insert(grupo.end(), columna.begin(), columna.end());
        grupo.push_back(l[k]);
        grupo.push_back(l[k + 1]);
        AgregaColacion(grupo);
        l.erase(l.begin() + inicio, l.begin() + static_cast<long>(k) + 2);
        l.insert(l.begin() + inicio, Nodo{Grupo, QString(), std::move(grupo)});
        k = static_cast<size_t>(inicio);
    }
}

namespace {

// What a level holds that the rewrites after its calls look for, read in one pass: a rewrite whose
// trigger the level lacks (and no earlier rewrite makes) is not run.
struct Contenido {
    bool mas = false, menos = false, por = false, divide = false, bits = false;   // + - * and / or %, & | ^
    bool agregado = false;   // a word of three letters the translator does not know, called: SUM, MIN, MAX
    bool conjunto = false, valores = false, like = false, llamada = false;
    int conjuntos = 0;       // UNION, EXCEPT and INTERSECT
    bool Aritmetica() const { return mas || menos || por || divide || agregado; }
    bool Operandos() const { return Aritmetica() || bits; }
};

Contenido LeeContenido(const Lista &l)
{
    Contenido c;
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Simbolo) {
            if (n.texto.size() != 1) continue;
            switch (n.texto[0].unicode()) {
            case u'+': c.mas = true; break;
            case u'-': c.menos = true; break;
            case u'*': c.por = true; break;
            case u'/': case u'%': c.divide = true; break;
            case u'&': case u'|': case u'^': c.bits = true; break;
            default: break;
            }
            continue;
        }
        if (n.tipo != Palabra) continue;
        const bool llamada = k + 1 < l.size() && l[k + 1].tipo == Grupo;
        c.llamada = c.llamada || llamada;
        if (n.mayus.isEmpty()) {
            c.agregado = c.agregado || (llamada && n.texto.size() == 3);
            continue;
        }
        if (!(n.banderas & kClave)) continue;
        switch (n.mayus.size()) {
        case 4: c.like = c.like || Iguales(n.mayus, "LIKE"); break;
        case 5: if (Iguales(n.mayus, "UNION")) { c.conjunto = true; ++c.conjuntos; } break;
        case 6:
            if (Iguales(n.mayus, "EXCEPT")) { c.conjunto = true; ++c.conjuntos; }
            c.valores = c.valores || Iguales(n.mayus, "VALUES");
            break;
        case 9: if (Iguales(n.mayus, "INTERSECT")) { c.conjunto = true; ++c.conjuntos; } break;
        default: break;
        }
    }
    return c;
}

// Whether the expression [a, b) is a Unicode text (nchar, nvarchar, ntext): an N'...' literal, a
// column declared so, a conversion to one, or an expression over one of them; a conversion to
// char or varchar is not.
bool ExpresionUnicode(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Texto) {
            if (n.banderas & kTextoN) return true;
            continue;
        }
        if (n.tipo == Grupo) {
            if (k > a && (EsPalabra(l[k - 1], "SQLSRV_CONVERT") || EsPalabra(l[k - 1], "SQLSRV_TRY_CONVERT")
                          || Iguales(l[k - 1].texto, "SQLSRV_CONVERT") || Iguales(l[k - 1].texto, "SQLSRV_TRY_CONVERT"))
                && !n.hijos.empty() && n.hijos[0].tipo == Texto) {
                const QString tipo = n.hijos[0].texto.mid(1).toLower();
                if (tipo.startsWith(QLatin1String("nchar")) || tipo.startsWith(QLatin1String("nvarchar")) || tipo.startsWith(QLatin1String("ntext")))
                    return true;
                if (tipo.contains(QLatin1String("char")) || tipo.startsWith(QLatin1String("text"))) continue;
            }
            if (ExpresionUnicode(n.hijos, 0, n.hijos.size())) return true;
            continue;
        }
        if (!gTipos || (n.tipo != Palabra && n.tipo != Identificador) || EsClave(n)) continue;
        if (k + 1 < b && (EsSimbolo(l[k + 1], ".") || l[k + 1].tipo == Grupo)) continue;   // a qualifier or a function
        QString nombre = n.texto;
        if (n.tipo == Identificador) nombre = nombre.mid(1, nombre.size() - 2);
        const QString declarado = gTipos->TipoDe(nombre).declarado.toLower();
        if (declarado.startsWith(QLatin1String("nchar")) || declarado.startsWith(QLatin1String("nvarchar"))
            || declarado.startsWith(QLatin1String("ntext")))
            return true;
    }
    return false;
}

// One past the end of LIKE's pattern starting at desde: the operand ends at a comparison, a
// comma, ESCAPE or any other keyword.
size_t FinDePatron(const Lista &l, size_t desde)
{
    size_t k = desde;
    while (k < l.size()) {
        const Nodo &n = l[k];
        if (EsPalabra(n, "CASE")) {
            int nivel = 0;
            for (; k < l.size(); ++k) {
                if (EsPalabra(l[k], "CASE")) ++nivel;
                else if (EsPalabra(l[k], "END") && --nivel == 0) break;
            }
            ++k;
            continue;
        }
        if (EsPalabra(n, "COLLATE")) { k += 2; continue; }
        if (n.tipo == Palabra && EsClave(n)) break;
        if (n.tipo == Simbolo && !EsSimbolo(n, "+") && !EsSimbolo(n, "-") && !EsSimbolo(n, "*") && !EsSimbolo(n, "/")
            && !EsSimbolo(n, "%") && !EsSimbolo(n, "||") && !EsSimbolo(n, "."))
            break;
        ++k;
    }
    return k;
}

} // namespace

// LIKE of Unicode texts counts the value's closing blanks (of char and varchar texts it does not):
// the escape LIKE is given ends in U+FFFE, which the engine's LIKE reads as that (an ESCAPE of
// its own stays before it).
void LikeUnicode(Lista &l)
{
    for (size_t k = 1; k + 1 < l.size(); ++k) {
        if (!EsPalabra(l[k], "LIKE")) continue;
        const size_t antes = EsPalabra(l[k - 1], "NOT") ? k - 1 : k;
        long ultimo = static_cast<long>(antes) - 1;   // the value's last node, before its collation
        if (ultimo >= 2 && EsPalabra(l[static_cast<size_t>(ultimo) - 1], "COLLATE")) ultimo -= 2;
        const long inicio = ultimo >= 0 ? InicioPrimario(l, ultimo) : -1;
        const size_t fin = FinDePatron(l, k + 1);
        const bool izquierda = inicio >= 0 && ExpresionUnicode(l, static_cast<size_t>(inicio), antes);
        if (!izquierda && !ExpresionUnicode(l, k + 1, fin)) continue;
        static const QString marca(QChar(0xFFFE));
        if (EsPalabraEn(l, fin, "ESCAPE") && fin + 1 < l.size()) {
            Nodo &e = l[fin + 1];
            if (e.tipo == Texto && e.texto.size() >= 2) e.texto.insert(e.texto.size() - 1, marca);
            else throw ErrorTraduccion(QStringLiteral("LIKE de textos Unicode con un ESCAPE que no es un literal"));
        } else {
            Nodo escape{Palabra, QString(), {}};
            Renombra(escape, QStringLiteral("ESCAPE"));
            l.insert(l.begin() + static_cast<long>(fin), escape);
            l.insert(l.begin() + static_cast<long>(fin) + 1, TextoLiteral(marca));
        }
        k = fin;
    }
}

namespace {

// The old form of a table hint, "FROM t (NOLOCK)": the group after a name is dropped (true).
bool QuitaSugerenciaAntigua(Lista &l, size_t k)
{
    if (k > 0 && EsGrupoDeSugerencias(l[k]) && (l[k - 1].tipo == Identificador
                                                || (l[k - 1].tipo == Palabra && !EsClave(l[k - 1])))) {
        l.erase(l.begin() + static_cast<long>(k));
        return true;
    }
    return false;
}

// @@IDENTITY, @@ROWCOUNT, @@TRANCOUNT and the session's settings (SET DATEFIRST, SET LANGUAGE)
// become calls of the engine's functions; any other variable is refused.
void TraduceVariable(Lista &l, size_t k)
{
    Nodo &n = l[k];
    const QString v = n.texto.toUpper();
    if (Iguales(v, "@@IDENTITY")) n = Nodo{Palabra, QStringLiteral("SQLSRV_IDENTIDAD"), {}};
    else if (Iguales(v, "@@ROWCOUNT")) n = Nodo{Palabra, QStringLiteral("SQLSRV_ROWCOUNT"), {}};
    else if (Iguales(v, "@@TRANCOUNT")) n = Nodo{Palabra, QStringLiteral("SQLSRV_TRANCOUNT"), {}};
    else if (Iguales(v, "@@DATEFIRST") || Iguales(v, "@@LANGUAGE") || Iguales(v, "@@LANGID"))
        n = Nodo{Palabra, QStringLiteral("SQLSRV_") + v.mid(2), {}};
    else
        throw ErrorTraduccion(QStringLiteral("variable ") + n.texto);
    l.insert(l.begin() + static_cast<long>(k) + 1, Nodo{Grupo, QString(), {}});
}

// value AT TIME ZONE 'zone': a datetimeoffset, which the engine does not keep.
void RevisaZonaHoraria(const Lista &l, size_t k)
{
    const Nodo &n = l[k];
    if (n.texto.size() == 2 && n.texto.compare(QLatin1String("AT"), Qt::CaseInsensitive) == 0 && k + 2 < l.size() && l[k + 1].tipo == Palabra
        && l[k + 1].texto.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0 && l[k + 2].tipo == Palabra
        && l[k + 2].texto.compare(QLatin1String("ZONE"), Qt::CaseInsensitive) == 0)
        throw ErrorTraduccion(QStringLiteral("AT TIME ZONE"));
}

// COLLATE: the database's own collation is SQLSRV; any other is not carried out.
void TraduceColacion(Lista &l, size_t k)
{
    const QString c = l[k + 1].texto.toUpper();
    if (c == QLatin1String("MODERN_SPANISH_CI_AS") || c == QLatin1String("DATABASE_DEFAULT"))
        Renombra(l[k + 1], QStringLiteral("SQLSRV"));
    else if (c != QLatin1String("SQLSRV"))
        throw ErrorTraduccion(QStringLiteral("COLLATE ") + l[k + 1].texto);
}

// ROW_NUMBER numbers the rows in the order its OVER clause gives; the ORDER BY of an OVER takes
// no constant.
void RevisaVentana(const Lista &l, size_t k)
{
    const Nodo &n = l[k];
    if (n.texto.size() == 10 && n.mayus.isEmpty() && n.texto.compare(QLatin1String("ROW_NUMBER"), Qt::CaseInsensitive) == 0) {
        if (!(k + 2 < l.size() && l[k + 2].texto.compare(QLatin1String("OVER"), Qt::CaseInsensitive) == 0))
            throw ErrorTraduccion(QStringLiteral("The function 'ROW_NUMBER' must have an OVER clause."), 10753);
        bool orden = false;
        if (k + 3 < l.size() && l[k + 3].tipo == Grupo)
            for (size_t m = 0; m + 1 < l[k + 3].hijos.size() && !orden; ++m)
                orden = EsPalabra(l[k + 3].hijos[m], "ORDER") && EsPalabra(l[k + 3].hijos[m + 1], "BY");
        if (!orden) throw ErrorTraduccion(QStringLiteral("The function 'ROW_NUMBER' must have an OVER clause with ORDER BY."), 4112);
    }
    if (n.texto.size() == 4 && n.mayus.isEmpty() && n.texto.compare(QLatin1String("OVER"), Qt::CaseInsensitive) == 0)
        OrdenDeVentana(l[k + 1].hijos);
}

// CONVERT(type, value[, style]) → SQLSRV_CONVERT('type', value[, style]); TRY_CONVERT alike.
void TraduceConvert(Nodo &n, Lista &args, bool prueba)
{
    std::vector<Lista> a = Argumentos(args);
    if (a.size() < 2 || a.size() > 3 || a[0].empty())
        throw ErrorTraduccion(QStringLiteral("CONVERT con ") + QString::number(a.size()) + QStringLiteral(" argumentos"));
    if (a.size() == 2) LiteralComoFecha(a[0], a[1]);
    // A text converted to a text keeps its form: the style is for dates and numbers.
    if (a.size() == 3 && a[1].size() == 1 && a[1][0].tipo == Texto && a[0].size() >= 1
        && a[0][0].texto.contains(QLatin1String("char"), Qt::CaseInsensitive))
        a.pop_back();
    Lista nuevos;
    nuevos.push_back(TextoLiteral(Serializa(a[0])));
    for (size_t m = 1; m < a.size(); ++m) {
        nuevos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        for (Nodo &x : a[m]) nuevos.push_back(std::move(x));
    }
    args = std::move(nuevos);
    Renombra(n, prueba ? QStringLiteral("SQLSRV_TRY_CONVERT") : QStringLiteral("SQLSRV_CONVERT"));
}

// CAST(value AS type) → SQLSRV_CONVERT('type', value); TRY_CAST alike.
void TraduceCast(Nodo &n, Lista &args, bool prueba)
{
    long as = -1;
    for (size_t m = 0; m < args.size(); ++m)
        if (EsPalabra(args[m], "AS")) as = static_cast<long>(m);
    if (as <= 0 || as + 1 >= static_cast<long>(args.size()))
        throw ErrorTraduccion(QStringLiteral("CAST sin tipo"));
    Lista tipo(args.begin() + as + 1, args.end());
    Lista valor(std::make_move_iterator(args.begin()), std::make_move_iterator(args.begin() + as));
    LiteralComoFecha(tipo, valor);
    Lista nuevos;
    nuevos.push_back(TextoLiteral(Serializa(tipo)));
    nuevos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
    for (Nodo &x : valor) nuevos.push_back(std::move(x));
    args = std::move(nuevos);
    Renombra(n, prueba ? QStringLiteral("SQLSRV_TRY_CONVERT") : QStringLiteral("SQLSRV_CONVERT"));
}

// DATEADD, DATEDIFF, DATEPART and DATENAME (w) → SQLSRV_w('part', ...).
void TraduceFuncionDeFecha(Nodo &n, Lista &args, const QString &w)
{
    if (args.empty() || args[0].tipo != Palabra || !(args[0].banderas & kParteFecha))
        throw ErrorTraduccion(w + QStringLiteral(" sin parte de fecha reconocida"));
    args[0] = TextoLiteral(args[0].mayus);
    // DATEDIFF, DATEPART and DATENAME: which date arguments are text literals (bit 1 the
    // first, 2 the second), read as datetime2 reads them; a column's text of the same form
    // is a value of its own type.
    if (!Iguales(w, "DATEADD")) {
        const std::vector<Lista> a = Argumentos(args);
        int literales = 0;
        for (size_t m = 1; m < a.size(); ++m)
            if (a[m].size() == 1 && a[m][0].tipo == Texto) literales |= 1 << (m - 1);
        args.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        args.push_back(Nodo{Numero, QString::number(literales), {}});
    }
    // DATEADD reads a text literal as a datetime, in the login's order ('yyyy-mm-dd' is y-d-m).
    if (Iguales(w, "DATEADD") && args.size() >= 5 && args.back().tipo == Texto && EsSimbolo(args[args.size() - 2], ",")) {
        Lista valor(1, std::move(args.back()));
        args.pop_back();
        LiteralComoFecha(Lista{Nodo{Palabra, QStringLiteral("datetime"), {}}}, valor);
        for (Nodo &x : valor) args.push_back(std::move(x));
    } else if (Iguales(w, "DATEADD")) {
        // A smalldatetime gives a smalldatetime (to the minute), which the engine keeps as a datetime.
        const auto partes = Partes(args, 0, args.size());
        if (partes.size() == 3) {
            static const int pequenia = RangoDe(QStringLiteral("smalldatetime"));
            const Clase c = ClaseDe(args, partes[2].first, partes[2].second);
            if (c.familia == Clase::Fecha && c.rango == pequenia) {
                args.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
                args.push_back(TextoLiteral(QStringLiteral("smalldatetime")));
            }
        }
    }
    Renombra(n, QStringLiteral("SQLSRV_") + w);
}

// A function call at k: refused when the engine does not carry it out, else rewritten to the
// engine's function of the same answer. false when it became something else (k: look again).
bool TraduceLlamada(Lista &l, size_t k)
{
    Nodo &n = l[k];
    const QString w = n.mayus;
    RevisaVentana(l, k);
    if (!FuncionConocida(l, k))
        throw ErrorTraduccion(QStringLiteral("función ") + n.texto.toUpper());
    RevisaArgumentoNumerico(n, l[k + 1].hijos);
    if (TraduceFuncionServidor(l, k)) return false;
    Lista &args = l[k + 1].hijos;
    if (Iguales(w, "AVG")) {
        RevisaPromedio(args);
        if (PromedioExacto(l, k)) return true;
        PromedioConTipo(n, args);
    }
    if (Iguales(w, "ISNULL")) {
        Renombra(n, QStringLiteral("IFNULL"));
        ValorConTipoDeColumna(args);
    } else if (Iguales(w, "LEFT") || Iguales(w, "RIGHT")) {
        Renombra(n, Iguales(w, "LEFT") ? QStringLiteral("SQLSRV_LEFT") : QStringLiteral("SQLSRV_RIGHT"));
    } else if (Iguales(w, "CONVERT") || Iguales(w, "TRY_CONVERT")) {
        TraduceConvert(n, args, Iguales(w, "TRY_CONVERT"));
    } else if (Iguales(w, "CAST") || Iguales(w, "TRY_CAST")) {
        TraduceCast(n, args, Iguales(w, "TRY_CAST"));
    } else if (Iguales(w, "DATEADD") || Iguales(w, "DATEDIFF") || Iguales(w, "DATEPART")
               || Iguales(w, "DATENAME")) {
        TraduceFuncionDeFecha(n, args, w);
    } else if (Iguales(w, "GETDATE") || Iguales(w, "CURRENT_TIMESTAMP")
               || Iguales(w, "SYSDATETIME")) {
        Renombra(n, QStringLiteral("GETDATE"));
    }
    return true;
}

// "dbo." in front of a name (the engine has one schema) or a table hint WITH (NOLOCK): both are
// dropped.
bool EsPrefijoOSugerencia(const Lista &l, size_t k)
{
    const Nodo &n = l[k];
    if (n.tipo == Identificador) return n.texto.compare(QLatin1String("\"dbo\""), Qt::CaseInsensitive) == 0 && EsSimboloEn(l, k + 1, ".");
    if (n.tipo != Palabra) return false;
    if (Iguales(n.mayus, "DBO")) return EsSimboloEn(l, k + 1, ".");
    return Iguales(n.mayus, "WITH") && k + 1 < l.size() && l[k + 1].tipo == Grupo && EsGrupoDeSugerencias(l[k + 1]);
}

// The nodes of one level in order: groups (a level of their own), variables, "dbo." and table
// hints, collations and function calls.
void TraduceNodos(Lista &l, int profundidad)
{
    for (size_t k = 0; k < l.size(); ++k) {
        Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (QuitaSugerenciaAntigua(l, k)) { --k; continue; }
            TraduceExpresiones(n.hijos, profundidad + 1);
            continue;
        }
        if (n.tipo == Variable) {
            TraduceVariable(l, k);
            continue;
        }
        if (EsPrefijoOSugerencia(l, k)) {
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(k) + 2);
            --k;
            continue;
        }
        if (n.tipo != Palabra) continue;
        RevisaZonaHoraria(l, k);
        if (Iguales(n.mayus, "COLLATE") && k + 1 < l.size()) {
            TraduceColacion(l, k);
            ++k;
            continue;
        }
        if (k + 1 < l.size() && l[k + 1].tipo == Grupo && !TraduceLlamada(l, k)) --k;
    }
}

// TOP n / TOP (n) / TOP (expression) / TOP 100 PERCENT of the SELECT at k, after its DISTINCT or
// ALL: a LIMIT that closes the level.
void TopDeSelect(Lista &l, size_t k)
{
    size_t t = k + 1;
    if (EsPalabraEn(l, t, "DISTINCT") || EsPalabraEn(l, t, "ALL")) ++t;
    if (!EsPalabraEn(l, t, "TOP")) return;
    size_t fin = t + 1;
    QString cuenta;
    Nodo expresion;   // TOP (expression): the row count is worked out when the query runs
    if (fin < l.size() && l[fin].tipo == Numero) {
        cuenta = l[fin].texto;
    } else if (fin < l.size() && l[fin].tipo == Grupo && l[fin].hijos.size() == 1 && l[fin].hijos[0].tipo == Numero) {
        cuenta = l[fin].hijos[0].texto;
    } else if (fin < l.size() && l[fin].tipo == Grupo && !l[fin].hijos.empty()) {
        Nodo argumento = l[fin];
        if (EsPalabraEn(argumento.hijos, 0, "SELECT")) argumento = Nodo{Grupo, QString(), {std::move(argumento)}};   // a subquery
        expresion = Nodo{Grupo, QString(), {Nodo{Palabra, QStringLiteral("SQLSRV_TOP"), {}}, std::move(argumento)}};
        cuenta = QStringLiteral("0");
    } else {
        throw ErrorTraduccion(QStringLiteral("TOP con una expresión"));
    }
    ++fin;
    bool porcentaje = false;
    if (EsPalabraEn(l, fin, "PERCENT")) { porcentaje = true; ++fin; }
    if (EsPalabraEn(l, fin, "WITH") && EsPalabraEn(l, fin + 1, "TIES"))
        throw ErrorTraduccion(QStringLiteral("TOP WITH TIES"));
    if (porcentaje && expresion.tipo == Grupo) throw ErrorTraduccion(QStringLiteral("TOP (expresión) PERCENT"));
    bool ok = false;
    const double valor = cuenta.toDouble(&ok);
    if (!ok || valor < 0) throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta);
    if (porcentaje && valor > 100) throw ErrorTraduccion(QStringLiteral("Percent values must be between 0 and 100."), 1031);
    if (porcentaje && valor < 100) throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta + QStringLiteral(" PERCENT"));
    if (!porcentaje && cuenta.contains(QLatin1Char('.')))
        throw ErrorTraduccion(QStringLiteral("TOP ") + cuenta);
    l.erase(l.begin() + static_cast<long>(t), l.begin() + static_cast<long>(fin));
    if (!porcentaje) {
        // The limit closes this SELECT: the end of its parentheses or of the statement.
        for (size_t m = k + 1; m < l.size(); ++m)
            if (EsPalabra(l[m], "UNION") || EsPalabra(l[m], "EXCEPT") || EsPalabra(l[m], "INTERSECT"))
                throw ErrorTraduccion(QStringLiteral("TOP en una consulta con UNION"));
        l.push_back(Nodo{Palabra, QStringLiteral("LIMIT"), {}});
        if (expresion.tipo == Grupo) l.push_back(std::move(expresion));
        else l.push_back(Nodo{Numero, cuenta, {}});
    }
}

// TOP of the SELECTs of a level; UPDATE, DELETE and INSERT TOP are refused by name.
void TraduceTop(Lista &l)
{
    for (size_t k = 0; k < l.size(); ++k) {
        if (l[k].tipo != Palabra || !(l[k].banderas & (kClave | kSentencia))) continue;
        if (EsPalabra(l[k], "UPDATE") || EsPalabra(l[k], "DELETE") || EsPalabra(l[k], "INSERT")) {
            if (EsPalabraEn(l, k + 1, "TOP"))
                throw ErrorTraduccion(Mayus(l[k]) + QStringLiteral(" TOP"));
            continue;
        }
        if (EsPalabra(l[k], "SELECT")) TopDeSelect(l, k);
    }
}

// OFFSET ... FETCH of a level.
void TraduceOffsets(Lista &l)
{
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (n.tipo != Palabra) continue;
        if (n.texto.size() == 6 && n.mayus.isEmpty() && n.texto.compare(QLatin1String("OFFSET"), Qt::CaseInsensitive) == 0) {
            OffsetFetch(l, k);
            k += 3;   // past LIMIT m OFFSET n
        }
    }
}

// The operators and calls of a level rewritten by the types of their operands, then the
// collations of its comparisons; c: what the level holds, which passes have work.
void TraduceOperadores(Lista &l, const Contenido &c)
{
    const UsaDerivadas derivadas(l);
    if (c.Operandos()) TiposDeOperandos(l);
    if (c.llamada) EscalaEnTextos(l);
    if (c.divide) ReescribeDivisiones(l);
    if (c.Aritmetica()) EscalaDeCocientes(l);
    if (c.menos) ReescribeRestasDeFecha(l);
    if (c.mas) ReescribeSumas(l);
    if (c.mas || c.menos || c.por || c.agregado) EnterosConTipo(l);
    if (c.mas || c.llamada) TopesDeTextos(l);
    if (c.llamada || c.mas) AgregaColacionFunciones(l);
    TiposComparados(l);
    if (c.conjunto) TiposDeConjuntos(l);
    if (c.valores) TiposDeFilas(l);
    if (c.llamada) ConversionesDeFechas(l);
    if (c.like) LikeUnicode(l);
    if (c.like) ReescribePrefijos(l);
    AgregaColacion(l, c.conjunto);
}

} // namespace

// One level of parentheses: its queries in the server's order, its nodes, TOP and OFFSET, then its
// operators by the types of their operands.
void TraduceNivel(Lista &l, int profundidad)
{
    if (profundidad > kProfundidadMaxima)
        throw ErrorTraduccion(QStringLiteral("anidamiento de paréntesis excesivo"));
    const Contenido contenido = LeeContenido(l);
    if (contenido.conjuntos >= 500) tUnionesLargas = true;
    if (contenido.conjunto || (!l.empty() && l[0].tipo == Grupo)) OrdenDeConjuntos(l, profundidad);
    TraduceNodos(l, profundidad);
    TraduceTop(l);
    TraduceOffsets(l);
    TraduceOperadores(l, contenido);
}

void TraduceExpresiones(Lista &l, int profundidad) { TraduceNivel(l, profundidad); }


} // namespace tsql
} // namespace ADODB
