// Queries the server refuses are refused here too, with its number, before SQLite, which would
// answer them: ORDER BY in a subquery without TOP (1033), ORDER BY items missing from a
// DISTINCT (145) or UNION (104) select list, columns outside GROUP BY (8120, 8121, 8127), GROUP BY
// a number (164). A scalar subquery is made to stop on a second row (512).
#include "ado/sqlite/traduccion/nodostsql.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace ADODB {
namespace tsql {

extern thread_local TiposDeColumnas *gTipos;   // tiposexpresiones.cpp

namespace {

bool Es(const Nodo &n, const char *w)
{
    const QLatin1String p(w);
    return n.tipo == Palabra && n.texto.size() == p.size() && n.texto.compare(p, Qt::CaseInsensitive) == 0;
}
bool EsEn(const Lista &l, size_t k, const char *w) { return k < l.size() && Es(l[k], w); }

bool EsConsulta(const Nodo &g) { return g.tipo == Grupo && !g.hijos.empty() && Es(g.hijos[0], "SELECT"); }

bool EsAgregado(const Nodo &n)
{
    static const char *const nombres[] = {"COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDEV", "STDEVP",
                                          "VAR", "VARP", "GROUPING", "STRING_AGG", "CHECKSUM_AGG"};
    if (n.tipo != Palabra) return false;
    for (const char *w : nombres)
        if (Es(n, w)) return true;
    return false;
}

// Words that stand in expressions and name no column.
bool NoEsColumna(const Nodo &n)
{
    if (EsClave(n)) return true;
    static const char *const palabras[] = {"NULL", "CASE", "END", "CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER",
                                           "SYSTEM_USER", "USER", "OVER", "PARTITION"};
    for (const char *w : palabras)
        if (Es(n, w)) return true;
    return false;
}

// A comparable form of the nodes [a, b): names without quotes, words upper-cased.
QString Clave(const Lista &l, size_t a, size_t b)
{
    QString r;
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (k > a) r += QLatin1Char(' ');
        if (n.tipo == Grupo) r += QLatin1Char('(') + Clave(n.hijos, 0, n.hijos.size()) + QLatin1Char(')');
        else if (n.tipo == Identificador) r += n.texto.mid(1, n.texto.size() - 2).toUpper();
        else if (n.tipo == Palabra) r += n.mayus.isEmpty() ? n.texto.toUpper() : n.mayus;   // a known word is upper-cased already
        else r += n.texto;
    }
    return r;
}

QString NombreDeNodo(const Nodo &n)
{
    if (n.tipo == Identificador && n.texto.size() >= 2 && n.texto.startsWith(QLatin1Char('"')))
        return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return n.texto;
}

struct Columna {
    QString completa;   // "T.A"
    QString nombre;     // "A"
};

// The name at k and the dotted parts after it; k ends past them.
Columna LeeNombre(const Lista &l, size_t &k)
{
    Columna c;
    const size_t ini = k;
    ++k;
    while (k + 1 < l.size() && EsSimbolo(l[k], ".") && (l[k + 1].tipo == Palabra || l[k + 1].tipo == Identificador)) k += 2;
    c.completa = Clave(l, ini, k);
    c.nombre = Clave(l, k - 1, k);
    return c;
}

bool EsNombre(const Nodo &n) { return (n.tipo == Palabra && !NoEsColumna(n)) || n.tipo == Identificador; }

// The columns named in [a, b) outside aggregates and subqueries.
void ColumnasSueltas(const Lista &l, size_t a, size_t b, std::vector<Columna> &columnas)
{
    for (size_t k = a; k < b;) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            const Nodo *funcion = k > a && l[k - 1].tipo == Palabra ? &l[k - 1] : nullptr;
            size_t desde = 0;
            if (EsConsulta(n) || (funcion && EsAgregado(*funcion))) desde = n.hijos.size();
            else if (funcion && (Es(*funcion, "CONVERT") || Es(*funcion, "TRY_CONVERT") || Es(*funcion, "DATEADD")
                                 || Es(*funcion, "DATEDIFF") || Es(*funcion, "DATEPART") || Es(*funcion, "DATENAME"))) {
                while (desde < n.hijos.size() && !EsSimbolo(n.hijos[desde], ",")) ++desde;   // a type or a date part
            }
            if (desde < n.hijos.size()) ColumnasSueltas(n.hijos, desde, n.hijos.size(), columnas);
            ++k;
            continue;
        }
        const bool tras = k > a && (EsPalabra(l[k - 1], "AS") || EsSimbolo(l[k - 1], "."));
        const bool llamada = k + 1 < b && l[k + 1].tipo == Grupo && n.tipo == Palabra;
        if (EsNombre(n) && !tras && !llamada) {
            columnas.push_back(LeeNombre(l, k));
            continue;
        }
        ++k;
    }
}

// Whether an expression can end with n (so a name after it is an alias).
bool TerminaValor(const Nodo &n)
{
    return EsNombre(n) || n.tipo == Numero || n.tipo == Texto || n.tipo == Grupo || n.tipo == Variable || Es(n, "END");
}

// The parts of one SELECT at [a, b): where each clause starts (b when absent).
struct Bloque {
    size_t seleccion = 0, lista = 0, from = 0, where = 0, group = 0, having = 0, order = 0, fin = 0;
    size_t tras = 0;   // OFFSET or FOR XML after the ORDER BY items
    bool distinct = false, top = false, offset = false;
};

Bloque LeeBloque(const Lista &l, size_t a, size_t b)
{
    Bloque q;
    q.seleccion = a;
    q.from = q.where = q.group = q.having = q.order = q.tras = q.fin = b;
    size_t k = a + 1;
    if (EsPalabraEn(l, k, "DISTINCT")) { q.distinct = true; ++k; }
    else if (EsPalabraEn(l, k, "ALL")) ++k;
    if (EsPalabraEn(l, k, "TOP")) {
        q.top = true;
        k += 2;
        if (EsPalabraEn(l, k, "PERCENT")) ++k;
        if (EsPalabraEn(l, k, "WITH") && EsEn(l, k + 1, "TIES")) k += 2;
    }
    q.lista = k;
    for (; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo != Palabra) continue;
        if (EsPalabra(n, "FROM") && q.from == b) q.from = k;
        else if (EsPalabra(n, "WHERE")) q.where = k;
        else if (EsPalabra(n, "GROUP") && EsPalabraEn(l, k + 1, "BY")) q.group = k;
        else if (EsPalabra(n, "HAVING")) q.having = k;
        else if (EsPalabra(n, "ORDER") && EsPalabraEn(l, k + 1, "BY")) q.order = k;
        else if (n.mayus.isEmpty() && (Es(n, "OFFSET") || (Es(n, "FOR") && EsEn(l, k + 1, "XML")))) {
            q.offset = true;
            if (q.tras == b) q.tras = k;
        }
    }
    return q;
}

// End (exclusive) of the clause starting at c: the next clause of the block or its end.
size_t FinClausula(const Bloque &q, size_t c)
{
    size_t f = q.fin;
    for (size_t x : {q.from, q.where, q.group, q.having, q.order, q.tras})
        if (x > c && x < f) f = x;
    return f;
}

[[noreturn]] void Rechaza(const QString &mensaje, long numero) { throw ErrorTraduccion(mensaje, numero); }

bool EsNumeroEntero(const Lista &l, size_t a, size_t b)
{
    return b == a + 1 && l[a].tipo == Numero && !l[a].texto.contains(QLatin1Char('.'));
}

