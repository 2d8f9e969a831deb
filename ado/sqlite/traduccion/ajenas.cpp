// Valid Transact-SQL the engine does not carry out is refused naming the construct, before any
// other reading of the statement could answer it with another error (a syntax error, an unknown
// object, a column called WITHIN). What the server keeps out of a clause is refused with its
// number: an aggregate in WHERE (147), in ON (1015) or in an UPDATE's SET (157), a window
// function outside SELECT and ORDER BY (4108) or inside another or an aggregate (4109), an
// aggregate of an aggregate or of a subquery (130), the old outer join operators *= and =*
// (4147), and what the server refuses of an OVER clause, of GROUPING and of NULLIF.
#include "ado/sqlite/traduccion/nodostsql.h"

namespace ADODB {
namespace tsql {

namespace {

[[noreturn]] void Ajena(const QString &construccion) { throw ErrorTraduccion(construccion); }

// A word compared without case, known to the translator or not.
bool Es(const Nodo &n, const char *w)
{
    const QLatin1String p(w);
    return n.tipo == Palabra && n.texto.size() == p.size() && n.texto.compare(p, Qt::CaseInsensitive) == 0;
}
bool EsEn(const Lista &l, size_t k, const char *w) { return k < l.size() && Es(l[k], w); }
bool GrupoEn(const Lista &l, size_t k) { return k < l.size() && l[k].tipo == Grupo; }

bool EsConsulta(const Nodo &g) { return g.tipo == Grupo && !g.hijos.empty() && EsPalabra(g.hijos[0], "SELECT"); }

bool EsAgregado(const Nodo &n)
{
    if (n.tipo != Palabra || n.texto.size() < 3 || n.texto.size() > 12) return false;
    static const char *const nombres[] = {"COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDEV", "STDEVP",
                                          "VAR", "VARP", "STRING_AGG", "CHECKSUM_AGG"};
    for (const char *w : nombres)
        if (Es(n, w)) return true;
    return false;
}

// The clause of a query a node stands in.
enum class Clausula { Otra, Lista, From, On, Where, Agrupa, Having, Orden, Set, Valores };

// Functions of the server that give rows, read after FROM or JOIN.
bool FuncionDeFilas(const Nodo &n)
{
    static const char *const nombres[] = {"OPENROWSET", "OPENQUERY", "OPENDATASOURCE", "OPENXML", "OPENJSON", "STRING_SPLIT",
                                          "CONTAINSTABLE", "FREETEXTTABLE", "GENERATE_SERIES"};
    for (const char *w : nombres)
        if (Es(n, w)) return true;
    return false;
}

// Whether [the arguments of] an aggregate hold another aggregate (not windowed) or a subquery.
bool AgregadoOSubconsulta(const Lista &l)
{
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (EsConsulta(n) || AgregadoOSubconsulta(n.hijos)) return true;
            continue;
        }
        if (EsAgregado(n) && GrupoEn(l, k + 1) && !EsEn(l, k + 2, "OVER")) return true;
    }
    return false;
}

// The word at k, of the class kAjena, when it makes a construct the engine does not carry out.
void PalabraAjena(const Lista &l, size_t k)
{
    const Nodo &n = l[k];
    const Nodo *antes = k > 0 ? &l[k - 1] : nullptr;
    const QString w = n.texto.toUpper();
    if (Es(n, "APPLY")) {
        if (antes && (EsPalabra(*antes, "CROSS") || EsPalabra(*antes, "OUTER"))) Ajena(antes->texto.toUpper() + QStringLiteral(" APPLY"));
    } else if (Es(n, "ANY") || Es(n, "SOME") || Es(n, "ALL")) {
        if (antes && EsComparacion(*antes) && GrupoEn(l, k + 1)) Ajena(antes->texto + QLatin1Char(' ') + w + QStringLiteral(" (subconsulta)"));
        if (antes && EsPalabra(*antes, "BY") && k >= 2 && EsPalabra(l[k - 2], "GROUP")) Ajena(QStringLiteral("GROUP BY ALL"));
    } else if (Es(n, "OUTPUT")) {
        if (EsEn(l, k + 1, "INSERTED") || EsEn(l, k + 1, "DELETED")) Ajena(QStringLiteral("OUTPUT"));
    } else if (Es(n, "PIVOT") || Es(n, "UNPIVOT") || Es(n, "CONTAINS") || Es(n, "FREETEXT")) {
        if (GrupoEn(l, k + 1)) Ajena(w);
    } else if (Es(n, "ROLLUP") || Es(n, "CUBE")) {
        if (antes && EsPalabra(*antes, "WITH")) Ajena(QStringLiteral("WITH ") + w);
        if (GrupoEn(l, k + 1)) Ajena(QStringLiteral("GROUP BY ") + w);
    } else if (Es(n, "SETS")) {
        if (antes && Es(*antes, "GROUPING")) Ajena(QStringLiteral("GROUPING SETS"));
    } else if (Es(n, "WITHIN")) {
        if (EsEn(l, k + 1, "GROUP")) {
            const QString funcion = k >= 2 && l[k - 1].tipo == Grupo && l[k - 2].tipo == Palabra ? l[k - 2].texto.toUpper() : QString();
            Ajena(funcion.isEmpty() ? QStringLiteral("WITHIN GROUP") : funcion + QStringLiteral(" ... WITHIN GROUP"));
        }
    } else if (Es(n, "TABLESAMPLE")) {
        Ajena(w);
    } else if (Es(n, "XML") || Es(n, "JSON") || Es(n, "BROWSE")) {
        if (antes && Es(*antes, "FOR")) Ajena(QStringLiteral("FOR ") + w);
    } else if (Es(n, "OPTION")) {
        if (GrupoEn(l, k + 1) && !(antes && EsSimbolo(*antes, "."))) {
            const Lista &h = l[k + 1].hijos;
            Ajena(QStringLiteral("OPTION (") + (!h.empty() && h[0].tipo == Palabra ? h[0].texto.toUpper() : QString()) + QLatin1Char(')'));
        }
    } else if (Es(n, "NEXT")) {
        if (EsEn(l, k + 1, "VALUE") && EsEn(l, k + 2, "FOR")) Ajena(QStringLiteral("NEXT VALUE FOR"));
    }
}

struct Revision {
    // A level of the statement: its nodes, the clause a group that is no subquery inherits, and
    // whether the level is a subquery of a select list or a HAVING (an aggregate of an outer
    // column may stand in its WHERE).
    void Nivel(const Lista &l, Clausula heredada, bool deListaOHaving, int profundidad)
    {
        if (profundidad > kProfundidadMaxima) throw ErrorTraduccion(QStringLiteral("anidamiento de paréntesis excesivo"));
        Clausula c = heredada;
        const Lista *exterior = m_consulta;
        if (heredada == Clausula::Otra) m_consulta = &l;
        struct Restaura {
            const Lista *&destino, *valor;
            ~Restaura() { destino = valor; }
        } restaura{m_consulta, exterior};
        for (size_t k = 0; k < l.size(); ++k) {
            const Nodo &n = l[k];
            switch (n.tipo) {
            case Grupo:
                if (EsConsulta(n) || EsPalabraEn(n.hijos, 0, "WITH"))
                    Nivel(n.hijos, Clausula::Otra, c == Clausula::Lista || c == Clausula::Having, profundidad + 1);
                else
                    Nivel(n.hijos, c, deListaOHaving, profundidad + 1);
                continue;
            case Simbolo:
                RevisaSimbolo(l, k);
                continue;
            case Palabra:
                break;
            default:
                continue;
            }
            if (!n.texto.isEmpty() && n.texto[0] == QLatin1Char('#')) Ajena(QStringLiteral("tabla temporal ") + n.texto);
            if (n.banderas & kAjena) PalabraAjena(l, k);
            if (k > 0 && l[k - 1].tipo == Grupo && Es(n, "OVER")) {
                Ventana(c);
                if (k >= 2 && GrupoEn(l, k + 1)) Marco(l[k - 2], l[k - 1].hijos, l[k + 1].hijos);
                continue;
            }
            if (n.banderas & kClave) {
                if (EsPalabra(n, "SELECT")) c = Clausula::Lista;
                else if (EsPalabra(n, "FROM") || EsPalabra(n, "JOIN")) c = Clausula::From;
                else if (EsPalabra(n, "ON") && (c == Clausula::From || c == Clausula::On)) c = Clausula::On;
                else if (EsPalabra(n, "WHERE")) c = Clausula::Where;
                else if (EsPalabra(n, "GROUP") && EsPalabraEn(l, k + 1, "BY")) c = Clausula::Agrupa;
                else if (EsPalabra(n, "HAVING")) c = Clausula::Having;
                else if (EsPalabra(n, "ORDER") && EsPalabraEn(l, k + 1, "BY")) c = Clausula::Orden;
                else if (EsPalabra(n, "SET")) c = Clausula::Set;
                else if (EsPalabra(n, "VALUES")) c = Clausula::Valores;
                else if (EsPalabra(n, "UNION") || EsPalabra(n, "EXCEPT") || EsPalabra(n, "INTERSECT")) c = Clausula::Otra;
                continue;
            }
            if (!GrupoEn(l, k + 1)) continue;
            // A call: an aggregate, or a function that gives rows.
            if (c == Clausula::From && k > 0 && (EsPalabra(l[k - 1], "FROM") || EsPalabra(l[k - 1], "JOIN") || EsSimbolo(l[k - 1], ","))
                && FuncionDeFilas(n))
                Ajena(n.texto.toUpper());
            CuentaArgumentos(n, l[k + 1].hijos);
            Argumentos(n, l[k + 1].hijos);
            if ((EsAgregado(n) || EsEn(l, k + 2, "OVER")) && TieneVentana(l[k + 1].hijos))
                throw ErrorTraduccion(QStringLiteral("Windowed functions cannot be used in the context of another windowed function or aggregate."),
                                      4109);
            if ((Es(n, "GROUPING") || Es(n, "GROUPING_ID")) && !AgrupaLaConsulta())
                throw ErrorTraduccion(QStringLiteral("A GROUPING or GROUPING_ID function can only be specified when there is a GROUP BY clause."),
                                      8160);
            if (!EsAgregado(n) || EsEn(l, k + 2, "OVER")) continue;
            if (AgregadoOSubconsulta(l[k + 1].hijos))
                throw ErrorTraduccion(QStringLiteral("Cannot perform an aggregate function on an expression containing an aggregate or a subquery."), 130);
            if (c == Clausula::Where && !deListaOHaving)
                throw ErrorTraduccion(QStringLiteral("An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a "
                                                     "HAVING clause or a select list, and the column being aggregated is an outer reference."),
                                      147);
            if (c == Clausula::On)
                throw ErrorTraduccion(QStringLiteral("An aggregate cannot appear in an ON clause unless it is in a subquery contained in a "
                                                     "HAVING clause or select list, and the column being aggregated is an outer reference."),
                                      1015);
            if (c == Clausula::Set)
                throw ErrorTraduccion(QStringLiteral("An aggregate may not appear in the set list of an UPDATE statement."), 157);
        }
    }

