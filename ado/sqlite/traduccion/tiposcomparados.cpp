// Data type precedence where values of different types meet: a literal compared with a column
// takes the column's type, a text compared with a number is converted to the number's type,
// ISNULL gives its second argument the first one's type and CASE gives every result the type of
// highest precedence among them.
#include "ado/sqlite/traduccion/nodostsql.h"
#include "ado/sqlite/traduccion/tiposclase.h"

#include <algorithm>

namespace ADODB {
namespace tsql {

namespace {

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

} // namespace

// Makes the changes, the inner ones first (a CASE result may hold a changed CASE).
void Aplica(Lista &l, std::vector<Cambio> &cambios)
{
    if (cambios.size() > 1)
        std::stable_sort(cambios.begin(), cambios.end(),
                         [](const Cambio &x, const Cambio &y) { return x.hasta - x.desde < y.hasta - y.desde; });
    for (size_t i = 0; i < cambios.size(); ++i) {
        Cambio &c = cambios[i];
        Lista args = std::move(c.antes);
        args.reserve(args.size() + (c.hasta - c.desde) + c.despues.size());
        for (size_t m = c.desde; m < c.hasta; ++m) args.push_back(std::move(l[m]));
        for (Nodo &n : c.despues) args.push_back(std::move(n));
        Lista nuevos;
        nuevos.reserve(4);
        nuevos.push_back(Nodo{Palabra, QString::fromLatin1(c.funcion), {}});
        nuevos.push_back(Nodo{Grupo, QString(), std::move(args)});
        if (c.colacion) InsertaColacion(nuevos, nuevos.size());
        // The old nodes' places take the new ones; the rest of the list moves once.
        const size_t comunes = std::min(nuevos.size(), c.hasta - c.desde);
        std::move(nuevos.begin(), nuevos.begin() + static_cast<long>(comunes), l.begin() + static_cast<long>(c.desde));
        if (comunes < nuevos.size())
            l.insert(l.begin() + static_cast<long>(c.desde + comunes), std::make_move_iterator(nuevos.begin() + static_cast<long>(comunes)),
                     std::make_move_iterator(nuevos.end()));
        else
            l.erase(l.begin() + static_cast<long>(c.desde + comunes), l.begin() + static_cast<long>(c.hasta));
        const long delta = static_cast<long>(nuevos.size()) - static_cast<long>(c.hasta - c.desde);
        for (size_t j = i + 1; j < cambios.size(); ++j) {
            Cambio &o = cambios[j];
            if (o.desde >= c.hasta) { o.desde += delta; o.hasta += delta; }
            else if (o.desde <= c.desde && o.hasta >= c.hasta) o.hasta += delta;
        }
    }
}

namespace {

Lista Antes(Nodo primero)
{
    Lista r;
    r.push_back(std::move(primero));
    r.push_back(Coma());
    return r;
}

} // namespace

// SQLSRV_TEXTOCOMO('type', value[, 1]): a text converted to the type of the side of higher
// precedence; with 1, a text in the engine's datetime form is a datetime already.
Cambio TextoComo(size_t desde, size_t hasta, const QString &tipo, bool calculado)
{
    Cambio c{desde, hasta, "SQLSRV_TEXTOCOMO", Antes(TextoLiteral(tipo)), {}, false};
    if (calculado) {
        c.despues.push_back(Coma());
        c.despues.push_back(Nodo{Numero, QStringLiteral("1"), {}});
    }
    return c;
}

namespace {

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

bool EsNuloConstante(const Lista &l, size_t a, size_t b)
{
    while (b == a + 1 && l[a].tipo == Grupo && !l[a].hijos.empty()) return EsNuloConstante(l[a].hijos, 0, l[a].hijos.size());
    return b == a + 1 && EsPalabra(l[a], "NULL");
}

// The results [x, y) of a CASE or the arguments of a COALESCE in l take the type of highest
// precedence among them: text results become it.
void TipoDeResultados(const Lista &l, const std::vector<std::pair<size_t, size_t>> &resultados, std::vector<Cambio> &cambios,
                      const char *que)
{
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
    if (numero && fecha) throw ErrorTraduccion(QStringLiteral("%1 con resultados de fecha y de número").arg(QLatin1String(que)));
    if (!numero && !fecha) {
        // Texts alone, or texts with results whose type is not known here: a number among
        // these would make the texts numbers.
        if (texto && desconocida && gTipos)
            throw ErrorTraduccion(QStringLiteral("%1 con resultados de texto y de un tipo que no se conoce").arg(QLatin1String(que)));
        return;
    }
    for (size_t r = 0; r < resultados.size(); ++r) {
        const Clase &c = clases[r];
        if (c.familia != Clase::Texto && c.familia != Clase::Desconocida) continue;
        const auto [x, y] = resultados[r];
        cambios.push_back(TextoComo(x, y, mayor.tipo, c.familia == Clase::Desconocida));
    }
}

// CASE takes the type of highest precedence among its results (CASE at k): text results become it;
// a CASE whose results are all the NULL constant has no type (8133).
void TipoDeCase(const Lista &l, size_t k, std::vector<Cambio> &cambios)
{
    const std::vector<std::pair<size_t, size_t>> resultados = ResultadosDeCase(l, k);
    bool valor = resultados.empty();
    for (const auto &[x, y] : resultados) valor = valor || !EsNuloConstante(l, x, y);
    if (!valor)
        throw ErrorTraduccion(QStringLiteral("At least one of the result expressions in a CASE specification must be an expression "
                                             "other than the NULL constant."), 8133);
    TipoDeResultados(l, resultados, cambios, "CASE");
}

// COALESCE(a, b, ...) at k: the type of highest precedence among its arguments, as the CASE it
// stands for; all of them the NULL constant is 4127.
void TipoDeCoalesce(Lista &l, size_t k)
{
    Lista &args = l[k + 1].hijos;
    const auto partes = Partes(args, 0, args.size());
    bool valor = false;
    for (const auto &[x, y] : partes) valor = valor || !EsNuloConstante(args, x, y);
    if (!valor)
        throw ErrorTraduccion(QStringLiteral("At least one of the arguments to COALESCE must be an expression that is not the NULL "
                                             "constant."), 4127);
    std::vector<Cambio> cambios;
    TipoDeResultados(args, partes, cambios, "COALESCE");
    Aplica(args, cambios);
}

} // namespace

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
        if (n.tipo == Palabra && k + 1 < l.size() && l[k + 1].tipo == Grupo && Iguales(n.mayus, "COALESCE")) {
            TipoDeCoalesce(l, k);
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

} // namespace tsql
} // namespace ADODB
