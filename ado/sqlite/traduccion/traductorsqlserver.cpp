#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include "ado/sqlite/traduccion/nodostsql.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ADODB {

using namespace tsql;

namespace {

// ---- column definitions of CREATE TABLE and ALTER TABLE ... ADD ----------------------------

// A column type the engine does not keep as the server does: datetimeoffset (its values compare
// on their UTC time, kept with their offset).
void TiposNoSoportados(const Lista &columnas, size_t desde)
{
    for (size_t k = desde; k < columnas.size(); ++k)
        if (columnas[k].tipo == Palabra && columnas[k].texto.compare(QLatin1String("DATETIMEOFFSET"), Qt::CaseInsensitive) == 0)
            throw ErrorTraduccion(QStringLiteral("columna de tipo datetimeoffset"));
}

// For the text type at k of a column definition: CONSTRAINT "trunc_column" CHECK (length(column)
// <= n), the width the server enforces (the provider reports its failure as a truncation);
// nothing for (max), text and ntext. char and varchar without a length hold one character.
Lista LargoMaximo(const Lista &columnas, size_t k)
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
    l.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(QStringLiteral("trunc_") + NombreSinCitar(nombre)), {}});
    l.push_back(Nodo{Palabra, QStringLiteral("CHECK"), {}});
    Lista condicion;
    condicion.push_back(Nodo{Palabra, QStringLiteral("length"), {}});
    condicion.push_back(Nodo{Grupo, QString(), {nombre}});
    condicion.push_back(Nodo{Simbolo, QStringLiteral("<="), {}});
    condicion.push_back(Nodo{Numero, largo, {}});
    l.push_back(Nodo{Grupo, QString(), std::move(condicion)});
    return l;
}

// The text types of the column definitions in columnas from desde on.
void ColacionDeTextos(Lista &columnas, size_t desde)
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

bool EsLaPalabra(const Nodo &n, const char *w)
{
    return n.tipo == Palabra && n.texto.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// IDENTITY in the column definitions from desde on: the engine numbers rows only in an INTEGER
// PRIMARY KEY AUTOINCREMENT column, which an int IDENTITY[(1,1)] primary key of CREATE TABLE
// becomes; any other IDENTITY is refused by name.
void Identidades(Lista &columnas, size_t desde, bool creaTabla)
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

// CREATE TABLE: a text column without a collation of its own takes the database's, as on
// the server (its texts then group, sort and compare as the server's do).
void ColacionDeColumnas(Lista &s)
{
    size_t g = 2;
    while (g < s.size() && s[g].tipo != Grupo) ++g;
    if (g >= s.size()) return;
    TiposNoSoportados(s[g].hijos, 0);
    ColacionDeTextos(s[g].hijos, 0);
    Identidades(s[g].hijos, 0, true);
}

// ---- the steps of an ordinary statement ---------------------------------------------------

// TRUNCATE TABLE t → DELETE FROM t (Instruccion::trunca: the identity starts again).
void TruncateComoDelete(Lista &s)
{
    if (!EsPalabraEn(s, 1, "TABLE")) throw ErrorTraduccion(QStringLiteral("TRUNCATE"));
    Renombra(s[0], QStringLiteral("DELETE"));
    Renombra(s[1], QStringLiteral("FROM"));
}

// DELETE t WHERE ... → DELETE FROM t WHERE ...; DELETE TOP and DELETE [FROM] t FROM t JOIN ... have
// no SQLite form.
void PreparaDelete(Lista &s)
{
    if (EsPalabraEn(s, 1, "TOP"))
        throw ErrorTraduccion(QStringLiteral("DELETE TOP ") + (s.size() > 2 ? Serializa(Lista(s.begin() + 2, s.begin() + 3)) : QString()));
    for (size_t m = 2; m < s.size(); ++m)
        if (EsPalabra(s[m], "FROM")) throw ErrorTraduccion(QStringLiteral("DELETE con FROM y JOIN"));
    if (!EsPalabraEn(s, 1, "FROM")) s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("FROM"), {}});
}

