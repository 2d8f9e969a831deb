// The values INSERT ... VALUES or SELECT and UPDATE ... SET write into columns: how many and of
// which types the translation finds, and their conversion for the columns (ConvierteValores).
#include "ado/sqlite/traduccion/nodostsql.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace ADODB {

using namespace tsql;

struct NodosDeValores {
    QString sql;   // shares its data with the Instruccion's sql while that is unchanged
    Lista nodos;
};

namespace {

// Whether reading the text the nodes serialise to gives the same nodes back: not so when the
// reader dropped a character it has no token for (its node has no text), when a point is
// written against a number ("s.1" reads as s and .1), nor for a number written with its sign
// (a style -1 the translation adds reads as - and 1).
bool Releibles(const Lista &l)
{
    for (size_t k = 0; k < l.size(); ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo ? !Releibles(n.hijos) : n.texto.isEmpty()) return false;
        if (n.tipo == Numero && n.texto.startsWith(QLatin1Char('-'))) return false;
        if (EsSimbolo(n, ".") && ((k > 0 && l[k - 1].tipo == Numero) || (k + 1 < l.size() && l[k + 1].tipo == Numero)))
            return false;
    }
    return true;
}

const Nodo &NodoCierra()
{
    static const Nodo n{Simbolo, QStringLiteral(")"), {}};
    return n;
}

// Writes 'nombre' (quotes doubled) at d; returns the end.
QChar *EscribeCitado(QChar *d, const QString &nombre)
{
    *d++ = QLatin1Char('\'');
    for (const QChar c : nombre) {
        if (c == QLatin1Char('\'')) *d++ = c;
        *d++ = c;
    }
    *d++ = QLatin1Char('\'');
    return d;
}

// "SQLSRV_VALOR('table', 'column',": the opening of a converted value, as one token, written in
// one go (statements carry many of them). A value that is no literal opens SQLSRV_VALORCALCULADO:
// its text may be a datetime as the engine keeps it, which a literal never is.
Nodo AbreValor(const QString &tabla, const QString &columna, bool literal)
{
    static const QString deLiteral = QStringLiteral("SQLSRV_VALOR(");
    static const QString calculado = QStringLiteral("SQLSRV_VALORCALCULADO(");
    const QString &cabeza = literal ? deLiteral : calculado;
    auto citado = [](const QString &nombre) { return nombre.size() + nombre.count(QLatin1Char('\'')) + 2; };
    QString t(cabeza.size() + citado(tabla) + 2 + citado(columna) + 1, Qt::Uninitialized);
    QChar *d = t.data();
    d = std::copy(cabeza.cbegin(), cabeza.cend(), d);
    d = EscribeCitado(d, tabla);
    *d++ = QLatin1Char(',');
    *d++ = QLatin1Char(' ');
    d = EscribeCitado(d, columna);
    *d = QLatin1Char(',');
    return Nodo{Simbolo, std::move(t)};
}

// DEFAULT is written as it is; NULL is converted too, which an identity column does not take.
bool SinConversion(const Nodo *desde, const Nodo *hasta)
{
    return hasta - desde == 1 && EsPalabra(*desde, "DEFAULT");
}

// A literal standing alone: a text or number, perhaps with the collation the translation gave it,
// or NULL.
bool EsLiteralSolo(const Nodo *desde, const Nodo *hasta)
{
    if (hasta - desde == 1 && EsPalabra(*desde, "NULL")) return true;
    if (desde == hasta || (desde->tipo != Texto && desde->tipo != Numero)) return false;
    return hasta - desde == 1 || (hasta - desde == 3 && EsPalabra(desde[1], "COLLATE"));
}

// A number literal the conversion needs the type of: one with decimals or an exponent.
bool NumeroConDecimales(const Nodo *desde, const Nodo *hasta)
{
    if (hasta - desde == 2 && EsSimbolo(*desde, "-")) ++desde;
    if (hasta - desde != 1 || desde->tipo != Numero) return false;
    for (const QChar c : desde->texto)
        if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E')) return true;
    return false;
}