    // The built-ins SQLite would also take with another number of arguments, and answer.
    static void CuentaArgumentos(const Nodo &funcion, const Lista &args)
    {
        static const struct {
            const char *nombre;
            int minimo, maximo;
        } funciones[] = {{"SUBSTRING", 3, 3}, {"ROUND", 2, 3}, {"MAX", 1, 1}, {"MIN", 1, 1}, {"CHAR", 1, 1}};
        for (const auto &f : funciones) {
            if (!Es(funcion, f.nombre)) continue;
            const int n = args.empty() ? 0 : static_cast<int>(Partes(args, 0, args.size()).size());
            if (n >= f.minimo && n <= f.maximo) return;
            const QString nombre = QString::fromLatin1(f.nombre).toLower();
            if (f.minimo == f.maximo)
                throw ErrorTraduccion(QStringLiteral("The %1 function requires %2 argument(s).").arg(nombre).arg(f.minimo), 174);
            throw ErrorTraduccion(QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(nombre).arg(f.minimo).arg(f.maximo), 189);
        }
    }

    // The query level being read: its nodes.
    const Lista *m_consulta = nullptr;

    // Whether the query level being read has a GROUP BY.
    bool AgrupaLaConsulta() const
    {
        if (!m_consulta) return false;
        for (size_t k = 0; k + 1 < m_consulta->size(); ++k)
            if (EsPalabra((*m_consulta)[k], "GROUP") && EsPalabra((*m_consulta)[k + 1], "BY")) return true;
        return false;
    }