// UPDATE: its compound assignments (a += e) written out; UPDATE t SET ... FROM t JOIN ... is
// refused, SQLite reads its FROM otherwise (the table named again is another).
void PreparaUpdate(Lista &s, bool ajenas)
{
    if (ajenas) AsignacionesCompuestas(s);
    for (size_t m = 2; m < s.size(); ++m) {
        if (s[m].tipo != Palabra || !(s[m].banderas & kClave)) continue;
        if (EsPalabra(s[m], "WHERE")) break;
        if (EsPalabra(s[m], "FROM")) throw ErrorTraduccion(QStringLiteral("UPDATE con FROM"));
    }
}

// CREATE, ALTER or DROP: objects the engine does not keep and the changes of a table it cannot
// make are refused by name; gives the statements the keys of a table or index add after it, and
// sets previa (see Instruccion::previa).
QString PreparaEsquema(Lista &s, const QString &cabeza, QString &previa)
{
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
    return ClavesDeEsquema(s, previa);
}

// SELECT ... INTO makes a table, which the engine does not do.
void RevisaSelectInto(const Lista &s)
{
    for (size_t m = 1; m < s.size(); ++m) {
        if (EsPalabra(s[m], "FROM")) break;
        if (EsPalabra(s[m], "INTO")) throw ErrorTraduccion(QStringLiteral("SELECT INTO"));
    }
}

// The column definitions of CREATE TABLE and ALTER TABLE ... ADD.
void DefinicionesDeColumnas(Lista &s, const QString &cabeza)
{
    if (Iguales(cabeza, "CREATE") && EsPalabraEn(s, 1, "TABLE")) ColacionDeColumnas(s);
    if (Iguales(cabeza, "ALTER") && EsPalabraEn(s, 1, "TABLE") && s.size() > 4 && s[3].texto.compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0) {
        TiposNoSoportados(s, 4);
        ColacionDeTextos(s, 4);
        Identidades(s, 4, false);
    }
}

// What the statement s, which starts with cabeza, needs before its expressions are translated:
// the form SQLite has for it, or a refusal by name. Gives the statements the keys of a table or
// index add after it ("" when none), and sets previa (see Instruccion::previa).
QString PreparaSentencia(Lista &s, const QString &cabeza, bool ajenas, QString &previa)
{
    if (Iguales(cabeza, "TRUNCATE")) {
        previa = RevisionDeTruncado(s);
        TruncateComoDelete(s);
    }
    if (Iguales(cabeza, "DELETE")) PreparaDelete(s);
    if (Iguales(cabeza, "UPDATE")) PreparaUpdate(s, ajenas);
    QString despues;
    if ((Iguales(cabeza, "CREATE") || Iguales(cabeza, "ALTER") || Iguales(cabeza, "DROP")) && s.size() > 1)
        despues = PreparaEsquema(s, cabeza, previa);
    if (Iguales(cabeza, "INSERT") && !EsPalabraEn(s, 1, "INTO"))
        s.insert(s.begin() + 1, Nodo{Palabra, QStringLiteral("INTO"), {}});
    if (Iguales(cabeza, "SELECT")) RevisaSelectInto(s);
    DefinicionesDeColumnas(s, cabeza);
    return despues;
}

// What the program needs to know of the translated statement s besides its text: the values it
// writes, the table it writes, whether it counts rows, the types of the columns it gives.
void DescribeSentencia(const Lista &s, const QString &cabeza, Instruccion &r)
{
    TiposDeValores(s, cabeza, r);
    if (Iguales(cabeza, "INSERT") && s.size() > 3) r.tablaEscrita = NombreSinCitar(s[2]);
    else if (Iguales(cabeza, "UPDATE") && EsPalabraEn(s, 2, "SET")) r.tablaEscrita = NombreSinCitar(s[1]);
    if (Iguales(cabeza, "TRUNCATE") && s.size() > 2) {
        r.tablaEscrita = NombreSinCitar(s[2]);
        r.trunca = true;
    }
    r.esDml = Iguales(cabeza, "INSERT") || Iguales(cabeza, "UPDATE") || Iguales(cabeza, "DELETE")
        || Iguales(cabeza, "TRUNCATE");
    if (!s.empty() && EsPalabra(s[0], "SELECT")) {   // a query in parentheses starts with SELECT now
        const UsaDerivadas derivadas(s);   // a derived table's columns have their own types
        r.tiposResultado = TiposDeResultado(s);
    }
}