// The items of ORDER BY [a, b), without ASC or DESC.
std::vector<std::pair<size_t, size_t>> ItemsOrden(const Lista &l, size_t a, size_t b)
{
    auto items = Partes(l, a + 2, b);
    for (auto &p : items)
        if (p.second > p.first + 1 && (EsPalabra(l[p.second - 1], "ASC") || EsPalabra(l[p.second - 1], "DESC"))) --p.second;
    return items;
}

bool EnLista(const Lista &l, size_t a, size_t b, const std::vector<Elemento> &lista)
{
    const QString clave = Clave(l, a, b);
    std::vector<Columna> propia;
    const bool simple = b > a && EsNombre(l[a]);
    if (simple) {
        size_t k = a;
        propia.push_back(LeeNombre(l, k));
        if (k != b) propia.clear();
    }
    for (const Elemento &e : lista) {
        if (!e.alias.isEmpty() && clave == e.alias) return true;
        if (Clave(l, e.desde, e.hasta) == clave) return true;
        if (propia.empty() || e.hasta <= e.desde || !EsNombre(l[e.desde])) continue;
        size_t k = e.desde;
        const Columna c = LeeNombre(l, k);
        if (k == e.hasta && c.nombre == propia[0].nombre
            && (c.completa == c.nombre || propia[0].completa == propia[0].nombre || c.completa == propia[0].completa))
            return true;
    }
    return false;
}

// Whether the expression [a, b) may stand in a grouped query: it is a grouping expression, or
// every column it names outside aggregates is one. Gives the first column that is not.
bool Agrupada(const Lista &l, size_t a, size_t b, const std::vector<QString> &grupos, const std::vector<Columna> &columnasGrupo,
              QString &falta)
{
    const QString clave = Clave(l, a, b);
    for (const QString &g : grupos)
        if (g == clave) return true;
    std::vector<Columna> usadas;
    ColumnasSueltas(l, a, b, usadas);
    for (const Columna &u : usadas) {
        bool esta = false;
        for (const Columna &g : columnasGrupo)
            if (g.completa == u.completa
                || (g.nombre == u.nombre && (g.completa == g.nombre || u.completa == u.nombre))) { esta = true; break; }
        if (!esta) { falta = u.completa; return false; }
    }
    return true;
}

bool TieneAgregado(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (k > a && EsAgregado(l[k - 1]) && !EsEn(l, k + 1, "OVER")) return true;
            if (!EsConsulta(n) && TieneAgregado(n.hijos, 0, n.hijos.size())) return true;
        }
    }
    return false;
}

// Whether [a, b) holds a subquery, at any depth of parentheses.
bool TieneSubconsulta(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k)
        if (l[k].tipo == Grupo && (EsConsulta(l[k]) || TieneSubconsulta(l[k].hijos, 0, l[k].hijos.size()))) return true;
    return false;
}

// The statement has a WITH: a name in it may be a column of a common table expression.
thread_local bool tConExpresionesComunes = false;

// One source of a FROM clause: the name it exposes (its alias, else the table's last part) and
// whether an alias gives it.
struct Fuente {
    QString expuesto;
    bool alias;
};

// The sources the FROM clause [a, b) reads (after FROM, JOIN or a comma), as far as they are read.
std::vector<Fuente> FuentesDelFrom(const Lista &l, size_t a, size_t b)
{
    std::vector<Fuente> r;
    for (size_t k = a; k < b; ++k) {
        if (!(EsPalabra(l[k], "FROM") || EsPalabra(l[k], "JOIN") || EsSimbolo(l[k], ","))) continue;
        size_t m = k + 1;
        if (m >= b) break;
        Fuente f{QString(), false};
        if (l[m].tipo == Grupo) {
            ++m;
        } else if (EsNombre(l[m])) {
            while (m + 2 < b && EsSimbolo(l[m + 1], ".") && EsNombre(l[m + 2])) m += 2;
            f.expuesto = Clave(l, m, m + 1);
            ++m;
            if (m < b && l[m].tipo == Grupo) {
                if (!EsGrupoDeSugerencias(l[m])) continue;   // a function that gives rows
                ++m;
            }
        } else {
            continue;
        }
        if (EsPalabraEn(l, m, "AS")) ++m;
        if (m < b && EsNombre(l[m]) && !EsPalabra(l[m], "WITH") && !(l[m].tipo == Palabra && (l[m].banderas & kClave))) {
            f.expuesto = Clave(l, m, m + 1);
            f.alias = true;
        }
        if (!f.expuesto.isEmpty()) r.push_back(f);
    }
    return r;
}

// The FROM clause [a, b) of a SELECT: NATURAL JOIN and JOIN ... USING are no Transact-SQL (102);
// two sources may not expose one name (1011 for two aliases, else 1013).
void RevisaFrom(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo != Palabra || !n.mayus.isEmpty()) continue;
        if (Es(n, "NATURAL") && k + 1 < b && (EsPalabra(l[k + 1], "JOIN") || EsPalabra(l[k + 1], "INNER") || EsPalabra(l[k + 1], "LEFT")
                                               || EsPalabra(l[k + 1], "RIGHT") || EsPalabra(l[k + 1], "FULL") || EsPalabra(l[k + 1], "CROSS")))
            Rechaza(QStringLiteral("NATURAL"), 102);
        if (Es(n, "USING") && k + 1 < b && l[k + 1].tipo == Grupo) Rechaza(QStringLiteral("USING"), 102);
    }
    const std::vector<Fuente> fuentes = FuentesDelFrom(l, a, b);
    for (size_t i = 1; i < fuentes.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (fuentes[i].expuesto != fuentes[j].expuesto) continue;
            if (fuentes[i].alias && fuentes[j].alias)
                Rechaza(QStringLiteral("The correlation name '%1' is specified multiple times in a FROM clause.").arg(fuentes[i].expuesto), 1011);
            Rechaza(QStringLiteral("The objects \"%1\" and \"%1\" in the FROM clause have the same exposed names. Use correlation names "
                                   "to distinguish them.").arg(fuentes[i].expuesto),
                    1013);
        }
}

void RevisaCondicion(const Lista &l, size_t a, size_t b);

// The conditions of the searched CASE expressions in l, at any depth (WHEN condition THEN).
void CondicionesDeCasos(const Lista &l)
{
    for (size_t k = 0; k < l.size(); ++k) {
        if (l[k].tipo == Grupo) {
            CondicionesDeCasos(l[k].hijos);
            continue;
        }
        if (!EsPalabra(l[k], "WHEN") || k == 0 || !EsPalabra(l[k - 1], "CASE")) continue;
        // From the first WHEN of a searched CASE to its END: each WHEN ... THEN of this CASE.
        int casos = 0;
        size_t cuando = k;
        for (size_t m = k + 1; m < l.size(); ++m) {
            if (EsPalabra(l[m], "CASE")) ++casos;
            else if (EsPalabra(l[m], "END") && casos-- == 0) break;
            else if (casos == 0 && EsPalabra(l[m], "THEN") && cuando != 0) {
                RevisaCondicion(l, cuando + 1, m);
                cuando = 0;
            } else if (casos == 0 && EsPalabra(l[m], "WHEN")) {
                cuando = m;
            }
        }
    }
}