// The column a value is written into: its name, or its position from 0 when the INSERT names none.
struct ColumnaEscrita {
    QString nombre;
    int posicion = -1;
};

// Appends to destino the nodes [desde, hasta) as SQLSRV_VALOR('table', 'column', value[, 'type']):
// the value converted as the server stores it in that column. tipo: the value's type as the
// translation tells it (see TipoDeValorEscrito), written for a computed value or a number with
// decimals; null when not known to the caller.
void AgregaValor(Lista &destino, Nodo *desde, Nodo *hasta, const QString &tabla, const ColumnaEscrita &columna,
                 const QString *tipo = nullptr)
{
    const bool convierte = desde != hasta && !SinConversion(desde, hasta);
    const bool literal = EsLiteralSolo(desde, hasta);
    if (convierte) {
        if (columna.posicion >= 0) {
            const Nodo abre = AbreValor(tabla, QString(), literal);   // ends in "'',"
            destino.push_back(Nodo{Simbolo, abre.texto.left(abre.texto.size() - 3) + QString::number(columna.posicion) + QLatin1Char(','), {}});
        } else {
            destino.push_back(AbreValor(tabla, columna.nombre, literal));
        }
    }
    const bool conTipo = convierte && tipo && (!literal || NumeroConDecimales(desde, hasta));
    for (Nodo *x = desde; x != hasta; ++x) destino.push_back(std::move(*x));
    if (conTipo) {
        destino.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        destino.push_back(TextoLiteral(*tipo));
    }
    if (convierte) destino.push_back(NodoCierra());
}

// The items of the select list of the SELECT at k (its first branch), each with the name it gives
// its column ("" without an alias).
struct ItemInsertado {
    size_t desde, hasta;
    QString nombre;
};
std::vector<ItemInsertado> ItemsDeSelect(const Lista &s, size_t k)
{
    static const char *const finLista[] = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                           "LIMIT", "OPTION", "WINDOW"};
    ++k;
    if (EsPalabraEn(s, k, "DISTINCT") || EsPalabraEn(s, k, "ALL")) ++k;
    size_t fin = k;
    for (; fin < s.size(); ++fin) {
        bool cierra = EsSimbolo(s[fin], ";");
        for (const char *w : finLista) cierra = cierra || (s[fin].tipo == Palabra && s[fin].texto.compare(QLatin1String(w), Qt::CaseInsensitive) == 0);
        if (cierra) break;
    }
    std::vector<ItemInsertado> r;
    for (const auto &[a, b] : Partes(s, k, fin)) {
        const Elemento e = LeeElemento(s, a, b);
        ItemInsertado it{a, b, QString()};
        if (!e.alias.isEmpty()) {
            const Nodo &n = e.desde > a ? s[a] : s[b - 1];
            it.nombre = n.tipo == Texto ? n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("''"), QLatin1String("'")) : NombreSinCitar(n);
        }
        r.push_back(it);
    }
    return r;
}

// INSERT INTO t [(a, b)] SELECT …: the query becomes a derived table whose columns are converted
// for their target columns (after its UNION, DISTINCT and TOP, as the server converts them).
void ConvierteSelectInsertado(Lista &s, size_t k, const QString &tabla, const QStringList &columnas, const QStringList &tipos)
{
    std::vector<ItemInsertado> items = ItemsDeSelect(s, k);
    if (items.empty() || (!columnas.isEmpty() && items.size() != static_cast<size_t>(columnas.size()))) return;
    QStringList nombres;
    for (size_t c = items.size(); c-- > 0;) {
        ItemInsertado &it = items[c];
        if (it.nombre.isEmpty()) {
            it.nombre = QStringLiteral("sqlsrv_%1").arg(c + 1);
            s.insert(s.begin() + static_cast<long>(it.hasta), Nodo{Identificador, TraductorSqlServer::CitaIdentificador(it.nombre), {}});
            s.insert(s.begin() + static_cast<long>(it.hasta), Nodo{Palabra, QStringLiteral("AS"), {}});
        }
        nombres.prepend(it.nombre);
    }
    Lista consulta(std::make_move_iterator(s.begin() + static_cast<long>(k)), std::make_move_iterator(s.end()));
    s.erase(s.begin() + static_cast<long>(k), s.end());
    s.push_back(Nodo{Palabra, QStringLiteral("SELECT"), {}});
    for (int c = 0; c < nombres.size(); ++c) {
        if (c > 0) s.push_back(Nodo{Simbolo, QStringLiteral(","), {}});
        Nodo nombre{Identificador, TraductorSqlServer::CitaIdentificador(nombres[c]), {}};
        ColumnaEscrita columna;
        if (columnas.isEmpty()) columna.posicion = c;
        else columna.nombre = columnas[c];
        const QString tipo = c < tipos.size() ? tipos[c] : QString();
        AgregaValor(s, &nombre, &nombre + 1, tabla, columna, &tipo);
    }
    s.push_back(Nodo{Palabra, QStringLiteral("FROM"), {}});
    s.push_back(Nodo{Grupo, QString(), std::move(consulta)});
}

