// The type of an expression as the translation can tell it: of a literal, a column (of a table or
// of a derived table), an operation, a call or a CASE, by the server's precedence of types.
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace ADODB {
namespace tsql {

thread_local TiposDeColumnas *gTipos = nullptr;

thread_local const QHash<QString, Clase> *gDerivadas = nullptr;

bool EsNombre(const Nodo &n) { return (n.tipo == Palabra && !EsClave(n)) || n.tipo == Identificador; }

QString NombreDe(const Nodo &n)
{
    if (n.tipo != Identificador || !n.texto.startsWith(QLatin1Char('"'))) return n.texto;
    return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

bool EsCollate(const Nodo &n) { return EsPalabra(n, "COLLATE"); }

Nodo Coma() { return Nodo{Simbolo, QStringLiteral(","), {}}; }

// ---- the type of an expression -------------------------------------------------------------

int RangoDe(const QString &tipo)
{
    QStringView nombre = QStringView(tipo).trimmed();   // asked for often: read in place
    const qsizetype abre = nombre.indexOf(QLatin1Char('('));
    if (abre >= 0) nombre = nombre.left(abre).trimmed();
    static const char *const orden[] = {"bit", "tinyint", "smallint", "int", "integer", "bigint", "smallmoney", "money",
                                        "decimal", "numeric", "real", "float", "time", "date", "smalldatetime", "datetime",
                                        "datetime2"};
    for (size_t k = 0; k < std::size(orden); ++k)
        if (nombre.compare(QLatin1String(orden[k]), Qt::CaseInsensitive) == 0) return static_cast<int>(k) + 1;
    return 0;
}

bool EsDecimal(const Clase &c)
{
    static const int decimal = RangoDe(QStringLiteral("decimal")), numeric = RangoDe(QStringLiteral("numeric"));
    return c.rango == decimal || c.rango == numeric;
}

namespace {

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

} // namespace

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

namespace {

Clase DeTipo(const QString &tipo)
{
    Clase c;
    c.rango = RangoDe(tipo);
    if (c.rango == 0) {
        const QString t = tipo.toLower().trimmed();
        if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("text"))) {
            c.familia = Clase::Texto;
            // (max), text and ntext, and a length past 8000 (a column declared (max) keeps the largest one)
            const qsizetype abre = t.indexOf(QLatin1Char('('));
            const bool largo = abre >= 0 && t.mid(abre + 1).section(QLatin1Char(')'), 0, 0).trimmed().toLongLong() > 8000;
            c.tope = t.contains(QLatin1String("max")) || t.endsWith(QLatin1String("text")) || largo ? Clase::kSinTope
                   : t.startsWith(QLatin1Char('n')) ? 4000 : 8000;
        }
        return c;
    }
    c.familia = c.rango >= RangoDe(QStringLiteral("time")) ? Clase::Fecha : Clase::Numero;
    c.tipo = tipo.trimmed();
    PrecisionDe(c);
    return c;
}

} // namespace

// The type of a number literal: int, numeric(p,s) beyond int or with decimals, float with an exponent.
Clase DeNumero(const QString &texto)
{
    static const Clase entero = DeTipo(QStringLiteral("int"));
    if (texto.startsWith(QLatin1Char('?'))) return entero;   // lifted numbers are whole
    if (texto.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return DeTipo(QStringLiteral("float"));
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));   // "5." is a decimal(1,0)
    QString digitos = texto;
    digitos.remove(QLatin1Char('.'));
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0'))) digitos.remove(0, 1);
    const int escala = punto < 0 ? 0 : static_cast<int>(texto.size() - punto - 1);
    if (punto < 0 && (digitos.size() < 10 || (digitos.size() == 10 && digitos <= QLatin1String("2147483647")))) {
        // An int, whose digits are its precision where it meets a decimal (1.0 / 3 has scale 6).
        Clase c = entero;
        c.precision = static_cast<int>(digitos.size());
        return c;
    }
    const int precision = std::max(static_cast<int>(digitos.size()), escala);
    return DeTipo(QStringLiteral("numeric(%1,%2)").arg(std::min(precision, 38)).arg(escala));
}

namespace {

Clase DeColumna(const QString &nombre)
{
    if (gDerivadas) {
        const auto d = gDerivadas->constFind(nombre.toUpper());
        if (d != gDerivadas->constEnd()) return *d;
    }
    if (!gTipos) return Clase();
    const TipoDeNombre t = gTipos->TipoDe(nombre);
    switch (t.familia) {
    case TipoDeNombre::Texto: {
        if (!t.declarado.isEmpty()) return DeTipo(t.declarado);
        Clase c;
        c.familia = Clase::Texto;
        return c;
    }
    case TipoDeNombre::Numero: case TipoDeNombre::Fecha: {
        if (t.declarado.isEmpty()) return Clase();   // numbers of several types
        return DeTipo(t.declarado);
    }
    default: return Clase();
    }
}

} // namespace

int TopeUnido(int a, int b)
{
    if (a == Clase::kSinTope || b == Clase::kSinTope) return Clase::kSinTope;
    if (a == 0 || b == 0) return 0;
    return std::min(a, b);
}

