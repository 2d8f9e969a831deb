// Data type precedence where values of different types meet: a literal compared with a column
// takes the column's type, a text compared with a number is converted to the number's type,
// ISNULL gives its second argument the first one's type and CASE gives every result the type of
// highest precedence among them.
#include "ado/sqlite/nodostsql.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace ADODB {
namespace tsql {

namespace {

thread_local TiposDeColumnas *gTipos = nullptr;
struct Clase;
thread_local const QHash<QString, Clase> *gDerivadas = nullptr;   // the columns of this level's derived tables

bool EsNombre(const Nodo &n) { return (n.tipo == Palabra && !EsClave(n)) || n.tipo == Identificador; }

QString NombreDe(const Nodo &n)
{
    if (n.tipo != Identificador || !n.texto.startsWith(QLatin1Char('"'))) return n.texto;
    return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

bool EsCollate(const Nodo &n) { return n.tipo == Palabra && n.texto.compare(QLatin1String("COLLATE"), Qt::CaseInsensitive) == 0; }

// Where a condition may start: the start of a group or a key word that joins conditions.
bool AntesDeCondicion(const Lista &l, long j)
{
    if (j < 0) return true;
    const Nodo &n = l[static_cast<size_t>(j)];
    return n.tipo == Palabra && (EsPalabra(n, "WHERE") || EsPalabra(n, "AND") || EsPalabra(n, "OR") || EsPalabra(n, "NOT")
                                 || EsPalabra(n, "ON") || EsPalabra(n, "WHEN") || EsPalabra(n, "HAVING"));
}

// Where a condition may end: the end of the group, a key word or a semicolon.
bool TrasCondicion(const Lista &l, size_t j)
{
    return j >= l.size() || (l[j].tipo == Palabra && EsClave(l[j]) && !EsCollate(l[j])) || EsSimbolo(l[j], ";");
}

// The literal standing alone at [j, fin): a number (perhaps negative) or a text; 0 when none.
size_t FinLiteral(const Lista &l, size_t j)
{
    if (j < l.size() && (l[j].tipo == Numero || l[j].tipo == Texto)) return j + 1;
    if (j + 1 < l.size() && EsSimbolo(l[j], "-") && l[j + 1].tipo == Numero) return j + 2;
    return 0;
}

Nodo Coma() { return Nodo{Simbolo, QStringLiteral(","), {}}; }

// name(first, rest...) as nodes.
Lista Llamada(const char *nombre, Nodo primero, Lista resto)
{
    Lista args;
    args.reserve(resto.size() + 2);
    args.push_back(std::move(primero));
    args.push_back(Coma());
    for (Nodo &n : resto) args.push_back(std::move(n));
    Lista r;
    r.push_back(Nodo{Palabra, QString::fromLatin1(nombre), {}});
    r.push_back(Nodo{Grupo, QString(), std::move(args)});
    return r;
}

Lista Tramo(const Lista &l, size_t a, size_t b) { return Lista(l.begin() + static_cast<long>(a), l.begin() + static_cast<long>(b)); }

// ---- the type of an expression -------------------------------------------------------------

// The type of an expression, as far as the translation can tell.
struct Clase {
    enum Familia { Desconocida, Nula, Texto, Numero, Fecha } familia = Desconocida;
    QString tipo;    // Numero and Fecha: the type, as CONVERT names it
    int rango = 0;   // the place of the type in the server's precedence (higher wins)
    int precision = 0, escala = 0;   // exact numbers: their digits, and those after the point
};

int RangoDe(const QString &tipo)
{
    const QString t = tipo.trimmed().toLower();
    const QString nombre = t.left(t.indexOf(QLatin1Char('(')) < 0 ? t.size() : t.indexOf(QLatin1Char('('))).trimmed();
    static const char *const orden[] = {"bit", "tinyint", "smallint", "int", "integer", "bigint", "smallmoney", "money",
                                        "decimal", "numeric", "real", "float", "time", "date", "smalldatetime", "datetime",
                                        "datetime2"};
    for (size_t k = 0; k < std::size(orden); ++k)
        if (nombre == QLatin1String(orden[k])) return static_cast<int>(k) + 1;
    return 0;
}

bool EsDecimal(const Clase &c) { return c.rango == RangoDe(QStringLiteral("decimal")) || c.rango == RangoDe(QStringLiteral("numeric")); }

// The precision and scale of an exact number type: decimal(p[, s]) as written (18, 0 when not),
// the others as the server defines them.
void PrecisionDe(Clase &c)
{
    static const QHash<QString, std::pair<int, int>> fijas = {
        {QStringLiteral("bit"), {1, 0}}, {QStringLiteral("tinyint"), {3, 0}}, {QStringLiteral("smallint"), {5, 0}},
        {QStringLiteral("int"), {10, 0}}, {QStringLiteral("integer"), {10, 0}}, {QStringLiteral("bigint"), {19, 0}},
        {QStringLiteral("smallmoney"), {10, 4}}, {QStringLiteral("money"), {19, 4}}};
    const QString t = c.tipo.toLower();
    const qsizetype abre = t.indexOf(QLatin1Char('('));
    const auto f = fijas.constFind(t.left(abre < 0 ? t.size() : abre).trimmed());
    if (f != fijas.cend()) {
        c.precision = f->first;
        c.escala = f->second;
    } else if (EsDecimal(c)) {
        c.precision = 18;
        if (abre >= 0) {
            const QStringList ps = t.mid(abre + 1).section(QLatin1Char(')'), 0, 0).split(QLatin1Char(','));
            c.precision = std::clamp(ps.value(0).trimmed().toInt(), 1, 38);
            c.escala = std::clamp(ps.value(1).trimmed().toInt(), 0, c.precision);
        }
    }
}

Clase DeTipo(const QString &tipo);

// decimal(p, s), its precision kept to 38 as the server keeps it: a sum or a join of results
// gives up scale for the integer digits; a product or a quotient keeps 6 places at least.
Clase Decimal(int p, int s, bool producto)
{
    if (p > 38) {
        const int enteros = p - s;
        if (!producto) s = std::max(0, std::min(s, 38 - enteros));
        else if (enteros < 32) s = std::min(s, 38 - enteros);
        else if (s > 6) s = 6;
        p = 38;
    }
    return DeTipo(QStringLiteral("numeric(%1,%2)").arg(p).arg(s));
}

Clase Mayor(const Clase &a, const Clase &b);

// The type of a op b as the server gives it ('u': the results of a CASE or a UNION column):
// the type of highest precedence, with a decimal's precision and scale worked out from both.
Clase Opera(char op, const Clase &a, const Clase &b)
{
    if (a.familia != Clase::Numero || b.familia != Clase::Numero) return Mayor(a, b);
    const Clase &m = Mayor(a, b);
    if (!EsDecimal(m) || a.precision == 0 || b.precision == 0) return m;
    const int p1 = a.precision, s1 = a.escala, p2 = b.precision, s2 = b.escala;
    switch (op) {
    case '*': return Decimal(p1 + p2 + 1, s1 + s2, true);
    case '/': {
        const int s = std::max(6, s1 + p2 + 1);
        return Decimal(p1 - s1 + s2 + s, s, true);
    }
    case '%': return Decimal(std::min(p1 - s1, p2 - s2) + std::max(s1, s2), std::max(s1, s2), false);
    case 'u': return Decimal(std::max(s1, s2) + std::max(p1 - s1, p2 - s2), std::max(s1, s2), false);
    default: return Decimal(std::max(s1, s2) + std::max(p1 - s1, p2 - s2) + 1, std::max(s1, s2), false);
    }
}

Clase DeTipo(const QString &tipo)
{
    Clase c;
    c.rango = RangoDe(tipo);
    if (c.rango == 0) {
        const QString t = tipo.toLower();
        if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("text"))) c.familia = Clase::Texto;
        return c;
    }
    c.familia = c.rango >= RangoDe(QStringLiteral("time")) ? Clase::Fecha : Clase::Numero;
    c.tipo = tipo.trimmed();
    PrecisionDe(c);
    return c;
}

// The type of a number literal: int, numeric(p,s) beyond int or with decimals, float with an exponent.
Clase DeNumero(const QString &texto)
{
    if (texto.startsWith(QLatin1Char('?'))) return DeTipo(QStringLiteral("int"));   // lifted numbers are whole
    if (texto.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return DeTipo(QStringLiteral("float"));
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));
    QString digitos = texto;
    digitos.remove(QLatin1Char('.'));
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0'))) digitos.remove(0, 1);
    const int escala = punto < 0 ? 0 : static_cast<int>(texto.size() - punto - 1);
    if (escala == 0 && (digitos.size() < 10 || (digitos.size() == 10 && digitos <= QLatin1String("2147483647"))))
        return DeTipo(QStringLiteral("int"));
    const int precision = std::max(static_cast<int>(digitos.size()), escala);
    return DeTipo(QStringLiteral("numeric(%1,%2)").arg(std::min(precision, 38)).arg(escala));
}

