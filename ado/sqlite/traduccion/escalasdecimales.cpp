// Decimal quotients, sums and averages kept to the scale the server gives them, where the engine
// would divide as integers or keep every place a double holds.
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <algorithm>

namespace ADODB {
namespace tsql {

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

namespace {

// A number the server writes with places of its own when it becomes text: a decimal, money or float.
bool ConPlazas(const Clase &c)
{
    if (c.familia != Clase::Numero || c.tipo.isEmpty()) return false;
    return EsDecimal(c) || c.rango == RangoDe(QStringLiteral("money")) || c.rango == RangoDe(QStringLiteral("smallmoney"))
        || c.rango >= RangoDe(QStringLiteral("real"));
}

// Whether [a, b) reads, at any depth, a column whose name is declared with several types, one of
// them a number with places.
bool LeePlazasInciertas(const Lista &l, size_t a, size_t b)
{
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            if (LeePlazasInciertas(n.hijos, 0, n.hijos.size())) return true;
            continue;
        }
        if (!EsNombre(n) || (k + 1 < b && (EsSimbolo(l[k + 1], ".") || l[k + 1].tipo == Grupo))) continue;
        const TipoDeNombre t = gTipos->TipoDe(NombreDe(n));
        if (t.conPlazas && t.declarado.isEmpty()) return true;
    }
    return false;
}

// An expression [a, b) of a type not known here that reads such a column: whether its value has
// places is not known ("?" for SQLSRV_CONVERT, which refuses a number then).
bool PlazasInciertas(const Lista &l, size_t a, size_t b)
{
    return gTipos && b > a && ClaseDe(l, a, b).familia == Clase::Desconocida && LeePlazasInciertas(l, a, b);
}

// The arguments of a text function that it reads as text, by position (-1: all of them).
int ArgumentosDeTexto(const QString &f, int posiciones[3])
{
    struct Funcion { const char *nombre; int a, b, c; };
    static const Funcion funciones[] = {
        {"LEN", 0, -2, -2}, {"SQLSRV_LEFT", 0, -2, -2}, {"SQLSRV_RIGHT", 0, -2, -2}, {"SUBSTRING", 0, -2, -2},
        {"REPLACE", 0, 1, 2}, {"UPPER", 0, -2, -2}, {"LOWER", 0, -2, -2}, {"LTRIM", 0, -2, -2}, {"RTRIM", 0, -2, -2},
        {"TRIM", 0, -2, -2}, {"REVERSE", 0, -2, -2}, {"CHARINDEX", 0, 1, -2}, {"PATINDEX", 1, -2, -2},
        {"REPLICATE", 0, -2, -2}, {"STUFF", 0, 3, -2}, {"QUOTENAME", 0, -2, -2}, {"CONCAT", -1, -2, -2}};
    for (const Funcion &x : funciones)
        if (f.compare(QLatin1String(x.nombre), Qt::CaseInsensitive) == 0) {
            posiciones[0] = x.a;
            posiciones[1] = x.b;
            posiciones[2] = x.c;
            return 1;
        }
    return 0;
}

} // namespace

// A decimal, money or float that becomes text keeps the places of its type, which the engine's
// value does not carry: CAST or CONVERT to a text type gets the value's type as a fourth argument
// (SQLSRV_CONVERT('varchar(10)', x, style, 'numeric(3,2)'), style 0 when none), and an argument a text function reads
// as text is converted so first (LEN(1.50) is 4).
void EscalaEnTextos(Lista &l)
{
    bool alguna = false;
    for (size_t k = 0; k + 1 < l.size() && !alguna; ++k)
        alguna = l[k].tipo == Palabra && l[k + 1].tipo == Grupo && ((l[k].banderas & kFuncionTexto) || l[k].texto.size() <= 9);
    if (!alguna) return;
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        // a text function the translator knows, or LEN, CHARINDEX, PATINDEX, SQLSRV_TRY_CONVERT it does not
        if (l[k].tipo != Palabra || l[k + 1].tipo != Grupo) continue;
        if (!(l[k].banderas & kFuncionTexto)
            && !(l[k].mayus.isEmpty() && (l[k].texto.size() <= 9 || l[k].texto == QLatin1String("SQLSRV_TRY_CONVERT"))))
            continue;
        const QString &f = l[k].texto;
        Lista &args = l[k + 1].hijos;
        if (f == QLatin1String("SQLSRV_CONVERT") || f == QLatin1String("SQLSRV_TRY_CONVERT")) {
            if (args.empty() || args[0].tipo != Texto) continue;
            const QString destino = args[0].texto.toLower();
            if (!destino.contains(QLatin1String("char")) && !destino.contains(QLatin1String("text"))) continue;
            const auto partes = Partes(args, 0, args.size());
            if (partes.size() < 2 || partes.size() > 3) continue;
            const Clase c = ClaseDe(args, partes[1].first, partes[1].second);
            const bool incierta = !ConPlazas(c) && PlazasInciertas(args, partes[1].first, partes[1].second);
            if (!ConPlazas(c) && !incierta) continue;
            if (partes.size() == 2) {   // style 0, CONVERT's own
                args.push_back(Coma());
                args.push_back(Nodo{Numero, QStringLiteral("0"), {}});
            }
            args.push_back(Coma());
            args.push_back(TextoLiteral(incierta ? QStringLiteral("?") : c.tipo.toLower()));
            continue;
        }
        int posiciones[3];
        if (!ArgumentosDeTexto(f, posiciones)) continue;
        const auto partes = Partes(args, 0, args.size());
        std::vector<Cambio> cambios;
        for (size_t p = 0; p < partes.size(); ++p) {
            const int n = static_cast<int>(p);
            if (posiciones[0] != -1 && posiciones[0] != n && posiciones[1] != n && posiciones[2] != n) continue;
            const Clase c = ClaseDe(args, partes[p].first, partes[p].second);
            // SUBSTRING refuses any number of a type not known (the server takes none)
            const bool incierta = !ConPlazas(c) && f.compare(QLatin1String("SUBSTRING"), Qt::CaseInsensitive) != 0
                && PlazasInciertas(args, partes[p].first, partes[p].second);
            if (!ConPlazas(c) && !incierta) continue;
            Cambio x{partes[p].first, partes[p].second, "SQLSRV_CONVERT", {TextoLiteral(QStringLiteral("varchar(8000)")), Coma()}, {}, false};
            x.despues.push_back(Coma());
            x.despues.push_back(Nodo{Numero, QStringLiteral("0"), {}});
            x.despues.push_back(Coma());
            x.despues.push_back(TextoLiteral(incierta ? QStringLiteral("?") : c.tipo.toLower()));
            cambios.push_back(std::move(x));
        }
        Aplica(args, cambios);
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

} // namespace tsql
} // namespace ADODB
