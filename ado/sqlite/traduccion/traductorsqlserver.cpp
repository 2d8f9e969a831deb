#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include "ado/sqlite/traduccion/nodostsql.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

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
} // namespace

namespace {

// ---- values written into columns ------------------------------------------------------------

// The name a table or column node stands for, without quotes; "" when it is not a name.
QString NombreDe(const Nodo &n)
{
    if (n.tipo == Palabra) return n.texto;
    if (n.tipo == Identificador && n.texto.size() >= 2)
        return n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return QString();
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
    QString t(cabeza.size() + 2 * (tabla.size() + columna.size()) + 8, Qt::Uninitialized);
    QChar *d = t.data();
    d = std::copy(cabeza.cbegin(), cabeza.cend(), d);
    d = EscribeCitado(d, tabla);
    *d++ = QLatin1Char(',');
    *d++ = QLatin1Char(' ');
    d = EscribeCitado(d, columna);
    *d++ = QLatin1Char(',');
    t.truncate(d - t.constData());
    return Nodo{Simbolo, t, {}};
}

// DEFAULT is written as it is; NULL is converted too, which an identity column does not take.
bool SinConversion(const Nodo *desde, const Nodo *hasta)
{
    return hasta - desde == 1 && desde->tipo == Palabra && desde->texto.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0;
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
            it.nombre = n.tipo == Texto ? n.texto.mid(1, n.texto.size() - 2).replace(QLatin1String("''"), QLatin1String("'")) : NombreDe(n);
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
    const QString tabla = NombreDe(s[2]);
    if (tabla.isEmpty()) return;
    QStringList columnas;
    size_t k = 3;
    if (s[k].tipo == Grupo) {
        const Lista &lista = s[k].hijos;
        for (size_t m = 0; m < lista.size(); m += 2) {
            if ((m + 1 < lista.size() && !EsSimbolo(lista[m + 1], ",")) || NombreDe(lista[m]).isEmpty()) return;
            columnas << NombreDe(lista[m]);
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
    const QString tabla = NombreDe(s[1]);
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
        columna.nombre = igual > ini && igual < m ? NombreDe(s[igual - 1]) : QString();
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

class Analizador {
public:
    // ajenas: whether the text has a token RevisaAjenas looks for (see LeeNodos).
    Analizador(Lista l, bool ajenas) : t(std::move(l)), ajenas(ajenas) {}

    std::vector<Instruccion> Todo()
    {
        std::vector<Instruccion> r;
        while (SaltaSeparadores(), i < t.size()) {
            if (EsPalabra(t[i], "END") || EsPalabra(t[i], "ELSE"))
                throw ErrorTraduccion(Mayus(t[i]) + QStringLiteral(" sin su IF o BEGIN"));
            r.push_back(Una(0));
        }
        return r;
    }

private:
    Lista t;
    size_t i = 0;
    bool ajenas;

    void SaltaSeparadores()
    {
        while (i < t.size() && EsSimbolo(t[i], ";")) ++i;
        // GO ends a batch for the client tools only: the server refuses it.
        if (i < t.size() && EsPalabra(t[i], "GO")) throw ErrorTraduccion(QStringLiteral("GO"), 102);
    }

    // Does the word at k start a statement of its own, given the statement that began at ini?
    bool CortaAqui(size_t ini, size_t k, bool vistoSet, bool vistoValues, bool vistoSelect, int casos) const
    {
        const Nodo &n = t[k];
        if (n.tipo != Palabra) return false;
        if (!(n.banderas & kSentencia)) return false;
        const QString &w = n.mayus;
        const QString &cabeza = t[ini].mayus;
        const QString previa = k > ini ? Mayus(t[k - 1]) : QString();
        if (Iguales(w, "END") || Iguales(w, "ELSE")) return casos == 0;
        if (Iguales(previa, "ON")) return false;                       // ON DELETE CASCADE
        if (Iguales(w, "SELECT")) {
            if (Iguales(previa, "UNION") || Iguales(previa, "ALL") || Iguales(previa, "EXCEPT")
                || Iguales(previa, "INTERSECT"))
                return false;
            if (Iguales(cabeza, "INSERT") && !vistoValues && !vistoSelect) return false;
            if (Iguales(cabeza, "CREATE") || Iguales(cabeza, "ALTER")) return false;
            if (Iguales(cabeza, "WITH") && !vistoSelect) return false;   // the query after a CTE
            return true;
        }
        if (Iguales(w, "SET")) return !(Iguales(cabeza, "UPDATE") && !vistoSet);
        if (Iguales(w, "IF") && Iguales(cabeza, "DROP") && k == ini + 2) return false;   // DROP TABLE IF EXISTS
        if (Iguales(w, "DROP") || Iguales(w, "ALTER") || Iguales(w, "CREATE"))
            return cabeza != QLatin1String("ALTER");
        if (Iguales(w, "OPEN") || Iguales(w, "CLOSE") || Iguales(w, "FETCH")
            || Iguales(w, "SAVE") || Iguales(w, "USE") || Iguales(w, "GRANT"))
            return false;   // only statements of their own at the start
        return true;
    }

    // End (exclusive) of the ordinary statement that starts at ini.
    size_t FinSentencia(size_t ini) const
    {
        bool vistoSet = false, vistoValues = false, vistoSelect = false;
        int casos = 0;
        size_t k = ini + 1;
        for (; k < t.size(); ++k) {
            const Nodo &n = t[k];
            if (EsSimbolo(n, ";")) break;
            if (CortaAqui(ini, k, vistoSet, vistoValues, vistoSelect, casos)) break;
            if (EsPalabra(n, "CASE")) ++casos;
            else if (EsPalabra(n, "END") && casos > 0) --casos;
            else if (EsPalabra(n, "SET")) vistoSet = true;
            else if (EsPalabra(n, "VALUES")) vistoValues = true;
            else if (EsPalabra(n, "SELECT")) vistoSelect = true;
        }
        return k;
    }

    Instruccion Una(int profundidad)
    {
        if (profundidad > kProfundidadMaxima) throw ErrorTraduccion(QStringLiteral("anidamiento de IF o BEGIN excesivo"));
        SaltaSeparadores();
        if (i >= t.size()) throw ErrorTraduccion(QStringLiteral("falta la instrucción tras IF, ELSE o BEGIN"));
        const Nodo &n = t[i];
        const QString w = Mayus(n);
        if (n.tipo != Palabra) {
            if (n.tipo == Grupo)   // a parenthesised query
                return Ordinaria();
            throw ErrorTraduccion(QStringLiteral("instrucción que empieza por ") + (n.tipo == Grupo ? QStringLiteral("(") : n.texto));
        }
        if (Iguales(w, "IF")) return Condicional(profundidad);
        if (Iguales(w, "BEGIN")) {
            if (EsPalabraEn(t, i + 1, "TRAN") || EsPalabraEn(t, i + 1, "TRANSACTION")) {
                i += 2;
                SaltaNombreTransaccion();
                Instruccion r;
                r.tipo = Instruccion::IniciaTransaccion;
                return r;
            }
            if (EsPalabraEn(t, i + 1, "TRY") || EsPalabraEn(t, i + 1, "CATCH"))
                throw ErrorTraduccion(QStringLiteral("BEGIN TRY"));
            ++i;
            Instruccion r;
            r.tipo = Instruccion::Bloque;
            for (;;) {
                SaltaSeparadores();
                if (i >= t.size()) throw ErrorTraduccion(QStringLiteral("BEGIN sin END"));
                if (EsPalabra(t[i], "END")) { ++i; break; }
                r.entonces.push_back(Una(profundidad + 1));
            }
            return r;
        }
        if (Iguales(w, "COMMIT") || Iguales(w, "ROLLBACK")) {
            ++i;
            if (EsPalabraEn(t, i, "TRAN") || EsPalabraEn(t, i, "TRANSACTION") || EsPalabraEn(t, i, "WORK")) ++i;
            SaltaNombreTransaccion();
            Instruccion r;
            r.tipo = Iguales(w, "COMMIT") ? Instruccion::ConfirmaTransaccion : Instruccion::RevierteTransaccion;
            return r;
        }
        if (Iguales(w, "SET") && i + 1 < t.size() && t[i + 1].texto.compare(QLatin1String("IDENTITY_INSERT"), Qt::CaseInsensitive) == 0)
            return IdentityInsert();
        if (Iguales(w, "EXEC") || Iguales(w, "EXECUTE")) return Llamada();
        if (Iguales(w, "SET")) {
            if (EsPalabraEn(t, i + 1, "DATEFORMAT") || EsPalabraEn(t, i + 1, "DATEFIRST") || EsPalabraEn(t, i + 1, "LANGUAGE"))
                return AjusteDeSesion();
            if (i + 1 < t.size() && t[i + 1].tipo == Palabra && (t[i + 1].banderas & kOpcion)) {
                ++i;
                OpcionesSet();
                return Instruccion();
            }
            throw ErrorTraduccion(QStringLiteral("SET ") + (i + 1 < t.size() ? t[i + 1].texto : QString()));
        }
        if (w.isEmpty()) {
            // Statements of the server that have no form here.
            static const char *const ajenas[] = {"MERGE", "THROW", "DBCC", "BULK", "REVOKE", "DENY", "CHECKPOINT", "BACKUP",
                                                 "RESTORE", "KILL", "RECONFIGURE", "SHUTDOWN", "BREAK", "CONTINUE", "RECEIVE",
                                                 "SEND", "ENABLE", "DISABLE", "READTEXT", "WRITETEXT", "UPDATETEXT", "SETUSER",
                                                 "REVERT", "LINENO"};
            for (const char *a : ajenas)
                if (n.texto.compare(QLatin1String(a), Qt::CaseInsensitive) == 0) {
                    QString nombre = n.texto.toUpper();
                    if (Iguales(nombre, "MERGE") && std::none_of(t.begin() + static_cast<long>(i), t.end(), [](const Nodo &x) { return EsSimbolo(x, ";"); }))
                        throw ErrorTraduccion(QStringLiteral("A MERGE statement must be terminated by a semi-colon (;)."), 10713);
                    if (i + 1 < t.size() && t[i + 1].tipo == Palabra && (Iguales(nombre, "DBCC") || Iguales(nombre, "BULK")))
                        nombre += QLatin1Char(' ') + t[i + 1].texto.toUpper();
                    throw ErrorTraduccion(nombre);
                }
        }
        if (Iguales(w, "DECLARE") || Iguales(w, "PRINT") || Iguales(w, "RAISERROR")
            || Iguales(w, "RETURN") || Iguales(w, "WHILE") || Iguales(w, "GOTO")
            || Iguales(w, "WAITFOR") || Iguales(w, "USE") || Iguales(w, "GRANT")
            || Iguales(w, "SAVE") || Iguales(w, "OPEN") || Iguales(w, "CLOSE")
            || Iguales(w, "FETCH") || Iguales(w, "DEALLOCATE"))
            throw ErrorTraduccion(w);
        return Ordinaria();
    }

    // SET IDENTITY_INSERT table ON | OFF: a setting of the session, which the provider keeps.
    Instruccion IdentityInsert()
    {
        i += 2;
        QString tabla;
        while (i < t.size() && (t[i].tipo == Palabra || t[i].tipo == Identificador) && !EsPalabra(t[i], "ON")) {
            tabla = NombreDe(t[i]);   // the last part of a dotted name
            ++i;
            if (EsSimboloEn(t, i, ".")) ++i;
            else break;
        }
        const bool on = EsPalabraEn(t, i, "ON");
        if (tabla.isEmpty() || !(on || (i < t.size() && t[i].texto.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)))
            throw ErrorTraduccion(QStringLiteral("SET IDENTITY_INSERT sin tabla u ON/OFF"));
        ++i;
        Instruccion r;
        r.tipo = Instruccion::Ajuste;
        r.sql = QStringLiteral("SELECT SQLSRV_IDENTITY_INSERT('%1', %2)").arg(QString(tabla).replace(QLatin1Char('\''), QLatin1String("''")),
                                                                            on ? QStringLiteral("1") : QStringLiteral("0"));
        return r;
    }

    // The table an INSERT or UPDATE writes (see Instruccion::tablaEscrita).
    static void Escritura(const Lista &s, const QString &cabeza, Instruccion &r)
    {
        if (Iguales(cabeza, "INSERT") && s.size() > 3) r.tablaEscrita = NombreDe(s[2]);
        else if (Iguales(cabeza, "UPDATE") && EsPalabraEn(s, 2, "SET")) r.tablaEscrita = NombreDe(s[1]);
    }

    // SET DATEFORMAT, DATEFIRST or LANGUAGE: the session's setting for the rest of the connection,
    // with the values the engine carries out; any other is refused by name.
    Instruccion AjusteDeSesion()
    {
        const QString opcion = t[i + 1].texto.toUpper();
        i += 2;
        if (i >= t.size() || EsSimbolo(t[i], ";")) throw ErrorTraduccion(QStringLiteral("SET ") + opcion + QStringLiteral(" sin valor"));
        const Nodo &v = t[i++];
        if (v.tipo == Variable) throw ErrorTraduccion(QStringLiteral("SET ") + opcion + QStringLiteral(" con una variable"));
        QString valor = v.texto;
        if (v.tipo == Texto && valor.size() >= 2) valor = valor.mid(1, valor.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else if (v.tipo == Identificador) valor = NombreDe(v);
        const QString minusculas = valor.toLower();
        bool valido = false;
        if (opcion == QLatin1String("DATEFORMAT")) {
            for (const char *o : {"mdy", "dmy", "ymd", "ydm", "myd", "dym"}) valido = valido || minusculas == QLatin1String(o);
        } else if (opcion == QLatin1String("DATEFIRST")) {
            bool ok = false;
            const int n = valor.toInt(&ok);
            valido = v.tipo == Numero && ok && n >= 1 && n <= 7;
        } else {
            for (const QString &o : {QStringLiteral("us_english"), QStringLiteral("english"), QStringLiteral("español"), QStringLiteral("spanish")})
                valido = valido || minusculas == o;
        }
        if (!valido) throw ErrorTraduccion(QStringLiteral("SET ") + opcion + QLatin1Char(' ') + valor);
        Instruccion r;
        r.tipo = Instruccion::Ajuste;
        r.sql = QStringLiteral("SELECT SQLSRV_AJUSTE('%1', '%2')").arg(opcion, minusculas);
        return r;
    }

    // SET options whose values the engine answers as the login's defaults; another value of one
    // that changes answers is refused by name.
    void OpcionesSet()
    {
        QStringList nombres;
        while (i < t.size() && !EsSimbolo(t[i], ";") && !(t[i].tipo == Palabra && (t[i].banderas & kSentencia))) {
            const Nodo &n = t[i++];
            if (n.tipo == Palabra && (n.banderas & kOpcion)) nombres << n.texto.toUpper();
            const bool on = EsPalabra(n, "ON");
            if (!on && !(n.tipo == Palabra && n.texto.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)) continue;
            for (const QString &o : nombres) {
                const bool predeterminado = o == QLatin1String("NUMERIC_ROUNDABORT") || o == QLatin1String("IMPLICIT_TRANSACTIONS")
                                                    || o == QLatin1String("XACT_ABORT")
                                                ? !on
                                            : o == QLatin1String("ANSI_NULLS") || o == QLatin1String("QUOTED_IDENTIFIER")
                                                    || o == QLatin1String("ANSI_WARNINGS") || o == QLatin1String("ANSI_PADDING")
                                                    || o == QLatin1String("CONCAT_NULL_YIELDS_NULL") || o == QLatin1String("ANSI_NULL_DFLT_ON")
                                                ? on
                                                : true;
                if (!predeterminado) throw ErrorTraduccion(QStringLiteral("SET ") + o + (on ? QStringLiteral(" ON") : QStringLiteral(" OFF")));
            }
            nombres.clear();
        }
    }

    void SaltaNombreTransaccion()
    {
        if (i < t.size() && (t[i].tipo == Variable || (t[i].tipo == Palabra && !(t[i].banderas & kSentencia))))
            ++i;
    }

    Instruccion Condicional(int profundidad)
    {
        ++i;   // IF
        const size_t ini = i;
        while (i < t.size() && !EsSimbolo(t[i], ";")
               && !(t[i].tipo == Palabra && (t[i].banderas & kSentencia) && !EsPalabra(t[i], "END")))
            ++i;
        if (i == ini) throw ErrorTraduccion(QStringLiteral("IF sin condición"));
        Lista cond(std::make_move_iterator(t.begin() + static_cast<long>(ini)), std::make_move_iterator(t.begin() + static_cast<long>(i)));
        if (ajenas) RevisaAjenas(cond);
        RevisaConsultas(cond, true);
        TraduceExpresiones(cond, 0);
        Instruccion r;
        r.tipo = Instruccion::Si;
        r.sql = QStringLiteral("SELECT CASE WHEN ") + Serializa(cond) + QStringLiteral(" THEN 1 ELSE 0 END");
        r.entonces.push_back(Una(profundidad + 1));
        size_t k = i;
        while (k < t.size() && EsSimbolo(t[k], ";")) ++k;
        if (EsPalabraEn(t, k, "ELSE")) {
            i = k + 1;
            r.sino.push_back(Una(profundidad + 1));
        }
        return r;
    }

    Instruccion Llamada()
    {
        ++i;   // EXEC
        if (i < t.size() && t[i].tipo == Grupo) throw ErrorTraduccion(QStringLiteral("EXEC de texto dinámico"));
        if (i < t.size() && t[i].tipo == Variable) throw ErrorTraduccion(QStringLiteral("EXEC con variable"));
        QString nombre;
        while (i < t.size() && (t[i].tipo == Palabra || t[i].tipo == Identificador)) {
            QString parte = t[i].texto;
            if (t[i].tipo == Identificador) parte = parte.mid(1, parte.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            nombre = parte;   // the last part of a dotted name
            ++i;
            if (EsSimboloEn(t, i, ".")) ++i;
            else break;
        }
        if (nombre.isEmpty()) throw ErrorTraduccion(QStringLiteral("EXEC sin procedimiento"));
        Instruccion r;
        r.tipo = Instruccion::Procedimiento;
        r.nombre = nombre;
        bool esperaValor = true;
        while (i < t.size()) {
            const Nodo &a = t[i];
            if (EsSimbolo(a, ";")) break;
            if (esperaValor) {
                if (a.tipo == Texto) {
                    QString v = a.texto.mid(1, a.texto.size() - 2);
                    v.replace(QLatin1String("''"), QLatin1String("'"));
                    r.argumentos << v;
                } else if (a.tipo == Numero) {
                    r.argumentos << a.texto;
                } else if (EsSimbolo(a, "-") && i + 1 < t.size() && t[i + 1].tipo == Numero) {
                    r.argumentos << QLatin1Char('-') + t[++i].texto;
                } else if (EsPalabra(a, "NULL")) {
                    r.argumentos << QString();
                } else if (a.tipo == Variable) {
                    throw ErrorTraduccion(QStringLiteral("EXEC con parámetros con nombre"));
                } else if (a.tipo == Palabra && !(a.banderas & kSentencia)) {
                    r.argumentos << a.texto;   // SQL Server takes a bare word as text
                } else {
                    break;
                }
                esperaValor = false;
                ++i;
            } else {
                if (!EsSimbolo(a, ",")) break;
                esperaValor = true;
                ++i;
            }
        }
        if (esperaValor && !r.argumentos.isEmpty()) throw ErrorTraduccion(QStringLiteral("EXEC con un argumento vacío"));
        return r;
    }

    // A column type the engine does not keep as the server does: datetimeoffset (its values compare
    // on their UTC time, kept with their offset).
    static void TiposNoSoportados(const Lista &columnas, size_t desde)
    {
        for (size_t k = desde; k < columnas.size(); ++k)
            if (columnas[k].tipo == Palabra && columnas[k].texto.compare(QLatin1String("DATETIMEOFFSET"), Qt::CaseInsensitive) == 0)
                throw ErrorTraduccion(QStringLiteral("columna de tipo datetimeoffset"));
    }

    // CREATE TABLE: a text column without a collation of its own takes the database's, as on
    // the server (its texts then group, sort and compare as the server's do).
    static void ColacionDeColumnas(Lista &s)
    {
        size_t g = 2;
        while (g < s.size() && s[g].tipo != Grupo) ++g;
        if (g >= s.size()) return;
        TiposNoSoportados(s[g].hijos, 0);
        ColacionDeTextos(s[g].hijos, 0);
        Identidades(s[g].hijos, 0, true);
    }

    // The text types of the column definitions in columnas from desde on.
    static void ColacionDeTextos(Lista &columnas, size_t desde)
    {
        for (size_t k = desde; k < columnas.size(); ++k) {
            const Nodo &n = columnas[k];
            if (n.tipo != Palabra || k == desde || EsSimbolo(columnas[k - 1], ",")) continue;   // a column's name, not its type
            static const char *const textos[] = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT"};
            bool texto = false;
            for (const char *t : textos) texto = texto || n.texto.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
            if (!texto) continue;
            size_t tras = k + 1;
            if (tras < columnas.size() && columnas[tras].tipo == Grupo) {
                // (max): the engine takes only a number there; the largest one stands for it
                Lista &largo = columnas[tras].hijos;
                if (largo.size() == 1 && largo[0].tipo == Palabra && largo[0].texto.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0)
                    largo[0] = Nodo{Numero, QStringLiteral("2147483647"), {}};
                ++tras;
            }
            Lista marca = LargoMaximo(columnas, k);
            if (!EsPalabraEn(columnas, tras, "COLLATE")) {
                columnas.insert(columnas.begin() + static_cast<long>(tras), Nodo{Palabra, QStringLiteral("COLLATE"), {}});
                Renombra(columnas[tras], QStringLiteral("COLLATE"));
                columnas.insert(columnas.begin() + static_cast<long>(tras) + 1, Nodo{Palabra, QStringLiteral("SQLSRV"), {}});
            }
            tras += 2;
            columnas.insert(columnas.begin() + static_cast<long>(tras), std::make_move_iterator(marca.begin()), std::make_move_iterator(marca.end()));
            k = tras + marca.size() - 1;
        }
    }

    static bool EsLaPalabra(const Nodo &n, const char *w)
    {
        return n.tipo == Palabra && n.texto.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // IDENTITY in the column definitions from desde on: the engine numbers rows only in an INTEGER
    // PRIMARY KEY AUTOINCREMENT column, which an int IDENTITY[(1,1)] primary key of CREATE TABLE
    // becomes; any other IDENTITY is refused by name.
    static void Identidades(Lista &columnas, size_t desde, bool creaTabla)
    {
        for (size_t k = desde; k < columnas.size(); ++k) {
            if (!EsLaPalabra(columnas[k], "IDENTITY")) continue;
            size_t ini = k, fin = k;
            while (ini > desde && !EsSimbolo(columnas[ini - 1], ",")) --ini;
            while (fin < columnas.size() && !EsSimbolo(columnas[fin], ",")) ++fin;
            bool admitida = creaTabla && k == ini + 2 && (EsLaPalabra(columnas[k - 1], "INT") || EsLaPalabra(columnas[k - 1], "INTEGER"));
            size_t tras = k + 1;
            if (tras < fin && columnas[tras].tipo == Grupo) {
                const Lista &g = columnas[tras].hijos;
                admitida = admitida && g.size() == 3 && g[0].tipo == Numero && g[0].texto == QLatin1String("1") && EsSimbolo(g[1], ",")
                           && g[2].tipo == Numero && g[2].texto == QLatin1String("1");
                ++tras;
            }
            size_t clave = 0;
            for (size_t m = tras; m + 1 < fin && !clave; ++m)
                if (EsLaPalabra(columnas[m], "PRIMARY") && EsLaPalabra(columnas[m + 1], "KEY")) clave = m + 1;
            if (!admitida || !clave) throw ErrorTraduccion(QStringLiteral("IDENTITY fuera de una clave primaria int IDENTITY(1,1)"));
            columnas.insert(columnas.begin() + static_cast<long>(clave) + 1, Nodo{Palabra, QStringLiteral("AUTOINCREMENT"), {}});
            columnas.erase(columnas.begin() + static_cast<long>(k), columnas.begin() + static_cast<long>(tras));
            columnas[k - 1] = Nodo{Palabra, QStringLiteral("INTEGER"), {}};
        }
    }

    // For the text type at k of a column definition: CONSTRAINT "trunc_column" CHECK (length(column)
    // <= n), the width the server enforces (the provider reports its failure as a truncation);
    // nothing for (max), text and ntext. char and varchar without a length hold one character.
    static Lista LargoMaximo(const Lista &columnas, size_t k)
    {
        const Nodo &tipo = columnas[k], &nombre = columnas[k - 1];
        if (tipo.texto.endsWith(QLatin1String("TEXT"), Qt::CaseInsensitive)) return {};
        if (nombre.tipo != Palabra && nombre.tipo != Identificador) return {};
        QString largo = QStringLiteral("1");
        if (k + 1 < columnas.size() && columnas[k + 1].tipo == Grupo) {
            const Lista &g = columnas[k + 1].hijos;
            if (g.size() != 1 || g[0].tipo != Numero || g[0].texto.size() > 4) return {};   // (max)
            largo = g[0].texto;
        }
        Lista l;
        l.push_back(Nodo{Palabra, QStringLiteral("CONSTRAINT"), {}});
        l.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(QStringLiteral("trunc_") + NombreDe(nombre)), {}});
        l.push_back(Nodo{Palabra, QStringLiteral("CHECK"), {}});
        Lista condicion;
        condicion.push_back(Nodo{Palabra, QStringLiteral("length"), {}});
        condicion.push_back(Nodo{Grupo, QString(), {nombre}});
        condicion.push_back(Nodo{Simbolo, QStringLiteral("<="), {}});
        condicion.push_back(Nodo{Numero, largo, {}});
        l.push_back(Nodo{Grupo, QString(), std::move(condicion)});
        return l;
    }

    // INSERT INTO t [(columns)] VALUES ... or SELECT ... at k: rows of one size (10709), 1000 at most
    // (10738), and with a column list as many values as columns (109, 110; 120, 121 for a SELECT).
    static void CuentaValores(const Lista &s, size_t k)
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

    // Whether the statement writes values ConvierteValores converts (INSERT ... VALUES or SELECT,
    // UPDATE ... SET), and their types, in the order it meets them.
    static void TiposDeValores(const Lista &s, const QString &cabeza, Instruccion &r)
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

    Instruccion Ordinaria()
    {
        const size_t ini = i;
        const size_t fin = FinSentencia(ini);
        i = fin;
        const QString cabeza = Mayus(t[ini]);
        Lista s(std::make_move_iterator(t.begin() + static_cast<long>(ini)), std::make_move_iterator(t.begin() + static_cast<long>(fin)));
        Instruccion r;
        r.tipo = Instruccion::Sentencia;
        if (Iguales(cabeza, "TRUNCATE")) {
            if (!EsPalabraEn(s, 1, "TABLE")) throw ErrorTraduccion(QStringLiteral("TRUNCATE"));
            r.previa = RevisionDeTruncado(s);
            Renombra(s[0], QStringLiteral("DELETE"));
            Renombra(s[1], QStringLiteral("FROM"));
        }
        if (Iguales(cabeza, "DELETE") && EsPalabraEn(s, 1, "TOP"))
            throw ErrorTraduccion(QStringLiteral("DELETE TOP ") + (s.size() > 2 ? Serializa(Lista(s.begin() + 2, s.begin() + 3)) : QString()));
        if (Iguales(cabeza, "DELETE")) {
            // DELETE t WHERE ... ; DELETE [FROM] t FROM t JOIN ... has no SQLite form.
            for (size_t m = 2; m < s.size(); ++m)
                if (EsPalabra(s[m], "FROM")) throw ErrorTraduccion(QStringLiteral("DELETE con FROM y JOIN"));
            if (!EsPalabraEn(s, 1, "FROM")) s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("FROM"), {}});
        }
        if (Iguales(cabeza, "UPDATE")) {
            if (ajenas) AsignacionesCompuestas(s);
            // UPDATE t SET ... FROM t JOIN ...: SQLite reads its FROM otherwise (the table named again is another).
            for (size_t m = 2; m < s.size(); ++m) {
                if (s[m].tipo != Palabra || !(s[m].banderas & kClave)) continue;
                if (EsPalabra(s[m], "WHERE")) break;
                if (EsPalabra(s[m], "FROM")) throw ErrorTraduccion(QStringLiteral("UPDATE con FROM"));
            }
        }
        QString despues;   // statements the keys of a table or index add after it
        if ((Iguales(cabeza, "CREATE") || Iguales(cabeza, "ALTER") || Iguales(cabeza, "DROP")) && s.size() > 1) {
            // Objects the engine does not keep, and the changes of a table it cannot make.
            static const char *const objetos[] = {"PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "SCHEMA", "SEQUENCE", "TYPE",
                                                  "SYNONYM", "DATABASE", "LOGIN", "USER", "ROLE", "STATISTICS", "FULLTEXT",
                                                  "ASSEMBLY", "AGGREGATE", "RULE", "DEFAULT", "PARTITION", "XML", "SPATIAL",
                                                  "COLUMNSTORE"};
            if (EsPalabraEn(s, 1, "OR")) throw ErrorTraduccion(QStringLiteral("CREATE OR ALTER"));
            for (const char *o : objetos)
                if (s[1].tipo == Palabra && s[1].texto.compare(QLatin1String(o), Qt::CaseInsensitive) == 0)
                    throw ErrorTraduccion(Mayus(s[0]) + QLatin1Char(' ') + s[1].texto.toUpper());
            if (Iguales(cabeza, "ALTER") && EsPalabraEn(s, 1, "VIEW")) throw ErrorTraduccion(QStringLiteral("ALTER VIEW"));
            if (Iguales(cabeza, "ALTER") && EsPalabraEn(s, 1, "TABLE") && EsPalabraEn(s, 3, "ALTER"))
                throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ALTER COLUMN"));
            despues = ClavesDeEsquema(s, r.previa);
        }
        if (Iguales(cabeza, "INSERT") && !EsPalabraEn(s, 1, "INTO"))
            s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("INTO"), {}});
        if (Iguales(cabeza, "SELECT")) {
            for (size_t m = 1; m < s.size(); ++m) {
                if (EsPalabra(s[m], "FROM")) break;
                if (EsPalabra(s[m], "INTO")) throw ErrorTraduccion(QStringLiteral("SELECT INTO"));
            }
        }
        if (Iguales(cabeza, "CREATE") && EsPalabraEn(s, 1, "TABLE")) ColacionDeColumnas(s);
        if (Iguales(cabeza, "ALTER") && EsPalabraEn(s, 1, "TABLE") && s.size() > 4 && s[3].texto.compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0) {
            TiposNoSoportados(s, 4);
            ColacionDeTextos(s, 4);
            Identidades(s, 4, false);
        }
        if (ajenas) RevisaAjenas(s);
        RevisaConsultas(s);
        tUnionesLargas = false;
        TraduceExpresiones(s, 0);
        TiposDeValores(s, cabeza, r);
        Escritura(s, cabeza, r);
        if (Iguales(cabeza, "TRUNCATE") && s.size() > 2) {
            r.tablaEscrita = NombreDe(s[2]);
            r.trunca = true;
        }
        r.esDml = Iguales(cabeza, "INSERT") || Iguales(cabeza, "UPDATE") || Iguales(cabeza, "DELETE")
            || Iguales(cabeza, "TRUNCATE");
        if (!s.empty() && EsPalabra(s[0], "SELECT")) {   // a query in parentheses starts with SELECT now
            const UsaDerivadas derivadas(s);   // a derived table's columns have their own types
            r.tiposResultado = TiposDeResultado(s);
        }
        if (tUnionesLargas) PartaUnionesLargas(s);   // after the types were read from the queries as written
        r.sql = Serializa(s);
        r.sql += despues;
        if (r.escribeValores && Releibles(s)) {
            r.nodosValores = std::make_shared<NodosDeValores>();
            r.nodosValores->sql = r.sql;
            r.nodosValores->nodos = std::move(s);
        }
        return r;
    }
};

} // namespace

