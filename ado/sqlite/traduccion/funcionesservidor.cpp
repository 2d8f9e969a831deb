// Calls of the server's built-ins written for the native functions that carry them out:
// IIF, CHOOSE, XACT_STATE, POWER, ROUND, CONCAT, DATALENGTH.
#include "ado/sqlite/traduccion/nodostsql.h"

#include <algorithm>

namespace ADODB {
namespace tsql {

namespace {

Nodo Clave(const QString &palabra)
{
    Nodo n{Palabra, QString(), {}};
    Renombra(n, palabra);
    return n;
}

Nodo Coma() { return Nodo{Simbolo, QStringLiteral(","), {}}; }

void Agrega(Lista &destino, Lista &&origen)
{
    for (Nodo &n : origen) destino.push_back(std::move(n));
}

// The scale of POWER's first argument when the text says it: a decimal literal's digits after
// the point, -1 for a float (a literal with an exponent, a CAST or CONVERT to float or real),
// -2 when not known (an int is known when the value is read).
int EscalaDe(const Lista &x)
{
    size_t k = x.size() == 2 && EsSimbolo(x[0], "-") ? 1 : 0;
    if (x.size() == k + 1 && x[k].tipo == Numero) {
        const QString &t = x[k].texto;
        if (t.contains(QLatin1Char('e')) || t.contains(QLatin1Char('E'))) return -1;
        const int punto = t.indexOf(QLatin1Char('.'));
        return punto < 0 ? 0 : static_cast<int>(t.size() - punto - 1);
    }
    if (x.size() == 2 && x[0].tipo == Palabra && x[1].tipo == Grupo && !x[1].hijos.empty()) {
        const Lista &a = x[1].hijos;
        QString tipo;
        if (EsPalabra(x[0], "CAST") && a.size() >= 2 && EsPalabra(a[a.size() - 2], "AS")) tipo = a.back().texto;
        else if (EsPalabra(x[0], "CONVERT")) tipo = a[0].texto;
        tipo = tipo.toUpper();
        if (tipo == QLatin1String("FLOAT") || tipo == QLatin1String("REAL")) return -1;
        // CAST(... AS DECIMAL(p, s)): its scale
        if (EsPalabra(x[0], "CAST") && a.size() >= 3 && EsPalabra(a[a.size() - 3], "AS")) {
            const QString t = a[a.size() - 2].texto.toUpper();
            const Lista &ps = a.back().hijos;
            if ((t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC")) && a.back().tipo == Grupo)
                return ps.size() == 3 && ps[2].tipo == Numero ? ps[2].texto.toInt() : (ps.size() == 1 ? 0 : -2);
        }
    }
    return -2;
}

} // namespace

// Rewrites the call at k of one of these built-ins. True when the call became a parenthesised
// CASE at k, which the caller still has to translate.
bool TraduceFuncionServidor(Lista &l, size_t k)
{
    Nodo &n = l[k];
    if (n.mayus.isEmpty() || k + 1 >= l.size() || l[k + 1].tipo != Grupo) return false;
    const QString &w = n.mayus;
    if (Iguales(w, "IIF") || Iguales(w, "CHOOSE")) {
        // IIF(c, a, b) → (CASE WHEN c THEN a ELSE b END); CHOOSE(i, a, ...) → (CASE CONVERT(int, i)
        // WHEN 1 THEN a ... END): the result takes the type of highest precedence, as CASE does.
        std::vector<Lista> a = Argumentos(l[k + 1].hijos);
        const bool iif = Iguales(w, "IIF");
        bool algunValor = false;   // a result other than the NULL constant
        for (size_t m = 0; m < a.size(); ++m) {
            if (a[m].empty()) throw ErrorTraduccion(QStringLiteral(","), 102);
            if (m > 0 && !(a[m].size() == 1 && EsPalabra(a[m][0], "NULL"))) algunValor = true;
        }
        if (!algunValor && a.size() > 1)
            throw ErrorTraduccion(QStringLiteral("At least one of the result expressions in a CASE must be an "
                                                 "expression other than the NULL constant."), 8133);
        if (iif ? a.size() != 3 : a.size() < 2)
            throw ErrorTraduccion(iif ? QStringLiteral("The iif function requires 3 arguments.")
                                      : QStringLiteral("The choose function requires 2 or more arguments."),
                                  iif ? 174 : 189);
        Lista caso;
        caso.push_back(Clave(QStringLiteral("CASE")));
        if (iif) {
            caso.push_back(Clave(QStringLiteral("WHEN")));
            Agrega(caso, std::move(a[0]));
            caso.push_back(Clave(QStringLiteral("THEN")));
            Agrega(caso, std::move(a[1]));
            caso.push_back(Clave(QStringLiteral("ELSE")));
            Agrega(caso, std::move(a[2]));
        } else {
            Lista indice{TextoLiteral(QStringLiteral("INT")), Coma()};
            Agrega(indice, std::move(a[0]));
            caso.push_back(Clave(QStringLiteral("SQLSRV_CONVERT")));
            caso.push_back(Nodo{Grupo, QString(), std::move(indice)});
            for (size_t m = 1; m < a.size(); ++m) {
                caso.push_back(Clave(QStringLiteral("WHEN")));
                caso.push_back(Nodo{Numero, QString::number(m), {}});
                caso.push_back(Clave(QStringLiteral("THEN")));
                Agrega(caso, std::move(a[m]));
            }
        }
        caso.push_back(Clave(QStringLiteral("END")));
        l.erase(l.begin() + static_cast<long>(k));
        l[k] = Nodo{Grupo, QString(), std::move(caso)};
        return true;
    }
    Lista &args = l[k + 1].hijos;
    if (Iguales(w, "XACT_STATE")) {
        // 1 inside a transaction, 0 outside (a transaction is never left uncommittable here).
        if (!args.empty()) throw ErrorTraduccion(QStringLiteral("The xact_state function requires 0 argument(s)."), 174);
        Renombra(n, QStringLiteral("SQLSRV_XACT_STATE"));
    } else if (Iguales(w, "POWER")) {
        std::vector<Lista> a = Argumentos(args);
        if (a.size() != 2) throw ErrorTraduccion(QStringLiteral("The power function requires 2 argument(s)."), 174);
        const int escala = EscalaDe(a[0]);
        args.push_back(Coma());
        if (escala < 0) args.push_back(Nodo{Simbolo, QStringLiteral("-"), {}});
        args.push_back(Nodo{Numero, QString::number(escala < 0 ? -escala : escala), {}});
        Renombra(n, QStringLiteral("SQLSRV_POWER"));
    } else if (Iguales(w, "ROUND")) {
        // ROUND(decimal literal, n[, f]) → SQLSRV_ROUND(literal, n, f, precision, scale): the result
        // keeps the literal's precision, and overflows past it (8115) as on the server.
        std::vector<Lista> a = Argumentos(args);
        const size_t k0 = !a.empty() && a[0].size() == 2 && EsSimbolo(a[0][0], "-") ? 1 : 0;
        if ((a.size() == 2 || a.size() == 3) && a[0].size() == k0 + 1 && a[0][k0].tipo == Numero) {
            const QString &t = a[0][k0].texto;
            const int punto = t.indexOf(QLatin1Char('.'));
            if (punto >= 0 && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                QString cifras = t.left(punto) + t.mid(punto + 1);
                const int escala = static_cast<int>(t.size() - punto - 1);
                while (cifras.size() > escala && cifras.startsWith(QLatin1Char('0'))) cifras.remove(0, 1);
                const int precision = std::max(1, static_cast<int>(cifras.size()));
                if (a.size() == 2) {
                    args.push_back(Coma());
                    args.push_back(Nodo{Numero, QStringLiteral("0"), {}});
                }
                for (int x : {precision, escala}) {
                    args.push_back(Coma());
                    args.push_back(Nodo{Numero, QString::number(x), {}});
                }
                Renombra(n, QStringLiteral("SQLSRV_ROUND"));
            }
        }
    } else if (Iguales(w, "CONCAT")) {
        const size_t cuantos = Argumentos(args).size();
        if (cuantos < 2 || cuantos > 254)
            throw ErrorTraduccion(QStringLiteral("The concat function requires 2 to 254 arguments."), 189);
    } else if (Iguales(w, "DATALENGTH")) {
        // Only a column: its declared type says how many bytes its value takes.
        size_t j = 0;
        while (j + 2 < args.size() && EsSimbolo(args[j + 1], ".")) j += 2;
        const Nodo &c = args.empty() ? n : args[j];
        if (j + 1 != args.size() || !(c.tipo == Identificador || (c.tipo == Palabra && !EsClave(c))))
            throw ErrorTraduccion(QStringLiteral("DATALENGTH de una expresión (solo de una columna)"));
        QString nombre = c.texto;
        if (c.tipo == Identificador && nombre.startsWith(QLatin1Char('"')))
            nombre = nombre.mid(1, nombre.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        args.insert(args.begin(), Coma());
        args.insert(args.begin(), TextoLiteral(nombre));
        Renombra(n, QStringLiteral("SQLSRV_DATALENGTH"));
    }
    return false;
}

} // namespace tsql
} // namespace ADODB