// ---- the batch read statement by statement, IF and BEGIN ... END around them -------------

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
        if (Iguales(w, "BEGIN")) return Comienzo(profundidad);
        if (Iguales(w, "COMMIT") || Iguales(w, "ROLLBACK")) return FinDeTransaccion(Iguales(w, "COMMIT"));
        if (Iguales(w, "EXEC") || Iguales(w, "EXECUTE")) return Llamada();
        if (Iguales(w, "SET")) return Set();
        RevisaSinForma(n, w);
        return Ordinaria();
    }

    // BEGIN TRAN[SACTION] [name], or BEGIN ... END: a block of statements. BEGIN TRY is refused.
    Instruccion Comienzo(int profundidad)
    {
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

    // COMMIT or ROLLBACK [TRAN | TRANSACTION | WORK] [name].
    Instruccion FinDeTransaccion(bool confirma)
    {
        ++i;
        if (EsPalabraEn(t, i, "TRAN") || EsPalabraEn(t, i, "TRANSACTION") || EsPalabraEn(t, i, "WORK")) ++i;
        SaltaNombreTransaccion();
        Instruccion r;
        r.tipo = confirma ? Instruccion::ConfirmaTransaccion : Instruccion::RevierteTransaccion;
        return r;
    }

    // SET IDENTITY_INSERT, the session's settings and the options the engine answers alike; any
    // other SET is refused by name.
    Instruccion Set()
    {
        if (i + 1 < t.size() && t[i + 1].texto.compare(QLatin1String("IDENTITY_INSERT"), Qt::CaseInsensitive) == 0)
            return IdentityInsert();
        if (EsPalabraEn(t, i + 1, "DATEFORMAT") || EsPalabraEn(t, i + 1, "DATEFIRST") || EsPalabraEn(t, i + 1, "LANGUAGE"))
            return AjusteDeSesion();
        if (i + 1 < t.size() && t[i + 1].tipo == Palabra && (t[i + 1].banderas & kOpcion)) {
            ++i;
            OpcionesSet();
            return Instruccion();
        }
        throw ErrorTraduccion(QStringLiteral("SET ") + (i + 1 < t.size() ? t[i + 1].texto : QString()));
    }

    // Statements of the server that have no form here (n, upper-cased w), refused by name.
    void RevisaSinForma(const Nodo &n, const QString &w) const
    {
        if (w.isEmpty()) {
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
    }

    // SET IDENTITY_INSERT table ON | OFF: a setting of the session, which the provider keeps.
    Instruccion IdentityInsert()
    {
        i += 2;
        QString tabla;
        while (i < t.size() && (t[i].tipo == Palabra || t[i].tipo == Identificador) && !EsPalabra(t[i], "ON")) {
            tabla = NombreSinCitar(t[i]);   // the last part of a dotted name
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
        else if (v.tipo == Identificador) valor = NombreSinCitar(v);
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

    // IF condition statement [ELSE statement]: the condition becomes a SELECT giving 1 or 0.
    Instruccion Condicional(int profundidad)
    {
        ++i;   // IF
        const size_t ini = i;
        while (i < t.size() && !EsSimbolo(t[i], ";")
               && !(t[i].tipo == Palabra && (t[i].banderas & kSentencia) && !EsPalabra(t[i], "END")))
            ++i;
        if (i == ini) throw ErrorTraduccion(QStringLiteral("IF sin condición"));
        Lista cond = Tramo(ini, i);
        if (ajenas) RevisaAjenas(cond);
        RevisaConsultas(cond, true);
        TraduceExpresiones(cond, 0);
        Instruccion r;
        r.tipo = Instruccion::Si;
        r.sql = QStringLiteral("SELECT CASE WHEN ") % Serializa(cond) % QStringLiteral(" THEN 1 ELSE 0 END");   // one allocation
        r.entonces.push_back(Una(profundidad + 1));
        size_t k = i;
        while (k < t.size() && EsSimbolo(t[k], ";")) ++k;
        if (EsPalabraEn(t, k, "ELSE")) {
            i = k + 1;
            r.sino.push_back(Una(profundidad + 1));
        }
        return r;
    }

    // EXEC [schema.]procedure [value, ...]: a call of a procedure the provider carries out.
    Instruccion Llamada()
    {
        ++i;   // EXEC
        if (i < t.size() && t[i].tipo == Grupo) throw ErrorTraduccion(QStringLiteral("EXEC de texto dinámico"));
        if (i < t.size() && t[i].tipo == Variable) throw ErrorTraduccion(QStringLiteral("EXEC con variable"));
        Instruccion r;
        r.tipo = Instruccion::Procedimiento;
        r.nombre = NombreDeProcedimiento();
        bool esperaValor = true;
        while (i < t.size()) {
            const Nodo &a = t[i];
            if (EsSimbolo(a, ";")) break;
            if (esperaValor) {
                if (!LeeArgumento(r.argumentos)) break;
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

    // The procedure's name after EXEC: the last part of a dotted name, without quotes.
    QString NombreDeProcedimiento()
    {
        QString nombre;
        while (i < t.size() && (t[i].tipo == Palabra || t[i].tipo == Identificador)) {
            QString parte = t[i].texto;
            if (t[i].tipo == Identificador) parte = parte.mid(1, parte.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            nombre = parte;
            ++i;
            if (EsSimboloEn(t, i, ".")) ++i;
            else break;
        }
        if (nombre.isEmpty()) throw ErrorTraduccion(QStringLiteral("EXEC sin procedimiento"));
        return nombre;
    }

    // The argument at i, unquoted, added to argumentos (a null QString for NULL); false when no
    // value stands there. A negative number takes its sign's node too.
    bool LeeArgumento(QStringList &argumentos)
    {
        const Nodo &a = t[i];
        if (a.tipo == Texto) {
            QString v = a.texto.mid(1, a.texto.size() - 2);
            v.replace(QLatin1String("''"), QLatin1String("'"));
            argumentos << v;
        } else if (a.tipo == Numero) {
            argumentos << a.texto;
        } else if (EsSimbolo(a, "-") && i + 1 < t.size() && t[i + 1].tipo == Numero) {
            argumentos << QLatin1Char('-') + t[++i].texto;
        } else if (EsPalabra(a, "NULL")) {
            argumentos << QString();
        } else if (a.tipo == Variable) {
            throw ErrorTraduccion(QStringLiteral("EXEC con parámetros con nombre"));
        } else if (a.tipo == Palabra && !(a.banderas & kSentencia)) {
            argumentos << a.texto;   // SQL Server takes a bare word as text
        } else {
            return false;
        }
        return true;
    }

    // The nodes [a, b) taken out of t, with room for what the translation adds.
    Lista Tramo(size_t a, size_t b)
    {
        Lista r;
        r.reserve(b - a + (b - a) / 2 + 8);
        r.insert(r.end(), std::make_move_iterator(t.begin() + static_cast<long>(a)), std::make_move_iterator(t.begin() + static_cast<long>(b)));
        return r;
    }

    // Any other statement, to its end: prepared for its kind, its expressions translated, then described.
    Instruccion Ordinaria()
    {
        const size_t ini = i;
        const size_t fin = FinSentencia(ini);
        i = fin;
        const QString cabeza = Mayus(t[ini]);
        Lista s = Tramo(ini, fin);
        Instruccion r;
        r.tipo = Instruccion::Sentencia;
        const QString despues = PreparaSentencia(s, cabeza, ajenas, r.previa);
        if (ajenas) RevisaAjenas(s);
        RevisaConsultas(s);
        tUnionesLargas = false;
        TraduceExpresiones(s, 0);
        DescribeSentencia(s, cabeza, r);
        if (tUnionesLargas) PartaUnionesLargas(s);   // after the types were read from the queries as written
        r.sql = Serializa(s);
        r.sql += despues;
        GuardaNodosDeValores(r, s);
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