std::vector<Instruccion> TraductorSqlServer::Traduce(const QString &texto, TiposDeColumnas *tipos)
{
    const UsaTipos usa(tipos);
    bool ajenas = false;
    Lista l = LeeNodos(texto, false, &ajenas);
    Analizador a(std::move(l), ajenas);
    return a.Todo();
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

std::vector<Instruccion> TraductorSqlServer::TraduceForma(const QString &forma, TiposDeColumnas *tipos)
{
    const UsaTipos usa(tipos);
    bool ajenas = false;
    Lista l = LeeNodos(forma, true, &ajenas);
    Analizador a(std::move(l), ajenas);
    return a.Todo();
}

QString TraductorSqlServer::TablaBase(const QString &select)
{
    Lista l;
    try {
        l = LeeNodos(select);
    } catch (const ErrorTraduccion &) {
        return QString();
    }
    size_t k = 0;
    while (k < l.size() && !EsPalabra(l[k], "FROM")) ++k;
    if (k >= l.size() || !EsPalabra(l[0], "SELECT")) return QString();
    ++k;
    QString nombre;
    while (k < l.size() && (l[k].tipo == Palabra || l[k].tipo == Identificador)) {
        if (l[k].tipo == Palabra && EsClave(l[k])) break;
        nombre = l[k].texto;
        if (l[k].tipo == Identificador)
            nombre = nombre.mid(1, nombre.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        ++k;
        if (EsSimboloEn(l, k, ".")) ++k;
        else break;
    }
    if (nombre.isEmpty()) return QString();
    // A join or a list of tables has no single base table.
    for (size_t m = k; m < l.size(); ++m) {
        if (EsPalabra(l[m], "JOIN") || EsSimbolo(l[m], ",") || EsPalabra(l[m], "UNION")) return QString();
        if (EsPalabra(l[m], "WHERE") || EsPalabra(l[m], "ORDER") || EsPalabra(l[m], "GROUP")) break;
    }
    return nombre;
}

QString TraductorSqlServer::CitaIdentificador(const QString &nombre)
{
    QString n = nombre;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace ADODB