Clase DeColumna(const QString &nombre)
{
    if (gDerivadas) {
        const auto d = gDerivadas->constFind(nombre.toUpper());
        if (d != gDerivadas->constEnd()) return *d;
    }
    if (!gTipos) return Clase();
    const TipoDeNombre t = gTipos->TipoDe(nombre);
    switch (t.familia) {
    case TipoDeNombre::Texto: { Clase c; c.familia = Clase::Texto; return c; }
    case TipoDeNombre::Numero: case TipoDeNombre::Fecha: {
        if (t.declarado.isEmpty()) return Clase();   // numbers of several types
        return DeTipo(t.declarado);
    }
    default: return Clase();
    }
}

Clase Mayor(const Clase &a, const Clase &b)
{
    if (a.familia == Clase::Nula) return b;
    if (b.familia == Clase::Nula) return a;
    if (a.familia == Clase::Desconocida || b.familia == Clase::Desconocida) return Clase();
    if (a.familia == Clase::Texto) return b;
    if (b.familia == Clase::Texto) return a;
    return a.rango >= b.rango ? a : b;
}

// The results of the CASE at k: each THEN and ELSE expression.
std::vector<std::pair<size_t, size_t>> ResultadosDeCase(const Lista &l, size_t k)
{
    std::vector<std::pair<size_t, size_t>> resultados;
    int nivel = 0;
    size_t inicio = 0;
    for (size_t m = k + 1; m < l.size(); ++m) {
        const Nodo &n = l[m];
        if (n.tipo != Palabra || !(n.banderas & kClave)) continue;
        if (EsPalabra(n, "CASE")) { ++nivel; continue; }
        if (nivel > 0) { if (EsPalabra(n, "END")) --nivel; continue; }
        const bool cierra = EsPalabra(n, "WHEN") || EsPalabra(n, "ELSE") || EsPalabra(n, "END");
        if (cierra && inicio) { resultados.emplace_back(inicio, m); inicio = 0; }
        if (EsPalabra(n, "END")) break;
        if (EsPalabra(n, "THEN") || EsPalabra(n, "ELSE")) inicio = m + 1;
    }
    return resultados;
}

Clase ClaseDe(const Lista &l, size_t a, size_t b);

// One item of a select list: [desde, hasta) the expression without its alias, [a, b) the whole item.
struct Item {
    size_t a, b, desde, hasta;
    bool nombre;   // a column, perhaps qualified, that keeps its declared type
};