Clase Mayor(const Clase &a, const Clase &b)
{
    if (a.familia == Clase::Nula) return b;
    if (b.familia == Clase::Nula) return a;
    if (a.familia == Clase::Desconocida || b.familia == Clase::Desconocida) return Clase();
    if (a.familia == Clase::Texto && b.familia == Clase::Texto) {
        Clase c = a;
        c.tope = TopeUnido(a.tope, b.tope);
        return c;
    }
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

namespace {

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
        QStringLiteral("REPLICATE"), QStringLiteral("SPACE"), QStringLiteral("REVERSE"), QStringLiteral("STUFF"),
        QStringLiteral("SQLSRV_LANGUAGE")};
    static const QSet<QString> enteros = {
        QStringLiteral("LEN"), QStringLiteral("CHARINDEX"), QStringLiteral("COUNT"), QStringLiteral("SQLSRV_DATEDIFF"),
        QStringLiteral("SQLSRV_DATEPART"), QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
        QStringLiteral("SQLSRV_PROMEDIO"), QStringLiteral("SQLSRV_DATEFIRST"), QStringLiteral("SQLSRV_LANGID")};
    if (textos.contains(u)) {   // of the type of the text they take; SPACE gives a varchar
        if (u == QLatin1String("SPACE")) return DeTipo(QStringLiteral("varchar"));
        const Clase x = primero();
        Clase c;
        c.familia = Clase::Texto;
        c.tope = x.familia == Clase::Texto ? x.tope : x.familia == Clase::Numero || x.familia == Clase::Fecha ? 8000 : 0;
        return c;
    }
    if (u == QLatin1String("SQLSRV_CONCAT")) {   // (cut, ...)
        Clase c;
        c.familia = Clase::Texto;
        const std::vector<Lista> a = Argumentos(args);
        if (!a.empty()) c.tope = a[0].size() == 2 ? Clase::kSinTope : a[0].size() == 1 ? a[0][0].texto.toInt() : 0;
        return c;
    }
    if (u == QLatin1String("CONCAT")) {   // a large value type among them keeps all; else 8000 characters at most
        Clase c;
        c.familia = Clase::Texto;
        c.tope = 8000;
        for (const Lista &a : Argumentos(args)) {
            const Clase x = ClaseDe(a, 0, a.size());
            if (x.familia == Clase::Texto && x.tope == Clase::kSinTope) c.tope = Clase::kSinTope;
            else if (x.familia == Clase::Desconocida || (x.familia == Clase::Texto && x.tope == 0)) c.tope = c.tope == Clase::kSinTope ? c.tope : 0;
        }
        return c;
    }
    if (enteros.contains(u)) return DeTipo(QStringLiteral("int"));
    if (u == QLatin1String("SQLSRV_DATEADD")) {   // the type of its date; a text is a datetime
        const std::vector<Lista> a = Argumentos(args);
        const Clase c = a.size() >= 3 ? ClaseDe(a[2], 0, a[2].size()) : Clase();
        return c.familia == Clase::Fecha ? c : DeTipo(QStringLiteral("datetime"));
    }
    if (u == QLatin1String("GETDATE")) return DeTipo(QStringLiteral("datetime"));
    if (u == QLatin1String("SQLSRV_POWER")) return primero();   // the type of its first argument
    if (u == QLatin1String("SQRT") || u == QLatin1String("SQUARE")) return DeTipo(QStringLiteral("float"));
    if (u == QLatin1String("EOMONTH") || u == QLatin1String("DATEFROMPARTS")) return DeTipo(QStringLiteral("date"));
    if (u == QLatin1String("CAST") || u == QLatin1String("TRY_CAST")) {   // not translated yet: CAST(x AS type)
        for (size_t m = args.size(); m-- > 1;)
            if (EsPalabra(args[m], "AS")) return DeTipo(Serializa(Lista(args.begin() + static_cast<long>(m) + 1, args.end())));
        return Clase();
    }
    if (u == QLatin1String("CONVERT") || u == QLatin1String("TRY_CONVERT")) {   // not translated yet: CONVERT(type, x)
        size_t coma = 0;
        while (coma < args.size() && !EsSimbolo(args[coma], ",")) ++coma;
        return coma < args.size() ? DeTipo(Serializa(Lista(args.begin(), args.begin() + static_cast<long>(coma)))) : Clase();
    }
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
    if (u == QLatin1String("SQLSRV_SUMA")) {   // (a, b[, cut])
        const std::vector<Lista> a = Argumentos(args);
        if (a.size() != 2 && a.size() != 3) return Clase();
        const Clase x = ClaseDe(a[0], 0, a[0].size()), y = ClaseDe(a[1], 0, a[1].size());
        if (x.familia == Clase::Texto && y.familia == Clase::Texto) return Mayor(x, y);
        return Opera('+', x, y);
    }
    if (u == QLatin1String("SQLSRV_COCIENTE")) {
        const std::vector<Lista> a = Argumentos(args);
        if (a.size() != 3) return Clase();
        return Opera('/', ClaseDe(a[0], 0, a[0].size()), ClaseDe(a[1], 0, a[1].size()));
    }
    return Clase();
}

} // namespace

// The type of the expression at [a, b) of l.
Clase ClaseDe(const Lista &l, size_t a, size_t b)
{
    while (b >= a + 2 && EsCollate(l[b - 2])) b -= 2;   // a collation leaves the type as it is
    if (b <= a) return Clase();
    const Nodo &n = l[a];
    if (b == a + 1) {
        switch (n.tipo) {
        case Texto: {   // a literal: a lifted one (?n) of a length not known here
            Clase c;
            c.familia = Clase::Texto;
            if (!n.texto.startsWith(QLatin1Char('?'))) {
                const bool unicode = n.banderas & kTextoN;
                const qsizetype largo = n.texto.size() - 2;
                c.tope = largo > (unicode ? 4000 : 8000) ? Clase::kSinTope : unicode ? 4000 : 8000;
            }
            return c;
        }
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
UsaTipos::~UsaTipos() { gTipos = anterior; }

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

} // namespace tsql
} // namespace ADODB
