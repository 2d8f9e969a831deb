// The types the server takes as operands of the arithmetic operators and of the aggregates: a
// text beside a number becomes that number's type ('1.5' + 1 is 245, as the text is no int), two
// texts are no operands of -, *, / or % and no aggregate sums or averages a text, a date or a bit
// (8117), nor do SIGN, ABS, CEILING, FLOOR and ROUND take a bit; % takes no float or real (402);
// SUBSTRING takes no number or date (8116).
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <cstdlib>

namespace ADODB {
namespace tsql {

namespace {

// The type as the server names it in its messages.
QString NombreDeTipo(const Clase &c)
{
    if (c.familia == Clase::Texto) return QStringLiteral("varchar");
    const QString t = c.tipo.toLower();
    const qsizetype p = t.indexOf(QLatin1Char('('));
    return (p < 0 ? t : t.left(p)).trimmed();
}

[[noreturn]] void OperandoNoValido(const Clase &c, const char *operador)
{
    throw ErrorTraduccion(QStringLiteral("Operand data type %1 is invalid for %2 operator.").arg(NombreDeTipo(c), QLatin1String(operador)),
                          8117);
}

bool EsBit(const Clase &c) { return c.familia == Clase::Numero && c.rango == RangoDe(QStringLiteral("bit")); }
bool EsFlotante(const Clase &c)
{
    return c.familia == Clase::Numero && (c.rango == RangoDe(QStringLiteral("float")) || c.rango == RangoDe(QStringLiteral("real")));
}

// SUM, AVG, MIN or MAX at k: the type of its argument.
void OperandoDeAgregado(const Lista &l, size_t k)
{
    const Nodo &f = l[k];
    const Lista &args = l[k + 1].hijos;
    const size_t desde = EsPalabraEn(args, 0, "DISTINCT") || EsPalabraEn(args, 0, "ALL") ? 1 : 0;
    if (desde >= args.size()) return;
    const Clase x = ClaseDe(args, desde, args.size());
    const bool suma = f.texto.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0;
    const bool extremo = !suma && (f.texto.compare(QLatin1String("MIN"), Qt::CaseInsensitive) == 0
                                   || f.texto.compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0);
    if (!suma && !extremo) return;
    const QByteArray nombre = f.texto.toLower().toLatin1();
    if (EsBit(x) || (suma && (x.familia == Clase::Texto || x.familia == Clase::Fecha))) OperandoNoValido(x, nombre.constData());
}

const char *NombreDeOperador(const Nodo &n)
{
    switch (n.texto[0].unicode()) {
    case u'+': return "add";
    case u'-': return "subtract";
    case u'*': return "multiply";
    case u'/': return "divide";
    default: return "modulo";
    }
}

} // namespace

void RevisaArgumentoNumerico(const Nodo &f, const Lista &args)
{
    const QString &w = f.texto;
    const qsizetype n = w.size();
    if (n == 9 && w.compare(QLatin1String("substring"), Qt::CaseInsensitive) == 0) {
        // SUBSTRING takes a text (or binary), not a number or a date (8116).
        const auto partes = Partes(args, 0, args.size());
        if (partes.empty()) return;
        const Clase x = ClaseDe(args, partes[0].first, partes[0].second);
        if (x.familia == Clase::Numero || x.familia == Clase::Fecha)
            throw ErrorTraduccion(QStringLiteral("Argument data type %1 is invalid for argument 1 of substring function.").arg(NombreDeTipo(x)),
                                  8116);
        return;
    }
    if (n < 3 || n > 7) return;
    const char *nombre = nullptr;
    for (const char *c : {"sign", "abs", "ceiling", "floor", "round"})
        if (w.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) nombre = c;
    if (!nombre) return;
    const auto partes = Partes(args, 0, args.size());
    if (partes.empty()) return;
    const Clase x = ClaseDe(args, partes[0].first, partes[0].second);
    if (EsBit(x)) OperandoNoValido(x, nombre);
}

void RevisaPromedio(const Lista &args)
{
    const size_t desde = EsPalabraEn(args, 0, "DISTINCT") || EsPalabraEn(args, 0, "ALL") ? 1 : 0;
    if (desde >= args.size()) return;
    const Clase x = ClaseDe(args, desde, args.size());
    if (EsBit(x) || x.familia == Clase::Texto || x.familia == Clase::Fecha) OperandoNoValido(x, "avg");
}

void TiposDeOperandos(Lista &l)
{
    auto operador = [](const Nodo &n) {
        if (n.tipo != Simbolo || n.texto.size() != 1) return false;
        const char16_t c = n.texto[0].unicode();
        return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'&' || c == u'|' || c == u'^';
    };
    auto agregado = [&l](size_t k) {   // SUM, MIN or MAX followed by its arguments
        const Nodo &n = l[k];
        return n.tipo == Palabra && n.texto.size() == 3 && n.mayus.isEmpty() && k + 1 < l.size() && l[k + 1].tipo == Grupo;
    };
    bool alguno = false;
    for (size_t k = 0; k < l.size() && !alguno; ++k) alguno = operador(l[k]) || agregado(k);
    if (!alguno) return;
    std::vector<Cambio> cambios;
    for (size_t i = 0; i + 1 < l.size(); ++i) {
        const Nodo &n = l[i];
        if (agregado(i)) {
            OperandoDeAgregado(l, i);
            continue;
        }
        if (i == 0 || !operador(n) || !TerminaPrimario(l, static_cast<long>(i) - 1)) continue;
        const bool multiplica = EsOperadorMultiplicativo(n);
        const bool bits = EsSimbolo(n, "&") || EsSimbolo(n, "|") || EsSimbolo(n, "^");
        // Left operand: what the operators of the same or higher precedence before it join.
        long izq = InicioPrimario(l, static_cast<long>(i) - 1);
        while (izq >= 2 && (EsOperadorMultiplicativo(l[izq - 1]) || (!multiplica && EsOperadorAditivo(l[izq - 1])))
               && TerminaPrimario(l, izq - 2))
            izq = InicioPrimario(l, izq - 2);
        // Right operand: one primary, with its products and quotients after + or -.
        size_t j = i + 1;
        while (j < l.size() && EsOperadorAditivo(l[j])) ++j;
        long der = FinPrimario(l, static_cast<long>(j));
        while (!multiplica && der > 0 && static_cast<size_t>(der) + 1 < l.size() && EsOperadorMultiplicativo(l[der])) {
            const long f = FinPrimario(l, der + 1);
            if (f < 0) break;
            der = f;
        }
        if (izq < 0 || der < 0) continue;
        const Clase x = ClaseDe(l, static_cast<size_t>(izq), i), y = ClaseDe(l, i + 1, static_cast<size_t>(der));
        if (bits) {   // whole numbers and bit only
            auto entera = [](const Clase &c) {
                return c.familia == Clase::Numero && c.rango >= RangoDe(QStringLiteral("bit")) && c.rango <= RangoDe(QStringLiteral("bigint"));
            };
            const bool conocidas = x.familia != Clase::Desconocida && x.familia != Clase::Nula && y.familia != Clase::Desconocida
                                   && y.familia != Clase::Nula;
            if (conocidas && (!entera(x) || !entera(y)))
                throw ErrorTraduccion(QStringLiteral("The data types %1 and %2 are incompatible in the '%3' operator.")
                                          .arg(NombreDeTipo(x), NombreDeTipo(y), n.texto),
                                      402);
            continue;
        }
        if (EsSimbolo(n, "%") && (EsFlotante(x) || EsFlotante(y)))   // modulo takes no float or real
            throw ErrorTraduccion(QStringLiteral("The data types %1 and %2 are incompatible in the modulo operator.")
                                      .arg(NombreDeTipo(x), NombreDeTipo(y)),
                                  402);
        const bool suma = EsSimbolo(n, "+");
        if (x.familia == Clase::Texto && y.familia == Clase::Texto) {
            if (!suma) OperandoNoValido(x, NombreDeOperador(n));
            continue;
        }
        if (multiplica && (x.familia == Clase::Fecha || y.familia == Clase::Fecha))
            OperandoNoValido(x.familia == Clase::Fecha ? x : y, NombreDeOperador(n));
        // A text beside a number takes the number's type (a text operand is one primary here).
        if (x.familia == Clase::Texto && y.familia == Clase::Numero && !y.tipo.isEmpty() && InicioPrimario(l, static_cast<long>(i) - 1) == izq)
            cambios.push_back(TextoComo(static_cast<size_t>(izq), i, y.tipo));
        else if (y.familia == Clase::Texto && x.familia == Clase::Numero && !x.tipo.isEmpty() && FinPrimario(l, static_cast<long>(i) + 1) == der)
            cambios.push_back(TextoComo(i + 1, static_cast<size_t>(der), x.tipo));
    }
    Aplica(l, cambios);
}

void TopesDeTextos(Lista &l)
{
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        // SQLSRV_SUMA, REPLICATE, REPLACE and CONCAT are text functions the translator knows
        if (l[k].tipo != Palabra || !(l[k].banderas & kFuncionTexto) || l[k + 1].tipo != Grupo) continue;
        const QString &f = l[k].mayus;
        Lista &args = l[k + 1].hijos;
        const bool suma = Iguales(f, "SQLSRV_SUMA");
        if (suma) TopesDeTextos(args);   // the sums it joins were not at a level of their own
        if (Iguales(f, "CONCAT")) {
            // CONCAT(a, ...) → SQLSRV_CONCAT(cut, a, ...): a large value type among them keeps all;
            // else 8000 characters (4000 of nvarchar).
            int tope = 8000;
            for (const auto &[a, b] : Partes(args, 0, args.size())) {
                const Clase x = ClaseDe(args, a, b);
                if (x.familia == Clase::Texto) tope = TopeUnido(tope, x.tope);
                else if (x.familia == Clase::Desconocida) tope = tope == Clase::kSinTope ? tope : 0;
            }
            if (tope == 0) continue;
            Renombra(l[k], QStringLiteral("SQLSRV_CONCAT"));
            args.insert(args.begin(), Coma());
            args.insert(args.begin(), Nodo{Numero, QString::number(std::abs(tope)), {}});
            if (tope < 0) args.insert(args.begin(), Nodo{Simbolo, QStringLiteral("-"), {}});
            continue;
        }
        const int argumentos = suma ? 2 : Iguales(f, "REPLICATE") ? 2 : Iguales(f, "REPLACE") ? 3 : 0;
        if (argumentos == 0) continue;
        const auto partes = Partes(args, 0, args.size());
        if (partes.size() != static_cast<size_t>(argumentos)) continue;
        const Clase x = ClaseDe(args, partes[0].first, partes[0].second);
        if (x.familia != Clase::Texto) continue;
        int tope = x.tope;
        if (suma) {
            const Clase y = ClaseDe(args, partes[1].first, partes[1].second);
            if (y.familia != Clase::Texto) continue;
            tope = TopeUnido(tope, y.tope);
        }
        if (tope == 0) continue;
        args.push_back(Coma());
        if (tope < 0) args.push_back(Nodo{Simbolo, QStringLiteral("-"), {}});
        args.push_back(Nodo{Numero, QString::number(std::abs(tope)), {}});
    }
}

} // namespace tsql
} // namespace ADODB