    // Whether [the arguments of] a call hold a windowed function, outside subqueries.
    static bool TieneVentana(const Lista &l)
    {
        for (size_t k = 0; k < l.size(); ++k) {
            if (l[k].tipo == Grupo) {
                if (!EsConsulta(l[k]) && TieneVentana(l[k].hijos)) return true;
                continue;
            }
            if (k > 0 && l[k - 1].tipo == Grupo && Es(l[k], "OVER")) return true;
        }
        return false;
    }

    // What the server refuses in the arguments of a call: NULLIF of the NULL constant (4151).
    static void Argumentos(const Nodo &funcion, const Lista &args)
    {
        if (Es(funcion, "NULLIF") && !args.empty() && EsPalabra(args[0], "NULL") && EsSimboloEn(args, 1, ","))
            throw ErrorTraduccion(QStringLiteral("The type of the first argument to NULLIF cannot be the NULL constant because the type of "
                                                 "the first argument has to be known."),
                                  4151);
    }

    // The OVER clause over of the function f(args): DISTINCT is no argument of a windowed
    // aggregate (10759); a frame (ROWS, RANGE) needs an ORDER BY (10756), is not taken by the
    // ranking and offset functions (10752), and RANGE takes only UNBOUNDED and CURRENT ROW (4194).
    static void Marco(const Nodo &f, const Lista &args, const Lista &over)
    {
        if (!args.empty() && EsPalabra(args[0], "DISTINCT"))
            throw ErrorTraduccion(QStringLiteral("Use of DISTINCT is not allowed with the OVER clause."), 10759);
        size_t marco = 0;
        bool orden = false;
        for (; marco < over.size(); ++marco) {
            if (EsPalabra(over[marco], "ORDER") && EsPalabraEn(over, marco + 1, "BY")) orden = true;
            if (Es(over[marco], "ROWS") || Es(over[marco], "RANGE")) break;
        }
        if (marco >= over.size()) return;
        static const char *const sinMarco[] = {"ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "LAG", "LEAD", "PERCENT_RANK", "CUME_DIST"};
        for (const char *w : sinMarco)
            if (Es(f, w))
                throw ErrorTraduccion(QStringLiteral("The function '%1' may not have a window frame.").arg(f.texto), 10752);
        if (!orden) throw ErrorTraduccion(QStringLiteral("Window frame with ROWS or RANGE must have an ORDER BY clause."), 10756);
        if (Es(over[marco], "RANGE"))
            for (size_t k = marco + 1; k + 1 < over.size(); ++k)
                if (over[k].tipo == Numero && (Es(over[k + 1], "PRECEDING") || Es(over[k + 1], "FOLLOWING")))
                    throw ErrorTraduccion(QStringLiteral("RANGE is only supported with UNBOUNDED and CURRENT ROW window frame delimiters."), 4194);
    }

    static void Ventana(Clausula c)
    {
        if (c == Clausula::Where || c == Clausula::On || c == Clausula::Agrupa || c == Clausula::Having || c == Clausula::Set
            || c == Clausula::Valores)
            throw ErrorTraduccion(QStringLiteral("Windowed functions can only appear in the SELECT or ORDER BY clauses."), 4108);
    }

    static void RevisaSimbolo(const Lista &l, size_t k)
    {
        const QString &t = l[k].texto;
        if (t.size() != 1) return;
        const char16_t c = t[0].unicode();
        if ((c == u'*' && EsSimboloEn(l, k + 1, "=")) || (c == u'=' && EsSimboloEn(l, k + 1, "*")))
            throw ErrorTraduccion(QStringLiteral("The query uses non-ANSI outer join operators (\"*=\" or \"=*\"). To run this query without "
                                                 "modification, please set the compatibility level for current database to 80, using the "
                                                 "SET COMPATIBILITY_LEVEL option of ALTER DATABASE. It is strongly recommended to rewrite "
                                                 "the query using ANSI outer join operators (LEFT OUTER JOIN, RIGHT OUTER JOIN). In the "
                                                 "future versions of SQL Server, non-ANSI join operators will not be supported even in "
                                                 "backward-compatibility modes."),
                                  4147);
        if (c == u'$') {
            if (k + 1 < l.size() && l[k + 1].tipo == Numero) Ajena(QStringLiteral("constante money escrita con $"));
            Ajena(QStringLiteral("$") + (k + 1 < l.size() ? l[k + 1].texto.toUpper() : QString()));
        }
        if (c == u'`') throw ErrorTraduccion(QStringLiteral("`"), 102);
    }
};

} // namespace

void RevisaAjenas(const Lista &s)
{
    Revision r;
    r.Nivel(s, Clausula::Otra, false, 0);
}

// UPDATE t SET a += e: a = a + (e), for each compound operator of the server.
void AsignacionesCompuestas(Lista &s)
{
    size_t k = 0;
    while (k < s.size() && !EsPalabra(s[k], "SET")) ++k;
    for (k += 2; k + 1 < s.size(); ++k) {
        if (EsPalabra(s[k], "WHERE") || EsPalabra(s[k], "FROM")) return;
        const Nodo &op = s[k];
        if (op.tipo != Simbolo || op.texto.size() != 1 || !EsSimbolo(s[k + 1], "=")) continue;
        const char16_t c = op.texto[0].unicode();
        if (c != u'+' && c != u'-' && c != u'*' && c != u'/' && c != u'%' && c != u'&' && c != u'|' && c != u'^') continue;
        const Nodo &columna = s[k - 1];   // a name, perhaps after its table's
        if (columna.tipo != Palabra && columna.tipo != Identificador) continue;
        size_t ini = k - 1;
        if (ini >= 2 && EsSimbolo(s[ini - 1], ".")) ini -= 2;
        size_t fin = k + 2;
        while (fin < s.size() && !EsSimbolo(s[fin], ",") && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM")
               && !EsSimbolo(s[fin], ";"))
            ++fin;
        if (fin == k + 2) continue;
        Nodo valor{Grupo, QString(), {}};
        for (size_t m = k + 2; m < fin; ++m) valor.hijos.push_back(std::move(s[m]));
        Lista nuevo(s.begin() + static_cast<long>(ini), s.begin() + static_cast<long>(k));   // the column again
        nuevo.push_back(op);
        nuevo.push_back(std::move(valor));
        s.erase(s.begin() + static_cast<long>(k), s.begin() + static_cast<long>(fin));   // op, =, the value
        s.insert(s.begin() + static_cast<long>(k), Nodo{Simbolo, QStringLiteral("="), {}});
        s.insert(s.begin() + static_cast<long>(k) + 1, std::make_move_iterator(nuevo.begin()), std::make_move_iterator(nuevo.end()));
        k += nuevo.size();
    }
}

} // namespace tsql
} // namespace ADODB