// The select lists of the SELECT at l[k] and of the branches UNION, EXCEPT or INTERSECT join to it;
// empty when a list holds * or a branch is not a plain SELECT.
std::vector<std::vector<Item>> Ramas(const Lista &l, size_t k)
{
    static const char *const finLista[] = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                                           "INTERSECT", "LIMIT", "OPTION", "WINDOW"};
    auto cierraLista = [](const Nodo &n) {
        if (EsSimbolo(n, ";")) return true;
        if (n.tipo != Palabra) return false;
        for (const char *w : finLista)
            if (n.texto.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    std::vector<std::vector<Item>> ramas;
    while (k < l.size()) {
        if (!EsPalabra(l[k], "SELECT")) return {};
        ++k;
        if (EsPalabraEn(l, k, "DISTINCT") || EsPalabraEn(l, k, "ALL")) ++k;
        const size_t inicio = k;
        while (k < l.size() && !cierraLista(l[k])) ++k;
        std::vector<Item> rama;
        for (const auto &[x, y] : Partes(l, inicio, k)) {
            const Elemento e = LeeElemento(l, x, y);
            if (e.hasta <= e.desde || EsSimbolo(l[e.hasta - 1], "*")) return {};
            Item it{x, y, e.desde, e.hasta, false};
            it.nombre = EsNombre(l[it.desde]) && (it.hasta == it.desde + 1 || (it.hasta == it.desde + 3 && EsSimbolo(l[it.desde + 1], ".")));
            rama.push_back(it);
        }
        ramas.push_back(std::move(rama));
        while (k < l.size() && !EsPalabra(l[k], "UNION") && !EsPalabra(l[k], "EXCEPT") && !EsPalabra(l[k], "INTERSECT")) ++k;
        if (k == l.size()) break;
        ++k;
        if (EsPalabraEn(l, k, "ALL")) ++k;
    }
    return ramas;
}

// The type the column c of the branches takes (the type of highest precedence among them), and
// whether the branches mix numbers and dates, or texts with a type not known here.
struct TipoDeColumnaUnida {
    std::vector<Clase> clases;
    Clase mayor;
    bool desconocida = false, texto = false, numero = false, fecha = false;
};
TipoDeColumnaUnida Une(const Lista &l, const std::vector<std::vector<Item>> &ramas, size_t c)
{
    TipoDeColumnaUnida u;
    u.mayor.familia = Clase::Nula;
    for (const auto &rama : ramas) {
        u.clases.push_back(ClaseDe(l, rama[c].desde, rama[c].hasta));
        const Clase &x = u.clases.back();
        u.desconocida = u.desconocida || x.familia == Clase::Desconocida;
        u.texto = u.texto || x.familia == Clase::Texto;
        u.numero = u.numero || x.familia == Clase::Numero;
        u.fecha = u.fecha || x.familia == Clase::Fecha;
        if (x.familia != Clase::Desconocida) u.mayor = Opera('u', u.mayor, x);
    }
    return u;
}

bool MismasColumnas(const std::vector<std::vector<Item>> &ramas)
{
    for (const auto &r : ramas)
        if (r.size() != ramas[0].size()) return false;
    return !ramas.empty();
}

// Operands joined by arithmetic operators at [a, b): products and quotients first, then
// differences, each by the server's rules.
Clase ClaseDeOperacion(const Lista &l, size_t a, size_t b)
{
    Clase r, termino;
    r.familia = Clase::Nula;
    char op = 0;   // the operator before the operand at k; 0 at the start of a term
    size_t k = a;
    while (k < b) {
        while (k < b && EsSimbolo(l[k], "-")) ++k;   // unary minus
        const long fin = FinPrimario(l, static_cast<long>(k));
        if (fin < 0 || static_cast<size_t>(fin) > b) return Clase();
        const Clase c = ClaseDe(l, k, static_cast<size_t>(fin));
        if (c.familia == Clase::Texto) return Clase();   // a text in arithmetic: its number is not known here
        termino = op ? Opera(op, termino, c) : c;
        k = static_cast<size_t>(fin);
        if (k == b || EsSimbolo(l[k], "-") || EsSimbolo(l[k], "+")) {
            r = r.familia == Clase::Nula ? termino : Opera('-', r, termino);
            op = 0;
        } else if (EsOperadorMultiplicativo(l[k])) {
            op = l[k].texto[0].toLatin1();
        } else {
            return Clase();
        }
        if (k == b) break;
        ++k;
    }
    return r;
}

Clase ClaseDeLlamada(const Nodo &f, const Lista &args)
{
    const QString &w = f.mayus.isEmpty() ? f.texto : f.mayus;
    const QString u = w.toUpper();
    auto primero = [&]() -> Clase {
        const std::vector<Lista> a = Argumentos(args);
        return a.empty() || a[0].empty() ? Clase() : ClaseDe(a[0], 0, a[0].size());
    };
    static const QSet<QString> textos = {
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("TRIM"), QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("SUBSTRING"), QStringLiteral("SQLSRV_LEFT"), QStringLiteral("SQLSRV_RIGHT"), QStringLiteral("REPLACE"),
        QStringLiteral("REPLICATE"), QStringLiteral("SPACE")};
    static const QSet<QString> enteros = {
        QStringLiteral("LEN"), QStringLiteral("CHARINDEX"), QStringLiteral("COUNT"), QStringLiteral("SQLSRV_DATEDIFF"),
        QStringLiteral("SQLSRV_DATEPART"), QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
        QStringLiteral("SQLSRV_PROMEDIO")};
    if (textos.contains(u)) { Clase c; c.familia = Clase::Texto; return c; }
    if (enteros.contains(u)) return DeTipo(QStringLiteral("int"));
    if (u == QLatin1String("SQLSRV_DATEADD")) {   // the type of its date; a text is a datetime
        const std::vector<Lista> a = Argumentos(args);
        const Clase c = a.size() == 3 ? ClaseDe(a[2], 0, a[2].size()) : Clase();
        return c.familia == Clase::Fecha ? c : DeTipo(QStringLiteral("datetime"));
    }
    if (u == QLatin1String("GETDATE")) return DeTipo(QStringLiteral("datetime"));
    if (u == QLatin1String("EOMONTH") || u == QLatin1String("DATEFROMPARTS")) return DeTipo(QStringLiteral("date"));
    if (u == QLatin1String("SQLSRV_CONVERT") || u == QLatin1String("SQLSRV_TRY_CONVERT") || u == QLatin1String("SQLSRV_TEXTOCOMO")) {
        if (args.empty() || args[0].tipo != Texto) return Clase();
        QString tipo = args[0].texto.mid(1, args[0].texto.size() - 2);
        return DeTipo(tipo);
    }
    if (u == QLatin1String("IFNULL") || u == QLatin1String("MIN") || u == QLatin1String("MAX")
        || u == QLatin1String("SQLSRV_UNICO") || u == QLatin1String("NULLIF") || u == QLatin1String("SIGN")
        || u == QLatin1String("ABS") || u == QLatin1String("ROUND") || u == QLatin1String("SQLSRV_ROUND")
        || u == QLatin1String("SQLSRV_RESTAFECHA") || u == QLatin1String("SQLSRV_DIVISOR") || u == QLatin1String("SQLSRV_ESCALA"))
        return primero();
    if (u == QLatin1String("SUM") || u == QLatin1String("AVG") || u == QLatin1String("CEILING") || u == QLatin1String("FLOOR")) {
        // SUM of a decimal(p, s) is decimal(38, s), AVG decimal(38, max(s, 6)), of a smaller
        // integer int, of smallmoney money; CEILING and FLOOR of a decimal(p, s) decimal(p, 0).
        const Clase x = primero();
        const bool agregado = u == QLatin1String("SUM") || u == QLatin1String("AVG");
        if (EsDecimal(x))
            return !agregado ? Decimal(x.precision, 0, false)
                             : Decimal(38, u == QLatin1String("AVG") ? std::max(x.escala, 6) : x.escala, false);
        if (agregado && x.familia == Clase::Numero && x.rango < RangoDe(QStringLiteral("int"))) return DeTipo(QStringLiteral("int"));
        if (agregado && x.rango == RangoDe(QStringLiteral("smallmoney"))) return DeTipo(QStringLiteral("money"));
        return x;
    }
    if (u == QLatin1String("COALESCE")) {   // the type of highest precedence among its arguments
        Clase r;
        r.familia = Clase::Nula;
        for (const Lista &a : Argumentos(args)) {
            const Clase c = ClaseDe(a, 0, a.size());
            if (c.familia == Clase::Desconocida || c.familia == Clase::Texto) return Clase();   // a text becomes it when read
            r = Opera('u', r, c);
        }
        return r;
    }
    if (u == QLatin1String("SQLSRV_ENTERO") && !args.empty() && args.back().tipo == Texto)
        return DeTipo(args.back().texto.mid(1, args.back().texto.size() - 2));
    if (u == QLatin1String("SQLSRV_SUMA")) {
        const std::vector<Lista> a = Argumentos(args);
        if (a.size() != 2) return Clase();
        const Clase x = ClaseDe(a[0], 0, a[0].size()), y = ClaseDe(a[1], 0, a[1].size());
        if (x.familia == Clase::Texto && y.familia == Clase::Texto) return x;
        return Opera('+', x, y);
    }
    if (u == QLatin1String("SQLSRV_COCIENTE")) {
        const std::vector<Lista> a = Argumentos(args);
        if (a.size() != 3) return Clase();
        return Opera('/', ClaseDe(a[0], 0, a[0].size()), ClaseDe(a[1], 0, a[1].size()));
    }
    return Clase();
}

// The type of the expression at [a, b) of l.
Clase ClaseDe(const Lista &l, size_t a, size_t b)
{
    while (b >= a + 2 && EsCollate(l[b - 2])) b -= 2;   // a collation leaves the type as it is
    if (b <= a) return Clase();
    const Nodo &n = l[a];
    if (b == a + 1) {
        switch (n.tipo) {
        case Texto: { Clase c; c.familia = Clase::Texto; return c; }
        case Numero: return DeNumero(n.texto);
        case Grupo: {
            if (n.hijos.empty()) return Clase();
            if (!EsPalabra(n.hijos[0], "SELECT")) return ClaseDe(n.hijos, 0, n.hijos.size());
            const auto ramas = Ramas(n.hijos, 0);   // a subquery's value: its one column
            if (ramas.empty() || ramas[0].size() != 1 || !MismasColumnas(ramas)) return Clase();
            const TipoDeColumnaUnida u = Une(n.hijos, ramas, 0);
            return u.desconocida ? Clase() : u.mayor;
        }
        default:
            if (EsPalabra(n, "NULL")) { Clase c; c.familia = Clase::Nula; return c; }
            return EsNombre(n) ? DeColumna(NombreDe(n)) : Clase();
        }
    }
    if (b == a + 2 && EsSimbolo(n, "-") && l[a + 1].tipo == Numero) return DeNumero(l[a + 1].texto);
    const long fin = FinPrimario(l, static_cast<long>(a));
    if (fin == static_cast<long>(b)) {
        if (n.tipo == Palabra && l[a + 1].tipo == Grupo && b == a + 2) return ClaseDeLlamada(n, l[a + 1].hijos);
        if (EsPalabra(n, "CASE")) {   // the type of highest precedence among its results
            Clase r;
            r.familia = Clase::Nula;
            for (const auto &[x, y] : ResultadosDeCase(l, a)) {
                const Clase c = ClaseDe(l, x, y);
                if (c.familia == Clase::Desconocida) return Clase();
                r = Opera('u', r, c);
            }
            return r;
        }
        if (EsNombre(n)) return DeColumna(NombreDe(l[b - 1]));   // a dotted name
        return Clase();
    }
    return ClaseDeOperacion(l, a, b);
}

// ---- rewrites ------------------------------------------------------------------------------

// One change to a list: the nodes [desde, hasta) become the arguments of a call,
// funcion(antes..., nodes, despues...), with the collation SQLSRV after it when colacion.
struct Cambio {
    size_t desde, hasta;
    const char *funcion;
    Lista antes, despues;
    bool colacion = false;
};

// Makes the changes, the inner ones first (a CASE result may hold a changed CASE).
void Aplica(Lista &l, std::vector<Cambio> &cambios)
{
    std::stable_sort(cambios.begin(), cambios.end(),
                     [](const Cambio &x, const Cambio &y) { return x.hasta - x.desde < y.hasta - y.desde; });
    for (size_t i = 0; i < cambios.size(); ++i) {
        Cambio &c = cambios[i];
        Lista args = std::move(c.antes);
        for (size_t m = c.desde; m < c.hasta; ++m) args.push_back(std::move(l[m]));
        for (Nodo &n : c.despues) args.push_back(std::move(n));
        Lista nuevos;
        nuevos.push_back(Nodo{Palabra, QString::fromLatin1(c.funcion), {}});
        nuevos.push_back(Nodo{Grupo, QString(), std::move(args)});
        if (c.colacion) {
            nuevos.push_back(Nodo{Palabra, QStringLiteral("COLLATE"), {}});
            nuevos.push_back(Nodo{Palabra, QStringLiteral("SQLSRV"), {}});
        }
        l.erase(l.begin() + static_cast<long>(c.desde), l.begin() + static_cast<long>(c.hasta));
        l.insert(l.begin() + static_cast<long>(c.desde), std::make_move_iterator(nuevos.begin()), std::make_move_iterator(nuevos.end()));
        const long delta = static_cast<long>(nuevos.size()) - static_cast<long>(c.hasta - c.desde);
        for (size_t j = i + 1; j < cambios.size(); ++j) {
            Cambio &o = cambios[j];
            if (o.desde >= c.hasta) { o.desde += delta; o.hasta += delta; }
            else if (o.desde <= c.desde && o.hasta >= c.hasta) o.hasta += delta;
        }
    }
}

Lista Antes(Nodo primero)
{
    Lista r;
    r.push_back(std::move(primero));
    r.push_back(Coma());
    return r;
}

// SQLSRV_TEXTOCOMO('type', value[, 1]): a text converted to the type of the side of higher
// precedence; with 1, a text in the engine's datetime form is a datetime already.
Cambio TextoComo(size_t desde, size_t hasta, const QString &tipo, bool calculado = false)
{
    Cambio c{desde, hasta, "SQLSRV_TEXTOCOMO", Antes(TextoLiteral(tipo)), {}, false};
    if (calculado) {
        c.despues.push_back(Coma());
        c.despues.push_back(Nodo{Numero, QStringLiteral("1"), {}});
    }
    return c;
}

// The start of the operand that ends just before k (a comparison, BETWEEN or IN), and the node
// before it (-1 at the start of the list).
long InicioOperando(const Lista &l, size_t k, long *antes)
{
    long j = static_cast<long>(k) - 1;
    while (j >= 0) {
        const Nodo &n = l[static_cast<size_t>(j)];
        if (EsPalabra(n, "END")) {
            const long c = InicioPrimario(l, j);
            if (c < 0) break;
            j = c - 1;
            continue;
        }
        if (EsCollate(n)) { --j; continue; }
        if ((n.tipo == Palabra && EsClave(n)) || EsSimbolo(n, ",") || EsSimbolo(n, ";") || EsComparacion(n)) break;
        --j;
    }
    *antes = j;
    return j + 1;
}

// The end of the operand that starts at j.
size_t FinOperando(const Lista &l, size_t j)
{
    while (j < l.size()) {
        const Nodo &n = l[j];
        if (EsPalabra(n, "CASE")) {
            const long f = FinPrimario(l, static_cast<long>(j));
            if (f < 0) return l.size();
            j = static_cast<size_t>(f);
            continue;
        }
        if (EsCollate(n)) { j += 2; continue; }
        if ((n.tipo == Palabra && EsClave(n)) || EsSimbolo(n, ",") || EsSimbolo(n, ";") || EsComparacion(n)) break;
        ++j;
    }
    return std::min(j, l.size());
}

// The name of the column the operand [a, b) is, or "" when it is something else.
QString ColumnaSola(const Lista &l, size_t a, size_t b)
{
    if (b <= a || !EsNombre(l[a]) || (l[a].tipo == Palabra && EsPalabra(l[a], "NULL"))) return QString();
    size_t k = a + 1;
    while (k + 1 < b + 1 && k < b && EsSimbolo(l[k], ".") && k + 1 < b && EsNombre(l[k + 1])) k += 2;
    return k == b ? NombreDe(l[b - 1]) : QString();
}

// Whether [a, b) is one expression: primaries joined by operators, perhaps with a collation.
bool EsExpresion(const Lista &l, size_t a, size_t b)
{
    size_t k = a;
    while (k < b) {
        while (k < b && (EsSimbolo(l[k], "-") || EsSimbolo(l[k], "+") || EsSimbolo(l[k], "~"))) ++k;
        const long fin = FinPrimario(l, static_cast<long>(k));
        if (fin < 0 || static_cast<size_t>(fin) > b) return false;
        k = static_cast<size_t>(fin);
        if (k + 1 < b && EsCollate(l[k])) k += 2;
        if (k == b) return true;
        if (!EsOperadorMultiplicativo(l[k]) && !EsOperadorAditivo(l[k]) && !EsSimbolo(l[k], "&") && !EsSimbolo(l[k], "|")
            && !EsSimbolo(l[k], "^"))
            return false;
        ++k;
    }
    return false;
}

// The operand at [a, b) is compared with the literals at the ranges given: each side takes the type
// of higher precedence. Changes are added to cambios.
void AjustaComparacion(const Lista &l, size_t a, size_t b, const std::vector<std::pair<size_t, size_t>> &literales,
                       std::vector<Cambio> &cambios, bool colacion)
{
    if (b <= a || FinLiteral(l, a) == b || (b == a + 1 && l[a].tipo == Variable)) return;
    bool textos = false, numeros = false;
    Clase numero;
    numero.familia = Clase::Nula;
    for (const auto &[x, y] : literales) {
        if (l[y - 1].tipo == Texto) textos = true;
        else { numeros = true; numero = Mayor(numero, DeNumero(l[y - 1].texto)); }
    }
    if (textos && numeros) throw ErrorTraduccion(QStringLiteral("comparación con textos y números a la vez"));
    QString columna = ColumnaSola(l, a, b);
    if (!columna.isEmpty() && gDerivadas && gDerivadas->contains(columna.toUpper()))
        columna.clear();   // a derived table's column: its type is its expression's
    if (!columna.isEmpty()) {
        if (textos) {   // the literal takes the column's type: SQLSRV_LADO('column', literal)
            for (const auto &[x, y] : literales) cambios.push_back({x, y, "SQLSRV_LADO", Antes(TextoLiteral(columna)), {}, colacion});
            return;
        }
        if (!gTipos) {   // the column's type is seen when it runs: SQLSRV_LADO refuses a text column
            for (const auto &[x, y] : literales) cambios.push_back({x, y, "SQLSRV_LADO", Antes(TextoLiteral(columna)), {}, false});
            return;
        }
        const TipoDeNombre t = gTipos->TipoDe(columna);
        if (t.familia == TipoDeNombre::Mezcla)
            throw ErrorTraduccion(QStringLiteral("comparación con un número de la columna %1, de texto en una tabla y de otro tipo en otra")
                                      .arg(columna));
        if (t.familia == TipoDeNombre::Texto) cambios.push_back(TextoComo(a, b, numero.tipo));
        return;   // a number column keeps its index: the number is compared as it is
    }
    if (!EsExpresion(l, a, b) && ColumnaSola(l, a, b).isEmpty()) return;
    const Clase c = ClaseDe(l, a, b);
    if (numeros) {   // a text side becomes the number's type
        if (c.familia != Clase::Numero && c.familia != Clase::Fecha && c.familia != Clase::Nula)
            cambios.push_back(TextoComo(a, b, numero.tipo));
        return;
    }
    if (c.familia == Clase::Texto || c.familia == Clase::Nula) return;
    for (const auto &[x, y] : literales) {
        if (c.familia == Clase::Numero || c.familia == Clase::Fecha) {
            cambios.push_back(TextoComo(x, y, c.tipo));
            continue;
        }
        // Known only when it runs: the literal takes the type of the value it meets.
        Lista antes = Tramo(l, a, b);
        antes.push_back(Coma());
        cambios.push_back({x, y, "SQLSRV_COMOVALOR", std::move(antes), {}, colacion});
    }
}

// column op column: a text column compared with a number or datetime column becomes that type.
void ColumnasComparadas(const Lista &l, size_t a, size_t b, size_t c, size_t d, std::vector<Cambio> &cambios)
{
    const QString x = ColumnaSola(l, a, b), y = ColumnaSola(l, c, d);
    if (x.isEmpty() || y.isEmpty()) return;
    const TipoDeNombre tx = gTipos->TipoDe(x), ty = gTipos->TipoDe(y);
    auto otra = [](const TipoDeNombre &t) { return t.familia == TipoDeNombre::Numero || t.familia == TipoDeNombre::Fecha; };
    auto tipo = [](const TipoDeNombre &t) {
        if (!t.declarado.isEmpty()) return t.declarado;
        return t.familia == TipoDeNombre::Fecha ? QStringLiteral("datetime") : QStringLiteral("int");
    };
    if (tx.familia == TipoDeNombre::Texto && otra(ty)) cambios.push_back(TextoComo(a, b, tipo(ty)));
    else if (ty.familia == TipoDeNombre::Texto && otra(tx)) cambios.push_back(TextoComo(c, d, tipo(tx)));
}

// CASE takes the type of highest precedence among its results (CASE at k): text results become it.
void TipoDeCase(const Lista &l, size_t k, std::vector<Cambio> &cambios)
{
    const std::vector<std::pair<size_t, size_t>> resultados = ResultadosDeCase(l, k);
    std::vector<Clase> clases;
    Clase mayor;
    mayor.familia = Clase::Nula;
    bool desconocida = false, texto = false, numero = false, fecha = false;
    for (const auto &[x, y] : resultados) {
        clases.push_back(ClaseDe(l, x, y));
        const Clase &c = clases.back();
        desconocida = desconocida || c.familia == Clase::Desconocida;
        texto = texto || c.familia == Clase::Texto;
        numero = numero || c.familia == Clase::Numero;
        fecha = fecha || c.familia == Clase::Fecha;
        if (c.familia != Clase::Desconocida) mayor = Mayor(mayor, c);
    }
    if (numero && fecha) throw ErrorTraduccion(QStringLiteral("CASE con resultados de fecha y de número"));
    if (!numero && !fecha) {
        // Texts alone, or texts with results whose type is not known here: a number among
        // these would make the texts numbers.
        if (texto && desconocida && gTipos)
            throw ErrorTraduccion(QStringLiteral("CASE con resultados de texto y de un tipo que no se conoce"));
        return;
    }
    for (size_t r = 0; r < resultados.size(); ++r) {
        const Clase &c = clases[r];
        if (c.familia != Clase::Texto && c.familia != Clase::Desconocida) continue;
        const auto [x, y] = resultados[r];
        cambios.push_back(TextoComo(x, y, mayor.tipo, c.familia == Clase::Desconocida));
    }
}

} // namespace