// Whether [a, b) is a predicate: outside parentheses and CASE, a comparison, IN, LIKE, BETWEEN, IS
// [NOT] NULL, EXISTS or a full-text one.
bool EsPredicado(const Lista &l, size_t a, size_t b)
{
    int casos = 0;
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (EsComparacion(n)) {
            if (casos == 0) return true;
            continue;
        }
        if (n.tipo != Palabra) continue;
        if (Es(n, "CASE")) ++casos;
        else if (Es(n, "END") && casos > 0) --casos;
        else if (casos == 0 && (Es(n, "IN") || Es(n, "LIKE") || Es(n, "BETWEEN") || Es(n, "IS") || Es(n, "EXISTS") || Es(n, "CONTAINS")
                                || Es(n, "FREETEXT")))
            return true;
    }
    return false;
}

// A condition [a, b) (WHERE, HAVING, ON, IF, WHEN): each operand of AND, OR and NOT is a predicate; any
// other expression (a constant, a column, arithmetic, a function, a subquery) is no condition (4145).
void RevisaCondicion(const Lista &l, size_t a, size_t b)
{
    size_t ini = a;
    bool entre = false;   // BETWEEN ... AND: that AND is the predicate's
    int casos = 0;
    for (size_t k = a; k <= b; ++k) {
        if (k < b) {
            if (EsPalabra(l[k], "CASE")) ++casos;
            else if (EsPalabra(l[k], "END") && casos > 0) --casos;
            else if (EsPalabra(l[k], "BETWEEN")) entre = true;
            if (casos > 0 || !(EsPalabra(l[k], "AND") || EsPalabra(l[k], "OR"))) continue;
            if (EsPalabra(l[k], "AND") && entre) { entre = false; continue; }
        }
        size_t x = ini;
        while (x < k && EsPalabra(l[x], "NOT")) ++x;
        if (x + 1 == k && l[x].tipo == Grupo && !EsConsulta(l[x]) && !l[x].hijos.empty())
            RevisaCondicion(l[x].hijos, 0, l[x].hijos.size());
        else if (x < k && !EsPredicado(l, x, k))
            Rechaza(QStringLiteral("An expression of non-boolean type specified in a context where a condition is expected, near '%1'.")
                        .arg(k < l.size() ? l[k].texto : l[k - 1].tipo == Grupo ? QStringLiteral(")") : NombreDeNodo(l[k - 1])),
                    4145);
        ini = k + 1;
    }
}

// Whether the FROM clause [a, b) reads a derived table, whose columns the schema does not know.
bool LeeDerivadas(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k)
        if (l[k].tipo == Grupo && (EsConsulta(l[k]) || EsPalabraEn(l[k].hijos, 0, "VALUES") || LeeDerivadas(l[k].hijos, 0, l[k].hijos.size())))
            return true;
    return false;
}

// The tables and views the FROM clause [a, b) reads by name, their last part; false when it reads
// anything else (a derived table, a function) or names none.
bool TablasDelFrom(const Lista &l, size_t a, size_t b, QStringList &tablas)
{
    bool espera = true;   // after FROM, JOIN or a comma a source follows
    for (size_t k = a + 1; k < b; ++k) {
        const Nodo &n = l[k];
        if (espera) {
            if (!EsNombre(n)) return false;
            while (k + 2 < b && EsSimbolo(l[k + 1], ".") && EsNombre(l[k + 2])) k += 2;
            if (k + 1 < b && l[k + 1].tipo == Grupo && !EsGrupoDeSugerencias(l[k + 1])) return false;   // a function
            tablas << NombreDeNodo(l[k]);
            espera = false;
            continue;
        }
        espera = EsSimbolo(n, ",") || EsPalabra(n, "JOIN");
    }
    return !tablas.isEmpty() && !espera;
}

// Whether a column of the name may be read where the block reads: a column of one of its tables,
// or of any table when they are not known.
bool ColumnaLeida(const Lista &l, const Bloque &q, const QString &nombre)
{
    if (gTipos->TipoDe(nombre).familia == TipoDeNombre::Desconocida) return false;   // no table has one
    QStringList tablas;
    if (q.from >= q.fin || !TablasDelFrom(l, q.from, FinClausula(q, q.from), tablas)) return true;
    for (const QString &t : tablas)
        if (gTipos->TieneColumna(t, nombre) != 0) return true;
    return false;
}

// ORDER BY x + 1 where x is an alias of the select list: the server takes an alias only as a
// whole item, and no column of the tables has the name (207).
void AliasEnExpresion(const Lista &l, const Bloque &q, size_t a, size_t b, const std::vector<Elemento> &lista)
{
    if (!gTipos || tConExpresionesComunes) return;
    std::vector<Columna> usadas;
    ColumnasSueltas(l, a, b, usadas);
    for (const Columna &u : usadas) {
        if (u.completa != u.nombre) continue;
        bool alias = false, columna = false;   // a column of the name in the list: the name is a column
        for (const Elemento &e : lista) {
            alias = alias || e.alias == u.nombre;
            columna = columna || (e.hasta > e.desde && EsNombre(l[e.hasta - 1]) && Clave(l, e.hasta - 1, e.hasta) == u.nombre);
        }
        if (!alias || columna) continue;
        if (ColumnaLeida(l, q, u.nombre)) continue;   // a column of the name
        size_t k = a;
        while (k < b && !(EsNombre(l[k]) && Clave(l, k, k + 1) == u.nombre)) ++k;
        Rechaza(QStringLiteral("Invalid column name '%1'.").arg(k < b ? NombreDeNodo(l[k]) : u.nombre), 207);
    }
}

// Whether [a, b) names, outside subqueries and not as a qualified name or a call, an alias of the list.
bool NombraAlias(const Lista &l, size_t a, size_t b, const std::vector<Elemento> &lista)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (!EsConsulta(n) && NombraAlias(n.hijos, 0, n.hijos.size(), lista)) return true;
            continue;
        }
        if (!EsNombre(n) || (k > a && EsSimbolo(l[k - 1], ".")) || (k + 1 < b && (EsSimbolo(l[k + 1], ".") || l[k + 1].tipo == Grupo)))
            continue;
        const QString clave = Clave(l, k, k + 1);
        for (const Elemento &e : lista)
            if (e.alias == clave) return true;
    }
    return false;
}

// WHERE, GROUP BY and HAVING [a, b): an alias of the select list names no column there (207).
void AliasFueraDeLaLista(const Lista &l, const Bloque &q, size_t a, size_t b, const std::vector<Elemento> &lista)
{
    bool alguno = false;
    for (const Elemento &e : lista) alguno = alguno || !e.alias.isEmpty();
    if (!alguno || !NombraAlias(l, a, b, lista) || LeeDerivadas(l, q.from, FinClausula(q, q.from))) return;
    AliasEnExpresion(l, q, a, b, lista);
}