// INSERT INTO t [(a, b)] VALUES (x, y)[, (…)] or SELECT …: each value converted for its column
// (by position when the INSERT names none); tipos: the values' types, in order.
void ConvierteValoresInsert(Lista &s, const QStringList &tipos)
{
    if (s.size() < 5) return;
    const QString tabla = NombreSinCitar(s[2]);
    if (tabla.isEmpty()) return;
    QStringList columnas;
    size_t k = 3;
    if (s[k].tipo == Grupo) {
        const Lista &lista = s[k].hijos;
        for (size_t m = 0; m < lista.size(); m += 2) {
            if ((m + 1 < lista.size() && !EsSimbolo(lista[m + 1], ",")) || NombreSinCitar(lista[m]).isEmpty()) return;
            columnas << NombreSinCitar(lista[m]);
        }
        if (columnas.isEmpty()) return;
        ++k;
    }
    if (EsPalabraEn(s, k, "SELECT")) {
        ConvierteSelectInsertado(s, k, tabla, columnas, tipos);
        return;
    }
    if (!EsPalabraEn(s, k, "VALUES")) return;
    int n = 0;
    for (k = k + 1; k < s.size(); ++k) {
        if (EsSimbolo(s[k], ",")) continue;
        if (s[k].tipo != Grupo) return;
        Lista &valores = s[k].hijos;
        size_t cuantos = 1;
        for (const Nodo &x : valores) cuantos += EsSimbolo(x, ",");
        if ((!columnas.isEmpty() && cuantos != static_cast<size_t>(columnas.size())) || valores.empty()) return;
        Lista nuevos;
        nuevos.reserve(valores.size() + 2 * cuantos);
        size_t columna = 0, ini = 0;
        for (size_t m = 0; m <= valores.size(); ++m) {
            if (m < valores.size() && !EsSimbolo(valores[m], ",")) continue;
            ColumnaEscrita destino;
            if (columnas.isEmpty()) destino.posicion = static_cast<int>(columna);
            else destino.nombre = columnas[static_cast<int>(columna)];
            ++columna;
            const QString *tipo = n < tipos.size() ? &tipos[n] : nullptr;
            ++n;
            AgregaValor(nuevos, valores.data() + ini, valores.data() + m, tabla, destino, tipo);
            if (m < valores.size()) nuevos.push_back(std::move(valores[m]));
            ini = m + 1;
        }
        valores = std::move(nuevos);
    }
}