// FROM (SELECT ...) x and JOIN (SELECT ...) x at this level: the type of each of their columns by
// name (a name two of them give in different types is not known).
static QHash<QString, Clase> ColumnasDerivadas(const Lista &l)
{
    QHash<QString, Clase> r;
    for (size_t k = 1; k < l.size(); ++k) {
        const Nodo &g = l[k];
        if (g.tipo != Grupo || g.hijos.empty() || !EsPalabra(g.hijos[0], "SELECT")
            || !(EsPalabra(l[k - 1], "FROM") || EsPalabra(l[k - 1], "JOIN") || EsSimbolo(l[k - 1], ",")))
            continue;
        const auto ramas = Ramas(g.hijos, 0);
        if (ramas.empty() || !MismasColumnas(ramas)) continue;
        for (size_t c = 0; c < ramas[0].size(); ++c) {
            const Item &it = ramas[0][c];
            const Elemento e = LeeElemento(g.hijos, it.a, it.b);
            const QString nombre = (!e.alias.isEmpty() ? e.alias : it.nombre ? NombreDe(g.hijos[it.hasta - 1]) : QString()).toUpper();
            if (nombre.isEmpty()) continue;
            Clase x;
            if (ramas.size() > 1) {
                const TipoDeColumnaUnida u = Une(g.hijos, ramas, c);
                if (!u.desconocida) x = u.mayor;
            } else {
                x = ClaseDe(g.hijos, it.desde, it.hasta);
            }
            const auto previa = r.constFind(nombre);
            if (previa != r.constEnd() && (previa->familia != x.familia || previa->tipo != x.tipo)) x = Clase();
            r.insert(nombre, x);
        }
    }
    return r;
}