void CompruebaBloque(const Lista &l, const Bloque &q, bool subconsulta, bool unida, const std::vector<Elemento> *primera)
{
    std::vector<Elemento> lista;
    for (const auto &p : Partes(l, q.lista, FinClausula(q, q.lista))) lista.push_back(LeeElemento(l, p.first, p.second));
    const bool offset = q.tras < q.fin && Es(l[q.tras], "OFFSET");
    for (size_t k = q.seleccion + 1; q.top && k + 1 < q.lista; ++k)
        if (EsPalabra(l[k], "WITH") && Es(l[k + 1], "TIES") && q.order >= q.fin)
            Rechaza(QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."), 1062);
    if (q.top && offset) Rechaza(QStringLiteral("A TOP can not be used in the same query or sub-query as a OFFSET."), 10741);
    if (offset && EsSimboloEn(l, q.tras + 1, "-"))
        Rechaza(QStringLiteral("The offset specified in a OFFSET clause may not be negative."), 10742);
    for (size_t c : {q.where, q.having})
        if (c < q.fin) RevisaCondicion(l, c + 1, FinClausula(q, c));
    // The ON conditions of the FROM clause, each to the next join or source.
    const size_t finFrom = q.from < q.fin ? FinClausula(q, q.from) : q.fin;
    for (size_t k = q.from; k < finFrom; ++k) {
        if (!EsPalabra(l[k], "ON")) continue;
        size_t f = k + 1;
        while (f < finFrom && !EsSimbolo(l[f], ",") && !EsPalabra(l[f], "JOIN") && !EsPalabra(l[f], "INNER") && !EsPalabra(l[f], "CROSS")
               && !EsPalabra(l[f], "FULL") && !((EsPalabra(l[f], "LEFT") || EsPalabra(l[f], "RIGHT")) && !(f + 1 < finFrom && l[f + 1].tipo == Grupo)))
            ++f;
        RevisaCondicion(l, k + 1, f);
        k = f - 1;
    }
    for (size_t c : {q.where, q.group, q.having})
        if (c < q.fin) AliasFueraDeLaLista(l, q, c, FinClausula(q, c), lista);
    if (q.order < q.fin) {
        if (subconsulta && !q.top && !q.offset)
            Rechaza(QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, "
                                   "and common table expressions, unless TOP, OFFSET or FOR XML is also specified."),
                    1033);
        std::vector<QString> ordenados;
        int posicion = 0;
        for (const auto &p : ItemsOrden(l, q.order, FinClausula(q, q.order))) {
            ++posicion;
            const Nodo &x = l[p.first];
            if (p.second == p.first + 1 && (x.tipo == Texto || EsPalabra(x, "NULL") || (x.tipo == Numero && x.texto.contains(QLatin1Char('.')))))
                Rechaza(QStringLiteral("A constant expression was encountered in the ORDER BY list, position %1.").arg(posicion), 408);
            const QString clave = Clave(l, p.first, p.second);
            if (std::find(ordenados.begin(), ordenados.end(), clave) != ordenados.end())
                Rechaza(QStringLiteral("A column has been specified more than once in the order by list. Columns in the order by "
                                       "list must be unique."), 169);
            ordenados.push_back(clave);
            if (p.second == p.first + 1 && EsNombre(x)) {   // an alias two items of the list give
                const std::vector<Elemento> &items = primera ? *primera : lista;
                QString expresion;
                for (const Elemento &e : items) {
                    if (e.alias != clave) continue;
                    const QString esta = Clave(l, e.desde, e.hasta);
                    if (!expresion.isEmpty() && esta != expresion)
                        Rechaza(QStringLiteral("Ambiguous column name '%1'.").arg(NombreDeNodo(x)), 209);
                    expresion = esta;
                }
            }
            if (EsNumeroEntero(l, p.first, p.second)) {
                const long n = l[p.first].texto.toLong();
                const size_t cuantos = (primera ? *primera : lista).size();
                if (n < 1 || static_cast<size_t>(n) > cuantos)
                    Rechaza(QStringLiteral("The ORDER BY position number %1 is out of range of the number of items in the select list.")
                                .arg(l[p.first].texto),
                            108);
                continue;
            }
            if (unida && primera && !EnLista(l, p.first, p.second, *primera))
                Rechaza(QStringLiteral("ORDER BY items must appear in the select list if the statement contains a UNION, "
                                       "INTERSECT or EXCEPT operator."),
                        104);
            if (q.distinct && !unida && !EnLista(l, p.first, p.second, lista))
                Rechaza(QStringLiteral("ORDER BY items must appear in the select list if SELECT DISTINCT is specified."), 145);
            if (!unida && p.second > p.first + 1 && !EnLista(l, p.first, p.second, lista) && !LeeDerivadas(l, q.from, FinClausula(q, q.from)))
                AliasEnExpresion(l, q, p.first, p.second, lista);
        }
    }
    if (q.from < q.fin) RevisaFrom(l, q.from, FinClausula(q, q.from));
    std::vector<QString> grupos;
    std::vector<Columna> columnasGrupo;
    if (q.group < q.fin) {
        for (const auto &p : Partes(l, q.group + 2, FinClausula(q, q.group))) {
            if (EsNumeroEntero(l, p.first, p.second) || (p.second == p.first + 1 && l[p.first].tipo == Texto))
                Rechaza(QStringLiteral("Each GROUP BY expression must contain at least one column that is not an outer reference."),
                        164);
            if (TieneSubconsulta(l, p.first, p.second) || TieneAgregado(l, p.first, p.second))
                Rechaza(QStringLiteral("Cannot use an aggregate or a subquery in an expression used for the group by list of a "
                                       "GROUP BY clause."),
                        144);
            grupos.push_back(Clave(l, p.first, p.second));
            size_t k = p.first;
            if (EsNombre(l[k])) {
                const Columna c = LeeNombre(l, k);
                if (k == p.second) columnasGrupo.push_back(c);
            }
        }
    }
    const size_t finLista = FinClausula(q, q.lista);
    const bool agrupada = q.group < q.fin || TieneAgregado(l, q.lista, finLista)
        || (q.having < q.fin && TieneAgregado(l, q.having, FinClausula(q, q.having)));
    if (!agrupada) return;
    QString falta;
    for (const Elemento &e : lista) {
        if (e.hasta == e.desde + 1 && EsSimbolo(l[e.desde], "*")) falta = QStringLiteral("*");
        else if (e.hasta >= e.desde + 3 && EsSimbolo(l[e.hasta - 1], "*")) falta = Clave(l, e.desde, e.hasta);
        else if (Agrupada(l, e.desde, e.hasta, grupos, columnasGrupo, falta)) continue;
        Rechaza(QStringLiteral("Column '%1' is invalid in the select list because it is not contained in either an "
                               "aggregate function or the GROUP BY clause.").arg(falta),
                8120);
    }
    if (q.having < q.fin && !Agrupada(l, q.having + 1, FinClausula(q, q.having), grupos, columnasGrupo, falta))
        Rechaza(QStringLiteral("Column '%1' is invalid in the HAVING clause because it is not contained in either an "
                               "aggregate function or the GROUP BY clause.").arg(falta),
                8121);
    if (q.order < q.fin) {
        for (const auto &p : ItemsOrden(l, q.order, FinClausula(q, q.order))) {
            if (EsNumeroEntero(l, p.first, p.second) || EnLista(l, p.first, p.second, lista)) continue;
            if (!Agrupada(l, p.first, p.second, grupos, columnasGrupo, falta))
                Rechaza(QStringLiteral("Column '%1' is invalid in the ORDER BY clause because it is not contained in either "
                                       "an aggregate function or the GROUP BY clause.").arg(falta),
                        8127);
        }
    }
}

void RevisaLista(Lista &l, bool subconsulta, bool valorAlInicio = false);

// A subquery that stands for a value, or for the values IN compares with, has one column (116).
void UnaColumna(const Lista &h)
{
    size_t k = 1;
    if (EsPalabraEn(h, k, "DISTINCT") || EsPalabraEn(h, k, "ALL")) ++k;
    if (EsPalabraEn(h, k, "TOP")) k += 2 + EsPalabraEn(h, k + 2, "PERCENT");
    size_t fin = k;
    auto cierra = [](const Nodo &n) {
        return EsPalabra(n, "FROM") || EsPalabra(n, "WHERE") || EsPalabra(n, "GROUP") || EsPalabra(n, "HAVING") || EsPalabra(n, "ORDER")
            || EsPalabra(n, "UNION") || EsPalabra(n, "EXCEPT") || EsPalabra(n, "INTERSECT") || EsPalabra(n, "INTO");
    };
    while (fin < h.size() && !cierra(h[fin])) ++fin;
    if (Partes(h, k, fin).size() > 1)
        Rechaza(QStringLiteral("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."),
                116);
}

