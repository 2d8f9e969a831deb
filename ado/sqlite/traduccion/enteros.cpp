// Whole-number arithmetic keeps its type: a product, difference, sum or SUM of whole numbers past
// the range of its type stops the statement (8115), as on the server, never a wider number.
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <algorithm>

namespace ADODB {
namespace tsql {

namespace {

// The whole-number type of highest precedence of two ("" unless both are whole numbers).
QString Entero(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty()) return QString();
    static const char *const orden[] = {"tinyint", "smallint", "int", "bigint"};
    int x = -1, y = -1;
    for (int k = 0; k < 4; ++k) {
        if (a == QLatin1String(orden[k])) x = k;
        if (b == QLatin1String(orden[k])) y = k;
    }
    return orden[std::max(x, y)];
}

// A column [a, b), perhaps qualified and negated, whose name is declared with several number types,
// none with places: a whole number whose type (tinyint ... bigint) is not known here.
bool EnteroIncierto(const Lista &l, size_t a, size_t b)
{
    while (a < b && EsSimbolo(l[a], "-")) ++a;
    if (!gTipos || b <= a || (b - a) % 2 == 0) return false;
    for (size_t k = a; k < b; k += 2)
        if (!EsNombre(l[k]) || (k + 1 < b && !EsSimbolo(l[k + 1], "."))) return false;
    if (ClaseDe(l, a, b).familia != Clase::Desconocida) return false;
    const TipoDeNombre t = gTipos->TipoDe(NombreDe(l[b - 1]));
    return t.familia == TipoDeNombre::Numero && t.declarado.isEmpty() && !t.conPlazas;
}

bool EsSuma(const Nodo &n) { return n.texto.size() == 3 && n.texto.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0; }

// [desde, hasta) → SQLSRV_ENTERO(nodes, 'tipo').
void Envuelve(Lista &l, size_t desde, size_t hasta, const QString &tipo)
{
    Nodo args{Grupo, QString(), {}};
    for (size_t k = desde; k < hasta; ++k) args.hijos.push_back(std::move(l[k]));
    args.hijos.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
    args.hijos.push_back(TextoLiteral(tipo));
    l.erase(l.begin() + static_cast<long>(desde), l.begin() + static_cast<long>(hasta));
    l.insert(l.begin() + static_cast<long>(desde), Nodo{Palabra, QStringLiteral("SQLSRV_ENTERO"), {}});
    l.insert(l.begin() + static_cast<long>(desde) + 1, std::move(args));
}

// Binary operators of one kind at this level (* first, then -): both sides whole numbers → checked.
void Operadores(Lista &l, bool resta)
{
    for (size_t i = 1; i + 1 < l.size(); ++i) {
        if (!(resta ? EsSimbolo(l[i], "-") : EsSimbolo(l[i], "*")) || !TerminaPrimario(l, static_cast<long>(i) - 1)) continue;
        long izq = InicioPrimario(l, static_cast<long>(i) - 1);
        while (izq >= 2 && (EsOperadorMultiplicativo(l[izq - 1]) || (resta && EsSimbolo(l[izq - 1], "-")))
               && TerminaPrimario(l, izq - 2))
            izq = InicioPrimario(l, izq - 2);
        if (izq >= 1 && EsSimbolo(l[izq - 1], "-") && !TerminaPrimario(l, izq - 2)) --izq;   // unary minus
        size_t j = i + 1;
        while (j < l.size() && EsSimbolo(l[j], "-")) ++j;
        long der = FinPrimario(l, static_cast<long>(j));
        while (resta && der > 0 && static_cast<size_t>(der) + 1 < l.size() && EsOperadorMultiplicativo(l[der])) {
            const long f = FinPrimario(l, der + 1);
            if (f < 0) break;
            der = f;
        }
        if (izq < 0 || der < 0) continue;
        const QString a = TipoEnteroDe(l, static_cast<size_t>(izq), i), b = TipoEnteroDe(l, i + 1, static_cast<size_t>(der));
        QString tipo = Entero(a, b);
        // A side of a whole type not known here: checked against int, the smallest it may take, when
        // the other is no bigint ("?", refused by name past int's range).
        const bool ia = a.isEmpty() && EnteroIncierto(l, static_cast<size_t>(izq), i);
        const bool ib = b.isEmpty() && EnteroIncierto(l, i + 1, static_cast<size_t>(der));
        if (tipo.isEmpty() && (ia || ib) && (ia || !a.isEmpty()) && (ib || !b.isEmpty()) && a != QLatin1String("bigint")
            && b != QLatin1String("bigint"))
            tipo = QStringLiteral("?");
        if (tipo.isEmpty()) continue;
        Envuelve(l, static_cast<size_t>(izq), static_cast<size_t>(der), tipo);
        i = static_cast<size_t>(izq) + 1;
    }
}

} // namespace

void EnterosConTipo(Lista &l)
{
    bool alguno = false;
    for (const Nodo &n : l)
        alguno = alguno || (n.tipo == Simbolo && (Iguales(n.texto, "*") || Iguales(n.texto, "-")))
                 || (n.tipo == Palabra && (Iguales(n.texto, "SQLSRV_SUMA") || Iguales(n.texto, "SQLSRV_RESTAFECHA") || EsSuma(n)));
    if (!alguno) return;
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        if (l[k].tipo != Palabra || l[k + 1].tipo != Grupo) continue;
        if (Iguales(l[k].texto, "SQLSRV_RESTAFECHA")) {
            RevisaChoqueDeTipos(l[k + 1].hijos);
        } else if (Iguales(l[k].texto, "SQLSRV_SUMA")) {
            EnterosConTipo(l[k + 1].hijos);   // its operands were not at a level of their own
            RevisaChoqueDeTipos(l[k + 1].hijos);
            // int + int is checked by the addition itself; the other whole types here.
            const QString tipo = TipoEnteroDe(l, k, k + 2);
            if (!tipo.isEmpty() && tipo != QLatin1String("int")) { Envuelve(l, k, k + 2, tipo); ++k; }
        } else if (EsSuma(l[k])) {
            // SUM of tinyint, smallint or int is an int; of bigint a bigint.
            QString tipo = TipoEnteroDe(l[k + 1].hijos, 0, l[k + 1].hijos.size());
            const bool ventana = k + 2 < l.size() && l[k + 2].tipo == Palabra
                                 && l[k + 2].texto.compare(QLatin1String("OVER"), Qt::CaseInsensitive) == 0;
            if (tipo.isEmpty() && EnteroIncierto(l[k + 1].hijos, 0, l[k + 1].hijos.size())) tipo = QStringLiteral("?");   // int or bigint
            if (tipo.isEmpty() || ventana) continue;
            if (tipo != QLatin1String("bigint") && tipo != QLatin1String("?")) tipo = QStringLiteral("int");
            Envuelve(l, k, k + 2, tipo);
            ++k;
        }
    }
    Operadores(l, false);
    Operadores(l, true);
}

} // namespace tsql
} // namespace ADODB