UsaDerivadas::UsaDerivadas(const Lista &l) : anterior(gDerivadas)
{
    bool alguna = false;
    for (size_t k = 1; k < l.size() && !alguna; ++k)
        alguna = l[k].tipo == Grupo && !l[k].hijos.empty() && EsPalabra(l[k].hijos[0], "SELECT")
                 && (EsPalabra(l[k - 1], "FROM") || EsPalabra(l[k - 1], "JOIN") || EsSimbolo(l[k - 1], ","));
    if (!alguna) return;
    auto hash = std::make_shared<QHash<QString, Clase>>(ColumnasDerivadas(l));
    gDerivadas = hash.get();
    columnas = std::move(hash);
}
UsaDerivadas::~UsaDerivadas() { gDerivadas = static_cast<const QHash<QString, Clase> *>(anterior); }

UsaTipos::UsaTipos(TiposDeColumnas *tipos) : anterior(gTipos) { gTipos = tipos; }

namespace {
// Whether the decimal at [a, b) has the scale of its type: a column, a literal, a CAST, SUM, MIN or
// MAX of one, or a subquery giving one; an operation's scale is not worked out here.
bool EscalaPropia(const Lista &l, size_t a, size_t b)
{
    while (b >= a + 2 && EsCollate(l[b - 2])) b -= 2;
    if (b == a + 1 && l[a].tipo == Grupo && !l[a].hijos.empty() && EsPalabra(l[a].hijos[0], "SELECT")) {   // a subquery's one column
        const auto ramas = Ramas(l[a].hijos, 0);
        return ramas.size() == 1 && ramas[0].size() == 1 && EscalaPropia(l[a].hijos, ramas[0][0].desde, ramas[0][0].hasta);
    }
    if ((b == a + 1 && l[a].tipo != Grupo) || (b == a + 2 && EsSimbolo(l[a], "-"))
        || (b == a + 3 && EsNombre(l[a]) && EsSimbolo(l[a + 1], ".")))
        return true;
    if (b != a + 2 || l[a + 1].tipo != Grupo || l[a].tipo != Palabra) return false;
    const QString f = l[a].texto.toUpper();
    if (f == QLatin1String("SQLSRV_CONVERT") || f == QLatin1String("SQLSRV_TRY_CONVERT") || f == QLatin1String("SQLSRV_ESCALA")
        || f == QLatin1String("SQLSRV_COCIENTE"))
        return true;   // kept to the scale of its type
    if (f != QLatin1String("SUM") && f != QLatin1String("MIN") && f != QLatin1String("MAX")) return false;
    const Lista &g = l[a + 1].hijos;
    const size_t desde = !g.empty() && EsPalabra(g[0], "DISTINCT") ? 1 : 0;
    return g.size() > desde && EscalaPropia(g, desde, g.size());
}
} // namespace

QString TipoDeValorEscrito(const Lista &l, size_t a, size_t b)
{
    const Clase c = ClaseDe(l, a, b);
    if (c.familia == Clase::Texto) return QStringLiteral("varchar");
    if (c.familia != Clase::Numero && c.familia != Clase::Fecha) return QString();
    const QString t = c.tipo.toLower();
    if (!t.startsWith(QLatin1String("decimal")) && !t.startsWith(QLatin1String("numeric"))) return t;
    return EscalaPropia(l, a, b) ? t : QLatin1Char('?') + t;
}

bool TiposDeSelectEscrito(const Lista &l, size_t k, QStringList &tipos)
{
    const auto ramas = Ramas(l, k);
    if (ramas.empty() || !MismasColumnas(ramas)) return false;
    for (size_t c = 0; c < ramas[0].size(); ++c) {
        QString tipo = TipoDeValorEscrito(l, ramas[0][c].desde, ramas[0][c].hasta);
        for (size_t r = 1; r < ramas.size() && !tipo.isEmpty(); ++r)
            if (TipoDeValorEscrito(l, ramas[r][c].desde, ramas[r][c].hasta) != tipo) tipo.clear();   // the branches differ
        tipos << tipo;
    }
    return true;
}
UsaTipos::~UsaTipos() { gTipos = anterior; }