// (SELECT x FROM ...) used as a value → (SELECT SQLSRV_UNICO(v) FROM (SELECT x AS v FROM ...)):
// a second row stops the statement, as on the server.
void UnSoloValor(Nodo &g)
{
    Lista &h = g.hijos;
    for (size_t k = 0; k < h.size(); ++k)
        if (EsPalabra(h[k], "UNION") || EsPalabra(h[k], "EXCEPT") || EsPalabra(h[k], "INTERSECT")) return;
    const Bloque q = LeeBloque(h, 0, h.size());
    const auto partes = Partes(h, q.lista, FinClausula(q, q.lista));
    if (partes.size() != 1) return;   // the server refuses more than one column (116); so does SQLite
    const Elemento e = LeeElemento(h, partes[0].first, partes[0].second);
    if (e.hasta <= e.desde || (e.hasta == e.desde + 1 && EsSimbolo(h[e.desde], "*"))) return;
    if (q.top && q.lista == 3 && h[2].tipo != Grupo && Clave(h, 2, 3) == QLatin1String("1")) return;   // TOP 1
    const bool agregada = TieneAgregado(h, q.lista, FinClausula(q, q.lista));
    if (agregada && q.group == q.fin) return;   // one row
    auto unico = [](Lista argumento) {
        Nodo g;
        g.tipo = Grupo;
        g.hijos = std::move(argumento);
        return g;
    };
    if (!agregada && !q.distinct && !q.top && q.group == q.fin && q.order == q.fin && e.alias.isEmpty()) {
        // (SELECT x FROM ...) → (SELECT SQLSRV_UNICO(x) FROM ...)
        Lista expresion(std::make_move_iterator(h.begin() + static_cast<long>(e.desde)),
                        std::make_move_iterator(h.begin() + static_cast<long>(e.hasta)));
        h.erase(h.begin() + static_cast<long>(e.desde), h.begin() + static_cast<long>(e.hasta));
        h.insert(h.begin() + static_cast<long>(e.desde), unico(std::move(expresion)));
        h.insert(h.begin() + static_cast<long>(e.desde), Nodo{Palabra, QStringLiteral("SQLSRV_UNICO"), {}});
        return;
    }
    // (SELECT x FROM ... GROUP BY ...) → (SELECT SQLSRV_UNICO(v) FROM (SELECT x AS v FROM ...))
    const QString columna = QStringLiteral("\"sqlsrv_valor\"");
    Lista interior;
    interior.reserve(h.size() + 2);
    for (size_t k = 0; k < h.size(); ++k) {
        if (k == partes[0].first) {
            for (size_t m = e.desde; m < e.hasta; ++m) interior.push_back(std::move(h[m]));
            interior.push_back(Nodo{Palabra, QStringLiteral("AS"), {}});
            interior.push_back(Nodo{Identificador, columna, {}});
            k = partes[0].second - 1;
            continue;
        }
        interior.push_back(std::move(h[k]));
    }
    Lista nueva;
    nueva.push_back(Nodo{Palabra, QStringLiteral("SELECT"), {}});
    nueva.push_back(Nodo{Palabra, QStringLiteral("SQLSRV_UNICO"), {}});
    nueva.push_back(unico(Lista{Nodo{Identificador, columna, {}}}));
    nueva.push_back(Nodo{Palabra, QStringLiteral("FROM"), {}});
    nueva.push_back(unico(std::move(interior)));
    h = std::move(nueva);
}

// The names the columns of a derived table, a common table expression or a view take from their
// query h: each must have one (sinNombre, with the column's number) and no name may come twice
// (repetido, with the name).
void ExigeNombres(const Lista &h, const std::function<void(int)> &sinNombre, const std::function<void(const QString &)> &repetido)
{
    std::vector<ColumnaDeConsulta> columnas;
    if (!ColumnasDeConsulta(h, columnas)) return;
    QStringList vistos;
    for (size_t c = 0; c < columnas.size(); ++c) {
        if (columnas[c].estrella) continue;
        if (columnas[c].nombre.isEmpty()) sinNombre(static_cast<int>(c) + 1);
        if (vistos.contains(columnas[c].nombre, Qt::CaseInsensitive)) repetido(columnas[c].nombre);
        vistos << columnas[c].nombre;
    }
}

// The names of a column list (a, b, c); empty when g is none.
QStringList ListaDeNombres(const Nodo &g)
{
    QStringList r;
    if (g.tipo != Grupo || g.hijos.empty() || EsGrupoDeSugerencias(g)) return {};
    r.reserve(static_cast<qsizetype>(g.hijos.size() / 2 + 1));
    for (size_t m = 0; m < g.hijos.size(); m += 2) {
        if (!EsNombre(g.hijos[m]) || (m + 1 < g.hijos.size() && !EsSimbolo(g.hijos[m + 1], ","))) return {};
        r << NombreDeNodo(g.hijos[m]);
    }
    return r;
}

// The derived table at k, (SELECT ...) or (VALUES (...), ...), after FROM, JOIN or a comma: it
// needs an alias (102), and a name for each column (8155), each once (8156); a column list after
// the alias names them (8158, 8159 when the counts differ). VALUES becomes SELECT ... UNION ALL
// SELECT ..., whose columns take the type of highest precedence of their rows, as on the server.
void TablaDerivada(Lista &l, size_t k)
{
    Nodo &g = l[k];
    size_t j = k + 1;
    if (EsPalabraEn(l, j, "AS")) ++j;
    if (j >= l.size() || !EsNombre(l[j]) || EsClave(l[j])) Rechaza(QStringLiteral(")"), 102);
    const QString alias = NombreDeNodo(l[j]);
    const QStringList nombres = j + 1 < l.size() ? ListaDeNombres(l[j + 1]) : QStringList();
    auto sinNombre = [&](int c) {
        Rechaza(QStringLiteral("No column name was specified for column %1 of '%2'.").arg(c).arg(alias), 8155);
    };
    auto repetido = [&](const QString &n) {
        Rechaza(QStringLiteral("The column '%1' was specified multiple times for '%2'.").arg(n, alias), 8156);
    };
    auto cuenta = [&](int columnas) {
        if (columnas > nombres.size()) Rechaza(QStringLiteral("'%1' has more columns than were specified in the column list.").arg(alias), 8158);
        if (columnas < nombres.size()) Rechaza(QStringLiteral("'%1' has fewer columns than were specified in the column list.").arg(alias), 8159);
        for (int c = 0; c < nombres.size(); ++c)
            if (nombres.indexOf(QRegularExpression(QRegularExpression::escape(nombres[c]), QRegularExpression::CaseInsensitiveOption)) < c)
                repetido(nombres[c]);
    };
    if (EsPalabraEn(g.hijos, 0, "VALUES")) {
        std::vector<Lista> filas;
        for (size_t m = 1; m < g.hijos.size(); ++m) {
            if (EsSimbolo(g.hijos[m], ",")) continue;
            if (g.hijos[m].tipo != Grupo) return;   // left to the engine, which names what it does not take
            filas.push_back(std::move(g.hijos[m].hijos));
        }
        if (filas.empty()) return;
        std::vector<std::vector<std::pair<size_t, size_t>>> valores;
        for (const Lista &f : filas) valores.push_back(Partes(f, 0, f.size()));
        for (const auto &v : valores)
            if (v.size() != valores[0].size())
                Rechaza(QStringLiteral("The number of columns for each row in a table value constructor must be the same."), 10709);
        if (nombres.isEmpty()) sinNombre(1);
        cuenta(static_cast<int>(valores[0].size()));
        Lista consulta;
        for (size_t f = 0; f < filas.size(); ++f) {
            if (f > 0) {
                consulta.push_back(Nodo{Palabra, QString(), {}});
                Renombra(consulta.back(), QStringLiteral("UNION"));
                consulta.push_back(Nodo{Palabra, QString(), {}});
                Renombra(consulta.back(), QStringLiteral("ALL"));
            }
            consulta.push_back(Nodo{Palabra, QString(), {}});
            Renombra(consulta.back(), QStringLiteral("SELECT"));
            for (size_t c = 0; c < valores[f].size(); ++c) {
                if (c > 0) consulta.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
                for (size_t m = valores[f][c].first; m < valores[f][c].second; ++m) consulta.push_back(std::move(filas[f][m]));
                if (f == 0) {
                    consulta.push_back(Nodo{Palabra, QString(), {}});
                    Renombra(consulta.back(), QStringLiteral("AS"));
                    consulta.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombres[static_cast<int>(c)]), {}});
                }
            }
        }
        g.hijos = std::move(consulta);
        l.erase(l.begin() + static_cast<long>(j) + 1);
        return;
    }
    std::vector<ColumnaDeConsulta> columnas;
    if (!ColumnasDeConsulta(g.hijos, columnas)) return;
    if (nombres.isEmpty()) {
        ExigeNombres(g.hijos, sinNombre, repetido);
        return;
    }
    for (const ColumnaDeConsulta &c : columnas)
        if (c.estrella) throw ErrorTraduccion(QStringLiteral("tabla derivada con * y una lista de nombres de columna"));
    cuenta(static_cast<int>(columnas.size()));
    NombraColumnas(g.hijos, columnas, nombres);
    l.erase(l.begin() + static_cast<long>(j) + 1);
}