// UPDATE t SET a = x, b = y WHERE …: each assigned value converted for its column.
void ConvierteValoresUpdate(Lista &s, const QStringList &tipos)
{
    if (s.size() < 4 || !EsPalabraEn(s, 2, "SET")) return;
    const QString tabla = NombreSinCitar(s[1]);
    if (tabla.isEmpty()) return;
    size_t fin = 3;
    while (fin < s.size() && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM") && !EsPalabra(s[fin], "OPTION")) ++fin;
    Lista nuevos;
    nuevos.reserve(s.size() + 2 * (fin - 3));
    for (size_t k = 0; k < 3; ++k) nuevos.push_back(std::move(s[k]));
    size_t ini = 3;
    int n = 0;
    for (size_t m = 3; m <= fin; ++m) {
        if (m < fin && !EsSimbolo(s[m], ",")) continue;
        size_t igual = ini;
        while (igual < m && !EsSimbolo(s[igual], "=")) ++igual;
        ColumnaEscrita columna;
        columna.nombre = igual > ini && igual < m ? NombreSinCitar(s[igual - 1]) : QString();
        const QString *tipo = n < tipos.size() ? &tipos[n] : nullptr;
        ++n;
        if (columna.nombre.isEmpty()) {
            for (size_t x = ini; x < m; ++x) nuevos.push_back(std::move(s[x]));
        } else {
            for (size_t x = ini; x <= igual; ++x) nuevos.push_back(std::move(s[x]));
            AgregaValor(nuevos, s.data() + igual + 1, s.data() + m, tabla, columna, tipo);
        }
        if (m < fin) nuevos.push_back(std::move(s[m]));
        ini = m + 1;
    }
    for (size_t k = fin; k < s.size(); ++k) nuevos.push_back(std::move(s[k]));
    s = std::move(nuevos);
}

// INSERT INTO t [(columns)] VALUES ... or SELECT ... at k: rows of one size (10709), 1000 at most
// (10738), and with a column list as many values as columns (109, 110; 120, 121 for a SELECT).
void CuentaValores(const Lista &s, size_t k)
{
    auto cuantos = [](const Lista &l) {   // the items of a list, at its commas
        size_t n = l.empty() ? 0 : 1;
        for (const Nodo &x : l) n += EsSimbolo(x, ",");
        return n;
    };
    const size_t columnas = k == 4 ? cuantos(s[3].hijos) : 0;
    size_t valores = 0;
    bool select = false;
    if (EsPalabraEn(s, k, "VALUES")) {
        bool primera = true;
        size_t filas = 0;
        for (size_t m = k + 1; m < s.size(); ++m) {
            if (s[m].tipo != Grupo) continue;
            if (++filas > 1000)
                throw ErrorTraduccion(QStringLiteral("The number of row value expressions in the INSERT statement exceeds the maximum "
                                                     "allowed number of 1000 row values."),
                                      10738);
            const size_t n = cuantos(s[m].hijos);
            if (!primera && n != valores)
                throw ErrorTraduccion(QStringLiteral("The number of columns for each row in a table value constructor must be the same."), 10709);
            valores = n;
            primera = false;
        }
    } else if (EsPalabraEn(s, k, "SELECT")) {
        select = true;
        for (const ItemInsertado &it : ItemsDeSelect(s, k)) {
            if (it.hasta == it.desde + 1 ? EsSimbolo(s[it.desde], "*") : EsSimbolo(s[it.hasta - 1], "*")) return;   // columns not known
            ++valores;
        }
    }
    if (columnas == 0 || valores == 0 || valores == columnas) return;
    if (valores < columnas)
        throw ErrorTraduccion(select ? QStringLiteral("The select list for the INSERT statement contains fewer items than the insert list. "
                                                      "The number of SELECT values must match the number of INSERT columns.")
                                     : QStringLiteral("There are more columns in the INSERT statement than values specified in the VALUES "
                                                      "clause. The number of values in the VALUES clause must match the number of columns "
                                                      "specified in the INSERT statement."),
                              select ? 120 : 109);
    throw ErrorTraduccion(select ? QStringLiteral("The select list for the INSERT statement contains more items than the insert list. "
                                                  "The number of SELECT values must match the number of INSERT columns.")
                                 : QStringLiteral("There are fewer columns in the INSERT statement than values specified in the VALUES "
                                                  "clause. The number of values in the VALUES clause must match the number of columns "
                                                  "specified in the INSERT statement."),
                          select ? 121 : 110);
}

} // namespace