// The comparisons of one level: column or expression op literal (and literal op ...), BETWEEN,
// IN (literals) and CASE x WHEN literal; and the result types of its CASEs.
void TiposComparados(Lista &l)
{
    std::vector<Cambio> cambios;
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (EsComparacion(n) && k > 0 && k + 1 < l.size()) {
            long antes = -1;
            const size_t a = static_cast<size_t>(InicioOperando(l, k, &antes));
            const size_t fin = FinLiteral(l, k + 1);
            const bool conColacion = fin && fin + 1 < l.size() && EsCollate(l[fin]);   // 'x' COLLATE ... keeps its own
            if (fin && a < k && AntesDeCondicion(l, antes) && TrasCondicion(l, conColacion ? fin + 2 : fin)) {
                AjustaComparacion(l, a, k, {{k + 1, fin}}, cambios, l[fin - 1].tipo == Texto && !conColacion);
                continue;
            }
            // literal op operand
            const size_t b = FinOperando(l, k + 1);
            if (gTipos && a < k && FinLiteral(l, a) != k && b > k + 1 && AntesDeCondicion(l, antes) && TrasCondicion(l, b)) {
                ColumnasComparadas(l, a, k, k + 1, b, cambios);
                continue;
            }
            if (FinLiteral(l, a) == k && b > k + 1 && AntesDeCondicion(l, antes) && TrasCondicion(l, b))
                AjustaComparacion(l, k + 1, b, {{a, k}}, cambios, l[k - 1].tipo == Texto);
            continue;
        }
        if (n.tipo != Palabra || !(n.banderas & kClave)) continue;
        if (EsPalabra(n, "BETWEEN")) {
            const size_t tope = k > 0 && EsPalabra(l[k - 1], "NOT") ? k - 1 : k;
            long antes = -1;
            const size_t a = static_cast<size_t>(InicioOperando(l, tope, &antes));
            const size_t f1 = FinLiteral(l, k + 1);
            if (!f1 || !EsPalabraEn(l, f1, "AND")) continue;
            const size_t f2 = FinLiteral(l, f1 + 1);
            if (!f2 || a >= tope || !AntesDeCondicion(l, antes) || !TrasCondicion(l, f2)) continue;
            AjustaComparacion(l, a, tope, {{k + 1, f1}, {f1 + 1, f2}}, cambios, l[f1 - 1].tipo == Texto);
        } else if (EsPalabra(n, "IN") && k + 1 < l.size() && l[k + 1].tipo == Grupo) {
            const size_t tope = k > 0 && EsPalabra(l[k - 1], "NOT") ? k - 1 : k;
            long antes = -1;
            const size_t a = static_cast<size_t>(InicioOperando(l, tope, &antes));
            if (a >= tope || !AntesDeCondicion(l, antes)) continue;
            Lista &lista = l[k + 1].hijos;
            std::vector<std::pair<size_t, size_t>> literales;
            bool solo = !lista.empty();
            for (size_t m = 0; solo && m < lista.size();) {
                const size_t f = FinLiteral(lista, m);
                solo = f && (f == lista.size() || EsSimbolo(lista[f], ","));
                if (solo) literales.emplace_back(m, f);
                m = f + 1;
            }
            if (!solo) continue;
            // The literals live in the group: the operand is copied there to be judged, then put back.
            std::vector<Cambio> dentro;
            Lista junto = lista;
            const size_t desplazamiento = junto.size();
            for (size_t m = a; m < tope; ++m) junto.push_back(l[m]);
            AjustaComparacion(junto, desplazamiento, junto.size(), literales, dentro, lista[literales[0].second - 1].tipo == Texto);
            std::vector<Cambio> enLista;
            for (Cambio &c : dentro) {
                if (c.desde >= desplazamiento) {
                    c.desde = a;
                    c.hasta = tope;
                    cambios.push_back(std::move(c));
                } else {
                    enLista.push_back(std::move(c));
                }
            }
            Aplica(lista, enLista);
        } else if (EsPalabra(n, "CASE")) {
            TipoDeCase(l, k, cambios);
            if (k + 1 < l.size() && !EsPalabra(l[k + 1], "WHEN")) {   // CASE x WHEN literal
                size_t w = k + 1;
                while (w < l.size() && !EsPalabra(l[w], "WHEN")) {
                    if (EsPalabra(l[w], "CASE")) { const long f = FinPrimario(l, static_cast<long>(w)); w = f < 0 ? l.size() : static_cast<size_t>(f); continue; }
                    ++w;
                }
                std::vector<std::pair<size_t, size_t>> literales;
                int nivel = 0;
                for (size_t m = w; m < l.size(); ++m) {
                    if (EsPalabra(l[m], "CASE")) ++nivel;
                    else if (EsPalabra(l[m], "END")) { if (nivel-- == 0) break; }
                    else if (nivel == 0 && EsPalabra(l[m], "WHEN")) {
                        const size_t f = FinLiteral(l, m + 1);
                        if (f && EsPalabraEn(l, f, "THEN")) literales.emplace_back(m + 1, f);
                    }
                }
                bool textos = false, numeros = false;
                for (const auto &[x, y] : literales) (l[y - 1].tipo == Texto ? textos : numeros) = true;
                if (!literales.empty() && w < l.size() && !(textos && numeros))
                    AjustaComparacion(l, k + 1, w, literales, cambios, textos);
            }
        }
    }
    Aplica(l, cambios);
}

// ISNULL(column, value) → IFNULL(column, SQLSRV_COMO('column', value[, 1])): the value takes the
// column's type and length, the type of ISNULL's result (1: the value is a text literal).
void ValorConTipoDeColumna(Lista &args)
{
    // ISNULL(CAST(x AS type), value): the value is cast to that type too, ISNULL's result type.
    if (args.size() > 3 && EsPalabra(args[0], "CAST") && args[1].tipo == Grupo && EsSimbolo(args[2], ",")) {
        const Lista &dentro = args[1].hijos;
        size_t as = 0;
        for (size_t m = 1; m < dentro.size(); ++m)
            if (EsPalabra(dentro[m], "AS")) as = m;
        if (as == 0 || as + 1 >= dentro.size()) return;
        Lista hijos(std::make_move_iterator(args.begin() + 3), std::make_move_iterator(args.end()));
        args.erase(args.begin() + 3, args.end());
        hijos.push_back(Nodo{Palabra, QStringLiteral("AS"), {}});
        hijos.insert(hijos.end(), dentro.begin() + static_cast<long>(as) + 1, dentro.end());
        args.push_back(Nodo{Palabra, QStringLiteral("CAST"), {}});
        args.push_back(Nodo{Grupo, QString(), std::move(hijos)});
        return;
    }
    size_t j = 0;
    if (j >= args.size() || !EsNombre(args[j])) return;
    ++j;
    while (j + 1 < args.size() && EsSimbolo(args[j], ".") && EsNombre(args[j + 1])) j += 2;
    if (j + 1 >= args.size() || !EsSimbolo(args[j], ",")) return;
    const QString columna = NombreDe(args[j - 1]);
    Lista valor(args.begin() + static_cast<long>(j) + 1, args.end());
    args.erase(args.begin() + static_cast<long>(j) + 1, args.end());
    const bool literal = valor.size() == 1 && valor[0].tipo == Texto;   // read as the login reads a literal
    if (literal) {
        valor.push_back(Coma());
        valor.push_back(Nodo{Numero, QStringLiteral("1"), {}});
    }
    Lista llamada = Llamada("SQLSRV_COMO", TextoLiteral(columna), std::move(valor));
    for (Nodo &n : llamada) args.push_back(std::move(n));
}