void RevisaLista(Lista &l, bool subconsulta, bool valorAlInicio)
{
    // The SELECT blocks of this level, joined by UNION, EXCEPT or INTERSECT.
    std::vector<std::pair<size_t, size_t>> bloques;
    bool grupos = false;
    bool asignaciones = false;   // SELECT alias = expression
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) { grupos = true; continue; }
        if (n.tipo == Simbolo && !bloques.empty() && k >= 2 && !asignaciones && EsSimbolo(n, "=")
            && (EsPalabra(l[k - 2], "SELECT") || EsSimbolo(l[k - 2], ",") || EsPalabra(l[k - 2], "DISTINCT")))
            asignaciones = true;
        if (n.tipo != Palabra || !(n.banderas & kClave)) continue;
        if (EsPalabra(n, "SELECT")) {
            if (!bloques.empty() && bloques.back().second == l.size()) bloques.back().second = k;
            bloques.emplace_back(k, l.size());
        } else if (!bloques.empty() && bloques.back().second == l.size()
                   && (EsPalabra(n, "UNION") || EsPalabra(n, "EXCEPT") || EsPalabra(n, "INTERSECT"))) {
            bloques.back().second = k;
        }
    }
    if (!grupos && bloques.empty()) return;   // most statements: nothing to check
    // SELECT alias = expression → expression AS alias (SQLite would compare them).
    for (size_t b = asignaciones ? bloques.size() : 0; b-- > 0;) {
        const Bloque q = LeeBloque(l, bloques[b].first, bloques[b].second);
        const auto partes = Partes(l, q.lista, FinClausula(q, q.lista));
        for (size_t p = partes.size(); p-- > 0;) {
            const size_t a = partes[p].first, f = partes[p].second;
            if (f - a < 3 || !EsSimbolo(l[a + 1], "=") || !EsNombre(l[a]) || EsSimboloEn(l, a + 2, "=")) continue;
            Nodo alias = std::move(l[a]);
            l.erase(l.begin() + static_cast<long>(a), l.begin() + static_cast<long>(a) + 2);
            l.insert(l.begin() + static_cast<long>(f) - 2, std::move(alias));
            l.insert(l.begin() + static_cast<long>(f) - 2, Nodo{Palabra, QStringLiteral("AS"), {}});
        }
    }
    if (!bloques.empty()) {
        const bool unida = bloques.size() > 1;
        const Bloque primero = LeeBloque(l, bloques[0].first, bloques[0].second);
        std::vector<Elemento> listaPrimera;
        if (unida)
            for (const auto &p : Partes(l, primero.lista, FinClausula(primero, primero.lista)))
                listaPrimera.push_back(LeeElemento(l, p.first, p.second));
        for (size_t b = 0; b < bloques.size(); ++b) {
            const Bloque q = b == 0 ? primero : LeeBloque(l, bloques[b].first, bloques[b].second);
            // In a union only the last block's ORDER BY is the statement's; others are refused by SQLite too.
            CompruebaBloque(l, q, subconsulta, unida, unida ? &listaPrimera : nullptr);
        }
    }
    if (!grupos) return;
    // Subqueries: a value where an expression stands; a row source after FROM, JOIN, IN, EXISTS.
    bool fuente = false;
    for (size_t k = 0; k < l.size(); ++k) {
        Nodo &n = l[k];
        if (n.tipo == Palabra) {
            if (!(n.banderas & (kClave | kSentencia))) continue;
            if (EsPalabra(n, "FROM") || EsPalabra(n, "JOIN") || EsPalabra(n, "INTO") || EsPalabra(n, "UPDATE")) fuente = true;
            else if (EsClave(n) || EsPalabra(n, "SET")) fuente = false;
            continue;
        }
        if (n.tipo != Grupo) continue;
        if (fuente && k > 0 && (EsPalabra(l[k - 1], "FROM") || EsPalabra(l[k - 1], "JOIN") || EsSimbolo(l[k - 1], ","))
            && (EsConsulta(n) || EsPalabraEn(n.hijos, 0, "VALUES")))
            TablaDerivada(l, k);
        if (!EsConsulta(n)) {
            RevisaLista(n.hijos, false);
            continue;
        }
        RevisaLista(n.hijos, true);
        const Nodo *antes = k > 0 ? &l[k - 1] : nullptr;
        const bool despues = EsPalabraEn(l, k + 1, "UNION") || EsPalabraEn(l, k + 1, "EXCEPT") || EsPalabraEn(l, k + 1, "INTERSECT");
        const bool conjunto = !antes ? !valorAlInicio || despues
                                     : fuente || despues || EsPalabra(*antes, "IN") || EsPalabra(*antes, "EXISTS") || Es(*antes, "ANY")
                || Es(*antes, "SOME") || EsPalabra(*antes, "ALL") || EsPalabra(*antes, "UNION") || EsPalabra(*antes, "EXCEPT")
                || EsPalabra(*antes, "INTERSECT") || EsPalabra(*antes, "AS");
        if (!conjunto || (antes && EsPalabra(*antes, "IN"))) UnaColumna(n.hijos);
        if (!conjunto) UnSoloValor(n);
    }
}