// Whether the statement writes values ConvierteValores converts (INSERT ... VALUES or SELECT,
// UPDATE ... SET), and their types, in the order it meets them.
void tsql::TiposDeValores(const Lista &s, const QString &cabeza, Instruccion &r)
{
    // Kept empty while every value is a literal that needs no type (the usual statement).
    int vistos = 0;
    auto tipoDe = [&r, &vistos](const Lista &l, size_t a, size_t b) {
        ++vistos;
        if (EsLiteralSolo(l.data() + a, l.data() + b) && !NumeroConDecimales(l.data() + a, l.data() + b)) {
            if (!r.tiposValores.isEmpty()) r.tiposValores << QString();
            return;
        }
        while (r.tiposValores.size() < vistos - 1) r.tiposValores << QString();
        r.tiposValores << TipoDeValorEscrito(l, a, b);
    };
    if (Iguales(cabeza, "UPDATE")) {
        if (!EsPalabraEn(s, 2, "SET")) return;
        r.escribeValores = true;
        size_t fin = 3;
        while (fin < s.size() && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM") && !EsPalabra(s[fin], "OPTION")) ++fin;
        for (const auto &[a, b] : Partes(s, 3, fin)) {
            size_t igual = a;
            while (igual < b && !EsSimbolo(s[igual], "=")) ++igual;
            tipoDe(s, std::min(igual + 1, b), b);
        }
        return;
    }
    if (!Iguales(cabeza, "INSERT")) return;
    size_t k = 3;
    if (k < s.size() && s[k].tipo == Grupo) ++k;
    CuentaValores(s, k);
    if (EsPalabraEn(s, k, "VALUES")) {
        r.escribeValores = true;
        for (size_t m = k + 1; m < s.size(); ++m) {
            if (s[m].tipo != Grupo) continue;
            for (const auto &[a, b] : Partes(s[m].hijos, 0, s[m].hijos.size())) tipoDe(s[m].hijos, a, b);
        }
    } else if (EsPalabraEn(s, k, "SELECT")) {
        if (!TiposDeSelectEscrito(s, k, r.tiposValores))
            throw ErrorTraduccion(QStringLiteral("INSERT ... SELECT con * o con una consulta entre paréntesis: nombre sus columnas"));
        QSet<QString> nombres;
        for (const ItemInsertado &it : ItemsDeSelect(s, k)) {
            if (it.nombre.isEmpty()) continue;
            if (nombres.contains(it.nombre.toUpper())) throw ErrorTraduccion(QStringLiteral("INSERT ... SELECT con el nombre de columna repetido ") + it.nombre);
            nombres.insert(it.nombre.toUpper());
        }
        r.escribeValores = true;
    }
}

void tsql::GuardaNodosDeValores(Instruccion &r, Lista &s)
{
    if (r.escribeValores && Releibles(s)) {
        r.nodosValores = std::make_shared<NodosDeValores>();
        r.nodosValores->sql = r.sql;
        r.nodosValores->nodos = std::move(s);
    }
}

void TraductorSqlServer::ConvierteValores(std::vector<Instruccion> &programa)
{
    for (Instruccion &ins : programa) {
        ConvierteValores(ins.entonces);
        ConvierteValores(ins.sino);
        if (!ins.escribeValores) continue;
        std::shared_ptr<NodosDeValores> guardados = std::move(ins.nodosValores);
        try {
            Lista s;
            const bool mismoTexto = guardados && guardados->sql.constData() == ins.sql.constData() && guardados->sql.size() == ins.sql.size();
            if (!mismoTexto) s = LeeNodos(ins.sql);
            else if (guardados.use_count() == 1) s = std::move(guardados->nodos);
            else s = guardados->nodos;   // shared with a copy of the statement
            if (!s.empty() && EsPalabra(s[0], "INSERT")) ConvierteValoresInsert(s, ins.tiposValores);
            else ConvierteValoresUpdate(s, ins.tiposValores);
            ins.sql = Serializa(s);
        } catch (const ErrorTraduccion &) {
            // left as it is: the engine then stores the value as given
        }
        ins.escribeValores = false;
    }
}

} // namespace ADODB