// UNION, EXCEPT and INTERSECT at this level: a column takes the type of highest precedence among
// its branches; texts become it (a text that is no number is 245, as the server's conversion).
void TiposDeConjuntos(Lista &l)
{
    size_t k = 0;
    bool conjunto = false;
    for (const Nodo &n : l) conjunto = conjunto || EsPalabra(n, "UNION") || EsPalabra(n, "EXCEPT") || EsPalabra(n, "INTERSECT");
    if (!conjunto) return;
    while (k < l.size() && !EsPalabra(l[k], "SELECT")) ++k;
    const auto ramas = Ramas(l, k);
    if (ramas.size() < 2 || !MismasColumnas(ramas)) return;   // the engine names a count that differs
    std::vector<Cambio> cambios;
    for (size_t c = 0; c < ramas[0].size(); ++c) {
        const TipoDeColumnaUnida u = Une(l, ramas, c);
        if (u.numero && u.fecha) throw ErrorTraduccion(QStringLiteral("UNION con columnas de fecha y de número"));
        if (!u.numero && !u.fecha) {
            if (u.texto && u.desconocida && gTipos)
                throw ErrorTraduccion(QStringLiteral("UNION con columnas de texto y de un tipo que no se conoce"));
            continue;
        }
        for (size_t r = 0; r < ramas.size(); ++r) {
            const Clase &x = u.clases[r];
            if (x.familia != Clase::Texto && x.familia != Clase::Desconocida) continue;
            const Item &it = ramas[r][c];
            cambios.push_back(TextoComo(it.desde, it.hasta, u.mayor.tipo, x.familia == Clase::Desconocida));
        }
    }
    // A bare column of the first branch wrapped in a conversion keeps its name as an alias.
    std::vector<std::pair<size_t, QString>> alias;
    for (const Cambio &cb : cambios)
        for (const Item &it : ramas[0])
            if (it.desde == cb.desde && it.nombre && it.hasta == it.b) alias.emplace_back(it.b, NombreDe(l[it.hasta - 1]));
    std::sort(alias.begin(), alias.end());
    for (auto a = alias.rbegin(); a != alias.rend(); ++a) {
        l.insert(l.begin() + static_cast<long>(a->first), Nodo{Identificador, TraductorSqlServer::CitaIdentificador(a->second), {}});
        l.insert(l.begin() + static_cast<long>(a->first), Nodo{Palabra, QStringLiteral("AS"), {}});
        for (Cambio &cb : cambios)
            if (cb.desde >= a->first) { cb.desde += 2; cb.hasta += 2; }
    }
    Aplica(l, cambios);
}

// a / b whose quotient is a decimal or money → SQLSRV_COCIENTE(a, b, scale): the engine would
// divide two whole decimals as integers, or give every place a double holds, where the server
// cuts the quotient to its scale (money to 4 places). a % b of decimals is refused: the engine takes the remainder of integers.
void EscalaDeCocientes(Lista &l)
{
    bool cociente = false, cuenta = false;
    for (const Nodo &n : l) {
        if (n.tipo == Simbolo && n.texto.size() == 1) {
            const char16_t c = n.texto[0].unicode();
            cociente = cociente || c == u'/' || c == u'%';
            cuenta = cuenta || c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%';
        } else if (n.tipo == Palabra && n.texto.size() == 3) {
            cuenta = cuenta || EsPalabra(n, "SUM");
        }
    }
    if (!cuenta) return;
    for (size_t k = 1; cociente && k + 1 < l.size(); ++k) {
        const bool resto = EsSimbolo(l[k], "%");
        if ((!resto && !EsSimbolo(l[k], "/")) || !TerminaPrimario(l, static_cast<long>(k) - 1)) continue;
        long izq = InicioPrimario(l, static_cast<long>(k) - 1);
        while (izq >= 2 && EsOperadorMultiplicativo(l[static_cast<size_t>(izq) - 1]) && TerminaPrimario(l, izq - 2))
            izq = InicioPrimario(l, izq - 2);
        size_t j = k + 1;
        while (j < l.size() && EsSimbolo(l[j], "-")) ++j;
        const long der = FinPrimario(l, static_cast<long>(j));
        if (izq < 0 || der < 0) continue;
        const Clase a = ClaseDe(l, static_cast<size_t>(izq), k), b = ClaseDe(l, k + 1, static_cast<size_t>(der));
        const Clase q = Opera(resto ? '%' : '/', a, b);
        if (resto) {
            if (q.familia == Clase::Numero && q.escala > 0)
                throw ErrorTraduccion(QStringLiteral("operador % con números con decimales"));
            continue;
        }
        const bool dinero = q.familia == Clase::Numero && q.rango <= RangoDe(QStringLiteral("money")) && q.escala == 4;
        if (!EsDecimal(q) && !dinero) continue;
        Lista args;
        for (size_t m = static_cast<size_t>(izq); m < k; ++m) args.push_back(std::move(l[m]));
        args.push_back(Coma());
        for (size_t m = k + 1; m < static_cast<size_t>(der); ++m) args.push_back(std::move(l[m]));
        args.push_back(Coma());
        args.push_back(Nodo{Numero, QString::number(q.escala), {}});
        l.erase(l.begin() + izq + 1, l.begin() + der);
        l[static_cast<size_t>(izq)] = Nodo{Palabra, QStringLiteral("SQLSRV_COCIENTE"), {}};
        l.insert(l.begin() + izq + 1, Nodo{Grupo, QString(), std::move(args)});
        k = static_cast<size_t>(izq) + 1;
    }
    // Sums, differences and products of decimals, and the SUM of decimals or money, kept to
    // their scale: what the engine's doubles add beyond it is not in the server's exact value.
    for (size_t k = 0; k < l.size(); ++k) {
        long fin = FinPrimario(l, static_cast<long>(k));
        if (fin < 0) continue;
        bool operador = false, producto = false;
        for (;;) {
            size_t j = static_cast<size_t>(fin);
            if (j + 1 >= l.size() || !(EsOperadorAditivo(l[j]) || EsOperadorMultiplicativo(l[j]))) break;
            const bool por = EsOperadorMultiplicativo(l[j]);
            ++j;
            while (j < l.size() && EsSimbolo(l[j], "-")) ++j;
            const long f = FinPrimario(l, static_cast<long>(j));
            if (f < 0) break;
            operador = true;
            producto = producto || por;
            fin = f;
        }
        const bool suma = !operador && fin == static_cast<long>(k) + 2 && EsPalabra(l[k], "SUM");
        if (!operador && !suma) continue;   // a CASE or a call: its own results are looked at inside
        const Clase c = ClaseDe(l, k, static_cast<size_t>(fin));
        const bool dinero = c.familia == Clase::Numero && c.rango <= RangoDe(QStringLiteral("money")) && c.escala == 4;
        if (EsDecimal(c) || (dinero && !producto)) {
            Lista args;
            for (size_t m = k; m < static_cast<size_t>(fin); ++m) args.push_back(std::move(l[m]));
            args.push_back(Coma());
            args.push_back(Nodo{Numero, QString::number(c.escala), {}});
            l.erase(l.begin() + static_cast<long>(k) + 1, l.begin() + fin);
            l[k] = Nodo{Palabra, QStringLiteral("SQLSRV_ESCALA"), {}};
            l.insert(l.begin() + static_cast<long>(k) + 1, Nodo{Grupo, QString(), std::move(args)});
            ++k;
        } else {
            k = static_cast<size_t>(fin) - 1;
        }
    }
}

// AVG(x) whose type is known: of a decimal or money → SQLSRV_COCIENTE(SUM(x), COUNT(x), scale)
// (the average of a decimal(p, s) is a decimal(38, max(s, 6)), of money money, cut as a quotient
// is), of an integer the integer average; false when the type is not known.
bool PromedioExacto(Lista &l, size_t k)
{
    const Lista &args = l[k + 1].hijos;
    const size_t desde = EsPalabraEn(args, 0, "DISTINCT") || EsPalabraEn(args, 0, "ALL") ? 1 : 0;
    if (desde >= args.size()) return false;
    const Clase x = ClaseDe(args, desde, args.size());
    const bool dinero = x.familia == Clase::Numero && x.rango <= RangoDe(QStringLiteral("money")) && x.escala == 4;
    if (x.familia == Clase::Numero && x.rango >= RangoDe(QStringLiteral("tinyint")) && x.rango <= RangoDe(QStringLiteral("bigint"))) {
        Renombra(l[k], QStringLiteral("SQLSRV_PROMEDIO"));   // of an integer, an integer
        return true;
    }
    if (x.familia == Clase::Numero && x.rango >= RangoDe(QStringLiteral("real"))) return true;   // of a float, the engine's
    if (!EsDecimal(x) && !dinero) return false;
    Lista nuevos;
    nuevos.push_back(Nodo{Palabra, QStringLiteral("SUM"), {}});
    nuevos.push_back(Nodo{Grupo, QString(), args});
    nuevos.push_back(Coma());
    nuevos.push_back(Nodo{Palabra, QStringLiteral("COUNT"), {}});
    nuevos.push_back(Nodo{Grupo, QString(), args});
    nuevos.push_back(Coma());
    nuevos.push_back(Nodo{Numero, QString::number(dinero ? 4 : std::max(x.escala, 6)), {}});
    l[k] = Nodo{Palabra, QStringLiteral("SQLSRV_COCIENTE"), {}};
    l[k + 1] = Nodo{Grupo, QString(), std::move(nuevos)};
    return true;
}