// Whether [a, b) names the table nombre where a query reads its rows, at any depth.
bool LeeLaTabla(const Lista &l, size_t a, size_t b, const QString &nombre)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (LeeLaTabla(n.hijos, 0, n.hijos.size(), nombre)) return true;
            continue;
        }
        if (k > a && (EsPalabra(l[k - 1], "FROM") || EsPalabra(l[k - 1], "JOIN") || EsSimbolo(l[k - 1], ",")) && EsNombre(n)
            && !EsSimboloEn(l, k + 1, ".") && NombreDeNodo(n).compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The query h of the common table expression nombre: when a member reads nombre, the operator
// before the first that does is UNION ALL (252).
void UnionDeRecursiva(const Lista &h, const QString &nombre)
{
    size_t ini = 0;
    for (size_t k = 0; k <= h.size(); ++k) {
        const bool corte = k < h.size() && (EsPalabra(h[k], "UNION") || EsPalabra(h[k], "EXCEPT") || EsPalabra(h[k], "INTERSECT"));
        if (k < h.size() && !corte) continue;
        if (LeeLaTabla(h, ini, k, nombre)) {
            if (ini == 0) Rechaza(QStringLiteral("No anchor member was found in recursive query \"%1\".").arg(nombre), 246);
            if (!(EsPalabra(h[ini - 1], "ALL") && ini >= 2 && EsPalabra(h[ini - 2], "UNION")))
                Rechaza(QStringLiteral("Recursive common table expression '%1' does not contain a top-level UNION ALL operator.").arg(nombre),
                        252);
            return;
        }
        ini = k + 1 + (EsPalabraEn(h, k + 1, "ALL") ? 1 : 0);
    }
}

// The members of the query h joined by UNION, EXCEPT or INTERSECT: [start, end) of each.
std::vector<std::pair<size_t, size_t>> Miembros(const Lista &h)
{
    std::vector<std::pair<size_t, size_t>> r;
    size_t ini = 0;
    for (size_t k = 0; k <= h.size(); ++k) {
        if (k < h.size() && !(EsPalabra(h[k], "UNION") || EsPalabra(h[k], "EXCEPT") || EsPalabra(h[k], "INTERSECT"))) continue;
        r.emplace_back(ini, k);
        ini = k + 1 + (EsPalabraEn(h, k + 1, "ALL") ? 1 : 0);
    }
    return r;
}

// Where the member [a, b) reads the table nombre in its own FROM clause: the name's position, or b.
size_t LecturaPropia(const Lista &h, size_t a, size_t b, const QString &nombre)
{
    size_t r = b;
    for (size_t k = a + 1; k < b; ++k)
        if ((EsPalabra(h[k - 1], "FROM") || EsPalabra(h[k - 1], "JOIN") || EsSimbolo(h[k - 1], ",")) && EsNombre(h[k])
            && !EsSimboloEn(h, k + 1, ".") && NombreDeNodo(h[k]).compare(nombre, Qt::CaseInsensitive) == 0) {
            if (r != b) return b;   // read twice: left as it is
            r = k;
        }
    return r;
}

// The recursive common table expression at k of the WITH statement s (its query at q, its column
// list at k + 1 when lista) stops, as the server's does by default, past 100 levels of recursion
// (530): it becomes a hidden one that carries each row's level in one more column, and nombre
// the same rows without it. Left as it is when its members are not read here.
void LimitaRecursion(Lista &s, size_t k, size_t q, bool lista, const QString &nombre)
{
    Lista &h = s[q].hijos;
    const auto miembros = Miembros(h);
    size_t primero = miembros.size();
    for (size_t m = 0; m < miembros.size() && primero == miembros.size(); ++m)
        if (LeeLaTabla(h, miembros[m].first, miembros[m].second, nombre)) primero = m;
    if (primero == 0 || primero == miembros.size()) return;
    std::vector<ColumnaDeConsulta> columnas;
    if (!ColumnasDeConsulta(h, columnas)) return;
    QStringList nombres = lista ? ListaDeNombres(s[k + 1]) : QStringList();
    for (const ColumnaDeConsulta &c : columnas) {
        if (c.estrella) return;
        if (!lista) nombres << c.nombre;
    }
    std::vector<size_t> lecturas;
    for (size_t m = primero; m < miembros.size(); ++m) {
        lecturas.push_back(LecturaPropia(h, miembros[m].first, miembros[m].second, nombre));
        if (lecturas.back() == miembros[m].second || !EsPalabra(h[miembros[m].first], "SELECT")) return;
    }
    const QString oculta = TraductorSqlServer::CitaIdentificador(nombre + QStringLiteral("$recursiva"));
    for (size_t m = miembros.size(); m-- > 0;) {
        const Bloque b = LeeBloque(h, miembros[m].first, miembros[m].second);
        QString nivel = QStringLiteral("0");
        if (m >= primero) {
            // FROM nombre [AS] x: the hidden table, under the name the member reads it by.
            const size_t at = lecturas[m - primero];
            size_t alias = at + 1;
            if (EsPalabraEn(h, alias, "AS")) ++alias;
            const bool conAlias = alias < h.size() && alias < miembros[m].second && EsNombre(h[alias]) && !EsClave(h[alias])
                && !EsPalabra(h[alias], "WITH");
            const QString x = conAlias ? TraductorSqlServer::CitaIdentificador(NombreDeNodo(h[alias]))
                                       : TraductorSqlServer::CitaIdentificador(nombre);
            nivel = QStringLiteral("CASE WHEN %1.sqlsrv_nivel >= 100 THEN SQLSRV_FALLA(530, 'The statement terminated. The maximum "
                                   "recursion 100 has been exhausted before statement completion.') ELSE %1.sqlsrv_nivel + 1 END").arg(x);
            // The FROM clause first: it stands after the select list.
            if (!conAlias) {
                Lista como = LeeNodos(QStringLiteral("AS ") + x);
                h.insert(h.begin() + static_cast<long>(at) + 1, como.begin(), como.end());
            }
            h[at] = Nodo{Identificador, oculta, {}};
            Lista agregado = LeeNodos(QStringLiteral(", ") + nivel + QStringLiteral(" AS sqlsrv_nivel"));
            h.insert(h.begin() + static_cast<long>(FinClausula(b, b.lista)), agregado.begin(), agregado.end());
            continue;
        }
        Lista agregado = LeeNodos(QStringLiteral(", 0 AS sqlsrv_nivel"));
        h.insert(h.begin() + static_cast<long>(FinClausula(b, b.lista)), agregado.begin(), agregado.end());
    }
    QStringList citados;
    for (const QString &c : nombres) citados << TraductorSqlServer::CitaIdentificador(c);
    if (lista) {
        Lista &l = s[k + 1].hijos;
        Lista mas = LeeNodos(QStringLiteral(", sqlsrv_nivel"));
        l.insert(l.end(), mas.begin(), mas.end());
    }
    s[k] = Nodo{Identificador, oculta, {}};
    Lista visible = LeeNodos(QStringLiteral(", %1 (%2) AS (SELECT %2 FROM %3)")
                                 .arg(TraductorSqlServer::CitaIdentificador(nombre), citados.join(QStringLiteral(", ")), oculta));
    s.insert(s.begin() + static_cast<long>(q) + 1, visible.begin(), visible.end());
}

} // namespace

// Splits [a, b) at its commas.
std::vector<std::pair<size_t, size_t>> Partes(const Lista &l, size_t a, size_t b)
{
    std::vector<std::pair<size_t, size_t>> r;
    size_t ini = a;
    for (size_t k = a; k < b; ++k)
        if (EsSimbolo(l[k], ",")) { r.emplace_back(ini, k); ini = k + 1; }
    if (ini < b) r.emplace_back(ini, b);
    return r;
}

Elemento LeeElemento(const Lista &l, size_t a, size_t b)
{
    Elemento e{a, b, QString()};
    if (b - a >= 3 && EsSimbolo(l[a + 1], "=") && EsNombre(l[a])) {   // alias = expression
        e.alias = Clave(l, a, a + 1);
        e.desde = a + 2;
    } else if (b - a >= 3 && EsPalabra(l[b - 2], "AS")) {
        e.alias = Clave(l, b - 1, b);
        e.hasta = b - 2;
    } else if (b - a >= 2 && (EsNombre(l[b - 1]) || l[b - 1].tipo == Texto) && TerminaValor(l[b - 2])) {
        e.alias = Clave(l, b - 1, b);
        e.hasta = b - 1;
    }
    return e;
}


void RevisaConsultas(Lista &s, bool condicion)
{
    const bool vista = !s.empty() && EsPalabra(s[0], "CREATE") && s.size() > 1 && Es(s[1], "VIEW");
    tConExpresionesComunes = !s.empty() && EsPalabra(s[0], "WITH");
    if (tConExpresionesComunes) {
        // WITH name [(columns)] AS (query), ...: without a list the query names every column; with
        // one, as many as it has (8158, 8159). Each name once (239); a query that reads its own
        // name joins its first such member to those before with UNION ALL (252).
        QStringList nombres;
        for (size_t k = 1; k + 3 < s.size(); ++k) {
            if (!EsNombre(s[k]) || (k > 1 && !EsSimbolo(s[k - 1], ","))) break;
            const QString nombre = NombreDeNodo(s[k]);
            if (nombres.contains(nombre, Qt::CaseInsensitive))
                Rechaza(QStringLiteral("Duplicate common table expression name '%1' was specified.").arg(nombre), 239);
            nombres << nombre;
            size_t a = k + 1;
            const bool lista = s[a].tipo == Grupo;
            if (lista) ++a;
            if (!EsPalabraEn(s, a, "AS") || a + 1 >= s.size() || !EsConsulta(s[a + 1])) break;
            if (!lista)
                ExigeNombres(s[a + 1].hijos,
                             [&](int c) { Rechaza(QStringLiteral("No column name was specified for column %1 of '%2'.").arg(c).arg(nombre), 8155); },
                             [&](const QString &n) { Rechaza(QStringLiteral("The column '%1' was specified multiple times for '%2'.").arg(n, nombre), 8156); });
            std::vector<ColumnaDeConsulta> columnas;
            const int declaradas = lista ? static_cast<int>(ListaDeNombres(s[k + 1]).size()) : 0;
            if (declaradas > 0 && ColumnasDeConsulta(s[a + 1].hijos, columnas)
                && std::none_of(columnas.begin(), columnas.end(), [](const ColumnaDeConsulta &c) { return c.estrella; })) {
                if (static_cast<int>(columnas.size()) > declaradas)
                    Rechaza(QStringLiteral("'%1' has more columns than were specified in the column list.").arg(nombre), 8158);
                if (static_cast<int>(columnas.size()) < declaradas)
                    Rechaza(QStringLiteral("'%1' has fewer columns than were specified in the column list.").arg(nombre), 8159);
            }
            UnionDeRecursiva(s[a + 1].hijos, nombre);
            const size_t antes = s.size();
            LimitaRecursion(s, k, a + 1, lista, nombre);
            k = a + 2 + (s.size() - antes);
            if (!EsSimboloEn(s, k, ",")) break;
        }
    }
    // A column given two values: INSERT INTO t (a, a) ..., UPDATE t SET a = 1, a = 2 (264).
    auto repetida = [](const QString &c) {
        Rechaza(QStringLiteral("The column name '%1' is specified more than once in the SET clause or column list of an INSERT. "
                               "A column cannot be assigned more than one value in the same clause. Modify the clause to make "
                               "sure that a column is updated only once. If this statement updates or inserts columns into a "
                               "view, column aliasing can conceal the duplication in your code.").arg(c),
                264);
    };
    if (s.size() > 3 && EsPalabra(s[0], "INSERT")) {
        size_t k = EsPalabra(s[1], "INTO") ? 2 : 1;
        while (k + 2 < s.size() && EsSimbolo(s[k + 1], ".")) k += 2;
        if (k + 1 < s.size() && s[k + 1].tipo == Grupo) {
            const QStringList nombres = ListaDeNombres(s[k + 1]);
            for (int c = 0; c < nombres.size(); ++c)
                for (int d = 0; d < c; ++d)
                    if (nombres[c].size() == nombres[d].size() && nombres[c].compare(nombres[d], Qt::CaseInsensitive) == 0)
                        repetida(nombres[c]);
        }
    }
    if (s.size() > 3 && EsPalabra(s[0], "UPDATE")) {
        // UPDATE t SET a = SUM(b): an aggregate in the SET list outside a subquery (157)
        size_t set = 1;
        while (set < s.size() && !EsPalabra(s[set], "SET")) ++set;
        size_t fin = set;
        while (fin < s.size() && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM")) ++fin;
        if (set < fin && TieneAgregado(s, set + 1, fin))
            Rechaza(QStringLiteral("An aggregate may not appear in the set list of an UPDATE statement."), 157);
        QStringList asignadas;
        for (const auto &[a, b] : Partes(s, set + 1, fin)) {
            size_t igual = a;
            while (igual < b && !EsSimbolo(s[igual], "=")) ++igual;
            if (igual == a || igual >= b) continue;
            const QString c = NombreDeNodo(s[igual - 1]);
            for (const QString &otra : asignadas)
                if (otra.size() == c.size() && otra.compare(c, Qt::CaseInsensitive) == 0) repetida(c);
            asignadas << c;
        }
    }
    if (vista && s.size() > 3 && EsNombre(s[2])) {
        // CREATE VIEW name AS SELECT ...: without a column list the query names every column.
        size_t as = 3;
        while (as < s.size() && !EsPalabra(s[as], "AS")) ++as;
        if (as == 3 && as + 1 < s.size() && EsPalabra(s[as + 1], "SELECT")) {
            const QString nombre = NombreDeNodo(s[2]);
            ExigeNombres(Lista(s.begin() + static_cast<long>(as) + 1, s.end()),
                         [](int c) {
                             Rechaza(QStringLiteral("Create View or Function failed because no column name was specified for column %1.").arg(c), 4511);
                         },
                         [&](const QString &n) {
                             Rechaza(QStringLiteral("Column names in each view or function must be unique. Column name '%1' in view or "
                                                    "function '%2' is specified more than once.").arg(n, nombre), 4506);
                         });
        }
    }
    if (condicion) RevisaCondicion(s, 0, s.size());
    // The WHERE of an UPDATE or DELETE (WHERE CURRENT OF names a cursor).
    size_t dml = 0;
    if (tConExpresionesComunes)
        while (dml < s.size() && !EsPalabra(s[dml], "UPDATE") && !EsPalabra(s[dml], "DELETE")) ++dml;
    if (dml < s.size() && (EsPalabra(s[dml], "UPDATE") || EsPalabra(s[dml], "DELETE")))
        for (size_t k = dml + 1; k < s.size(); ++k) {
            if (!EsPalabra(s[k], "WHERE")) continue;
            if (EsEn(s, k + 1, "CURRENT") && EsEn(s, k + 2, "OF")) break;
            size_t f = k + 1;
            while (f < s.size() && !EsSimbolo(s[f], ";") && !Es(s[f], "OPTION")) ++f;
            RevisaCondicion(s, k + 1, f);
            break;
        }
    CondicionesDeCasos(s);
    RevisaLista(s, vista, condicion);
}

} // namespace tsql
} // namespace ADODB