// A number the engine would hand out by its value: a decimal, money, float or bigint.
static bool TipoPropio(const Clase &x)
{
    return x.familia == Clase::Numero && (EsDecimal(x) || x.rango == RangoDe(QStringLiteral("money"))
                                          || x.rango == RangoDe(QStringLiteral("smallmoney")) || x.rango >= RangoDe(QStringLiteral("real"))
                                          || x.rango == RangoDe(QStringLiteral("bigint")));
}

// CONVERT or CAST to a text type at [a, b): that type, with CONVERT's default length 30 when it
// has none (a date written by a style is a text, never a date); "" for anything else.
static QString TipoDeConversionATexto(const Lista &l, size_t a, size_t b)
{
    while (b >= a + 2 && EsCollate(l[b - 2])) b -= 2;
    if (b != a + 2 || l[a].tipo != Palabra || l[a + 1].tipo != Grupo || l[a + 1].hijos.empty()
        || l[a + 1].hijos[0].tipo != Texto)
        return QString();
    if (l[a].texto != QLatin1String("SQLSRV_CONVERT") && l[a].texto != QLatin1String("SQLSRV_TRY_CONVERT")) return QString();
    const QString &t = l[a + 1].hijos[0].texto;
    QString tipo = t.mid(1, t.size() - 2).trimmed();
    if (!tipo.contains(QLatin1Char('(')) && tipo.contains(QLatin1String("char"), Qt::CaseInsensitive)) tipo += QStringLiteral("(30)");
    return tipo;
}

void RevisaChoqueDeTipos(const Lista &args)
{
    const std::vector<Lista> a = Argumentos(args);
    if (a.size() != 2) return;
    const Clase x = ClaseDe(a[0], 0, a[0].size()), y = ClaseDe(a[1], 0, a[1].size());
    auto nombre = [](const Clase &c) {
        const QString t = c.tipo.toLower();
        const qsizetype p = t.indexOf(QLatin1Char('('));
        return (p < 0 ? t : t.left(p)).trimmed();
    };
    auto sinDias = [&](const Clase &c) {   // a date type that takes no number of days
        return c.familia == Clase::Fecha && (nombre(c) == QLatin1String("date") || nombre(c) == QLatin1String("time")
                                             || nombre(c) == QLatin1String("datetime2"));
    };
    if (sinDias(x) && y.familia == Clase::Numero)
        throw ErrorTraduccion(QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(nombre(x), nombre(y)), 206);
    if (sinDias(y) && x.familia == Clase::Numero)
        throw ErrorTraduccion(QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(nombre(x), nombre(y)), 206);
}

QString TipoEnteroDe(const Lista &l, size_t a, size_t b)
{
    const Clase c = ClaseDe(l, a, b);
    if (c.familia != Clase::Numero) return QString();
    switch (c.rango) {
    case 2: return QStringLiteral("tinyint");
    case 3: return QStringLiteral("smallint");
    case 4: case 5: return QStringLiteral("int");
    case 6: return QStringLiteral("bigint");
    default: return QString();
    }
}

// The types of the columns a SELECT gives that the engine cannot tell: a computed date or
// decimal, money, float or bigint, and a column its UNION branches give in several types (the type of highest precedence); by position,
// empty where the engine's own is right, all empty when there is none.
QStringList TiposDeResultado(const Lista &s)
{
    // Only a call, a subquery, a CASE or a set operator gives a type the engine does not tell.
    bool calculada = false;
    for (size_t k = 0; k < s.size() && !calculada; ++k)
        calculada = s[k].tipo == Grupo || EsPalabra(s[k], "CASE") || EsPalabra(s[k], "UNION") || EsPalabra(s[k], "EXCEPT")
                    || EsPalabra(s[k], "INTERSECT") || (s[k].tipo == Numero && s[k].texto.contains(QLatin1Char('.')))
                    || (s[k].tipo == Simbolo && EsOperadorMultiplicativo(s[k])) || EsSimbolo(s[k], "-");
    if (!calculada) return QStringList();
    // FROM (SELECT ...) [AS] x and nothing else joined: the derived table's types, by its column names.
    size_t from = 0;
    while (from < s.size() && !EsPalabra(s[from], "FROM")) ++from;
    const Lista *derivada = nullptr;
    if (from + 1 < s.size() && s[from + 1].tipo == Grupo && !s[from + 1].hijos.empty() && EsPalabra(s[from + 1].hijos[0], "SELECT")) {
        size_t tras = from + 2;
        if (EsPalabraEn(s, tras, "AS")) ++tras;
        if (tras < s.size() && EsNombre(s[tras])) ++tras;
        if (tras == s.size() || (s[tras].tipo == Palabra && EsClave(s[tras]) && !EsPalabra(s[tras], "JOIN")
                                 && !EsPalabra(s[tras], "INNER") && !EsPalabra(s[tras], "LEFT") && !EsPalabra(s[tras], "CROSS")
                                 && !EsPalabra(s[tras], "RIGHT") && !EsPalabra(s[tras], "FULL")))
            derivada = &s[from + 1].hijos;
    }
    if (derivada && s.size() > 2 && EsSimbolo(s[1], "*") && EsPalabra(s[2], "FROM")) return TiposDeResultado(*derivada);
    const auto ramas = Ramas(s, 0);
    if (ramas.empty() || !MismasColumnas(ramas)) return QStringList();
    QStringList interiores, nombres;
    if (derivada && ramas.size() == 1) {
        interiores = TiposDeResultado(*derivada);
        const auto dentro = Ramas(*derivada, 0);
        if (!interiores.isEmpty() && !dentro.empty() && static_cast<qsizetype>(dentro[0].size()) == interiores.size()) {
            for (const Item &it : dentro[0]) {
                const Elemento e = LeeElemento(*derivada, it.a, it.b);
                nombres.push_back(!e.alias.isEmpty() ? e.alias
                                  : it.nombre ? NombreDe((*derivada)[it.hasta - 1]).toUpper() : QString());
            }
        } else {
            interiores.clear();
        }
    }
    QStringList tipos;
    bool alguno = false;
    for (size_t c = 0; c < ramas[0].size(); ++c) {
        QString tipo;
        const Item &it = ramas[0][c];
        if (ramas.size() > 1) {
            const TipoDeColumnaUnida u = Une(s, ramas, c);
            if (!u.desconocida && (u.numero || u.fecha)) tipo = u.mayor.tipo;
        } else if (!it.nombre) {   // a column keeps its declared type
            const Clase x = ClaseDe(s, it.desde, it.hasta);
            if (x.familia == Clase::Fecha || TipoPropio(x)) tipo = x.tipo;
            else if (x.familia == Clase::Texto) tipo = TipoDeConversionATexto(s, it.desde, it.hasta);
            else if (x.familia == Clase::Numero && x.rango >= 2 && x.rango <= 6) tipo = x.tipo;   // a whole number, NULL too
        } else if (!interiores.isEmpty()) {   // a column of the derived table
            const qsizetype k = nombres.indexOf(NombreDe(s[it.hasta - 1]).toUpper());
            if (k >= 0) tipo = interiores[k];
        }
        alguno = alguno || !tipo.isEmpty();
        tipos.push_back(tipo);
    }
    return alguno ? tipos : QStringList();
}

} // namespace tsql
} // namespace ADODB
