// Keys as the server keeps them. A PRIMARY KEY makes its columns NOT NULL. A UNIQUE constraint or
// unique index takes one NULL only (SQLite takes any number): each gets a second unique index,
// partial, over the rows with a NULL in its columns, which compares NULL as a value; it is named
// after the key with "$nulos". Every UNIQUE constraint carries a name, which the provider gives
// in 2627; a unique index (2601) made by ALTER TABLE ADD CONSTRAINT carries the mark
// /* UNIQUE KEY */ in its text. CLUSTERED, NONCLUSTERED, INCLUDE and the storage options (WITH,
// ON a filegroup), which change no answer, are left out; an option that changes answers
// (IGNORE_DUP_KEY = ON, ...) is refused by name.
// What the server refuses of a definition is refused with its number: a column named twice
// (2705), two primary keys (8110), an identity column it does not take (2744, 2749, 8147, 1754).
// What it refuses for the schema or the rows a statement meets is checked when the statement
// runs (Instruccion::previa): a foreign key to columns that are no key (1767, 1770, 1773, 1776),
// a table a foreign key refers to dropped or truncated (3726, 4712), a table or view dropped that
// is not there (3701, 3705), an index named twice on a table (1913) or on a missing column (1911),
// a NOT NULL column added without a default to a table with rows (4901), a primary key added to a
// table that has one (1779), a CHECK added over rows that break it (547).
#include "ado/sqlite/traduccion/nodostsql.h"

namespace ADODB {
namespace tsql {

namespace {

bool Es(const Nodo &n, const char *w)
{
    const QLatin1String p(w);
    return n.tipo == Palabra && n.texto.size() == p.size() && n.texto.compare(p, Qt::CaseInsensitive) == 0;
}
bool EsEn(const Lista &l, size_t k, const char *w) { return k < l.size() && Es(l[k], w); }

Nodo Palabra_(const char *w)
{
    Nodo n{Palabra, QString(), {}};
    Renombra(n, QString::fromLatin1(w));
    return n;
}

[[noreturn]] void Rechaza(const QString &mensaje, long numero) { throw ErrorTraduccion(mensaje, numero); }

// A text literal of the native statement.
QString Literal(const QString &texto) { return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// SQLSRV_FALLA(number, 'words'): the server's failure, raised where a check finds it.
QString Falla(long numero, const QString &texto)
{
    return QStringLiteral("SQLSRV_FALLA(%1, %2)").arg(numero).arg(Literal(texto));
}

// The last part of the dotted name at k (dbo.t: t); k ends past it.
QString NombreCompuesto(const Lista &l, size_t &k)
{
    QString nombre;
    while (k < l.size() && (l[k].tipo == Palabra || l[k].tipo == Identificador)) {
        nombre = NombreSinCitar(l[k]);
        ++k;
        if (k + 1 < l.size() && EsSimbolo(l[k], ".")) ++k;
        else break;
    }
    return nombre;
}

// Whether the item of a table's definition at a is a table constraint, not a column.
bool EsRestriccion(const Lista &l, size_t a)
{
    return EsPalabra(l[a], "CONSTRAINT") || EsEn(l, a, "PRIMARY") || EsEn(l, a, "UNIQUE") || EsEn(l, a, "FOREIGN")
        || EsEn(l, a, "CHECK") || EsEn(l, a, "INDEX");
}

// The names of a column list (a, b DESC, c); empty when it is none.
QStringList Columnas(const Nodo &g)
{
    QStringList r;
    if (g.tipo != Grupo) return r;
    for (const auto &[a, b] : Partes(g.hijos, 0, g.hijos.size())) {
        size_t fin = b;
        if (fin > a + 1 && (EsPalabra(g.hijos[fin - 1], "ASC") || EsPalabra(g.hijos[fin - 1], "DESC"))) --fin;
        const QString nombre = fin == a + 1 ? NombreSinCitar(g.hijos[a]) : QString();
        if (nombre.isEmpty()) return {};
        r << nombre;
    }
    return r;
}

// The unique index over the rows that have a NULL in the key's columns, comparing NULL as a value.
QString IndiceDeNulos(const QString &clave, const QString &tabla, const QStringList &columnas, const QString &filtro,
                      const QString &marca)
{
    QStringList partes, nulos;
    for (const QString &c : columnas) {
        const QString q = TraductorSqlServer::CitaIdentificador(c);
        partes << q + QStringLiteral(" IS NULL") << QStringLiteral("ifnull(%1, 0) COLLATE SQLSRV").arg(q);
        nulos << q + QStringLiteral(" IS NULL");
    }
    QString donde = QLatin1Char('(') + nulos.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (!filtro.isEmpty()) donde += QStringLiteral(" AND (") + filtro + QLatin1Char(')');
    return QStringLiteral("; CREATE UNIQUE INDEX %1 ON %2 (%3) WHERE %4%5")
        .arg(TraductorSqlServer::CitaIdentificador(clave + QStringLiteral("$nulos")), TraductorSqlServer::CitaIdentificador(tabla),
             partes.join(QStringLiteral(", ")), donde, marca);
}

// Takes out CLUSTERED or NONCLUSTERED at k.
void SinAgrupacion(Lista &l, size_t k)
{
    if (EsEn(l, k, "CLUSTERED") || EsEn(l, k, "NONCLUSTERED")) l.erase(l.begin() + static_cast<long>(k));
}

// WITH (options) of an index or a table: those that change answers are refused by name.
void RevisaOpciones(const Lista &g)
{
    static const char *const cambian[] = {"IGNORE_DUP_KEY", "DROP_EXISTING", "SYSTEM_VERSIONING", "LEDGER"};
    for (const auto &[a, b] : Partes(g, 0, g.size())) {
        if (b < a + 3 || !EsSimbolo(g[a + 1], "=") || !Es(g[a + 2], "ON")) continue;
        for (const char *w : cambian)
            if (Es(g[a], w)) throw ErrorTraduccion(QStringLiteral("WITH (%1 = ON)").arg(QLatin1String(w)));
    }
}

// Takes out, from k on, the storage options of an index or a table: WITH (...), ON filegroup,
// TEXTIMAGE_ON filegroup.
void SinAlmacenamiento(Lista &l, size_t k)
{
    while (k < l.size()) {
        if (EsPalabra(l[k], "WITH") && k + 1 < l.size() && l[k + 1].tipo == Grupo) {
            RevisaOpciones(l[k + 1].hijos);
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(k) + 2);
        } else if ((EsPalabra(l[k], "ON") || Es(l[k], "TEXTIMAGE_ON") || Es(l[k], "FILESTREAM_ON")) && k + 1 < l.size()
                   && (l[k + 1].tipo == Identificador || l[k + 1].tipo == Palabra)) {
            const size_t fin = k + 2 < l.size() && l[k + 2].tipo == Grupo ? k + 3 : k + 2;   // a partition scheme (column)
            l.erase(l.begin() + static_cast<long>(k), l.begin() + static_cast<long>(fin));
        } else {
            ++k;
        }
    }
}

struct Unica {
    QString nombre;
    QStringList columnas;
};

// The identity column defined at [a, b) of table: of a whole-number type or a decimal of scale 0
// (2749), NOT NULL (8147) and without a default (1754).
void RevisaIdentidad(const Lista &l, size_t a, size_t b, const QString &tabla)
{
    const QString columna = NombreSinCitar(l[a]);
    bool tipo = false;
    if (a + 1 < b && l[a + 1].tipo == Palabra) {
        for (const char *t : {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"}) tipo = tipo || Es(l[a + 1], t);
        if (Es(l[a + 1], "DECIMAL") || Es(l[a + 1], "NUMERIC")) {
            const Lista *g = a + 2 < b && l[a + 2].tipo == Grupo ? &l[a + 2].hijos : nullptr;
            tipo = !g || g->size() == 1 || (g->size() == 3 && (*g)[2].tipo == Numero && (*g)[2].texto.toLongLong() == 0);
        }
    }
    if (!tipo)
        Rechaza(QStringLiteral("Identity column '%1' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a "
                               "scale of 0, unencrypted, and constrained to be nonnullable.").arg(columna),
                2749);
    for (size_t k = a + 1; k < b; ++k) {
        if (EsPalabra(l[k], "NULL") && !EsPalabra(l[k - 1], "NOT") && !EsPalabra(l[k - 1], "DEFAULT"))
            Rechaza(QStringLiteral("Could not create IDENTITY attribute on nullable column '%1', table '%2'.").arg(columna, tabla), 8147);
        if (Es(l[k], "DEFAULT"))
            Rechaza(QStringLiteral("Defaults cannot be created on columns with an IDENTITY attribute. Table '%1', column '%2'.").arg(tabla, columna),
                    1754);
    }
}

// The definitions of CREATE TABLE's columns and constraints in l, as the server checks them (2705,
// 8110, 2744 and those of RevisaIdentidad). FOREIGN KEY written in a column's constraint is left out
// (SQLite takes REFERENCES alone there), and a foreign key or CHECK without a name gets the one the
// provider reports. Gives the check of the keys the foreign keys refer to ("" when none).
QString DefineTabla(Lista &l, const QString &tabla)
{
    auto items = Partes(l, 0, l.size());
    QStringList columnas;
    int primarias = 0;
    bool identidad = false;
    for (const auto &[a, b] : items) {
        const bool restriccion = EsRestriccion(l, a);
        if (!restriccion) {
            const QString c = NombreSinCitar(l[a]);
            if (columnas.contains(c, Qt::CaseInsensitive))
                Rechaza(QStringLiteral("Column names in each table must be unique. Column name '%1' in table '%2' is specified more than "
                                       "once.").arg(c, tabla),
                        2705);
            columnas << c;
        }
        for (size_t k = a; k < b; ++k) {
            if (Es(l[k], "PRIMARY") && EsEn(l, k + 1, "KEY") && ++primarias > 1)
                Rechaza(QStringLiteral("Cannot add multiple PRIMARY KEY constraints to table '%1'.").arg(tabla), 8110);
            if (restriccion || !Es(l[k], "IDENTITY")) continue;
            if (identidad)
                Rechaza(QStringLiteral("Multiple identity columns specified for table '%1'. Only one identity column per table is allowed.").arg(tabla),
                        2744);
            identidad = true;
            RevisaIdentidad(l, a, b, tabla);
        }
    }
    QStringList referencias;
    int checks = 0;
    for (size_t it = items.size(); it-- > 0;) {
        const size_t a = items[it].first;
        const bool restriccion = EsRestriccion(l, a);
        const QString columna = restriccion ? QString() : NombreSinCitar(l[a]);
        // From the end of the item: a name put in leaves the positions before it as they were.
        for (size_t k = items[it].second; k-- > a;) {
            if (Es(l[k], "CHECK") && k + 1 < l.size() && l[k + 1].tipo == Grupo) {
                ++checks;
                if (k >= a + 2 && EsPalabra(l[k - 2], "CONSTRAINT")) continue;
                const QString nombre = columna.isEmpty() ? QStringLiteral("CK__%1__%2").arg(tabla).arg(checks)
                                                         : QStringLiteral("CK__%1__%2").arg(tabla, columna);
                l.insert(l.begin() + static_cast<long>(k), Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
                l.insert(l.begin() + static_cast<long>(k), Palabra_("CONSTRAINT"));
                continue;
            }
            if (!Es(l[k], "REFERENCES")) continue;
            size_t tras = k + 1;
            const QString referida = NombreCompuesto(l, tras);
            const QStringList referidas = tras < l.size() && l[tras].tipo == Grupo ? Columnas(l[tras]) : QStringList();
            QStringList propias;
            size_t inicio = k;   // where the constraint's name goes
            if (restriccion) {
                if (k >= 1 && l[k - 1].tipo == Grupo) propias = Columnas(l[k - 1]);
                inicio = EsPalabra(l[a], "CONSTRAINT") ? a + 2 : a;
            } else {
                if (k >= a + 2 && Es(l[k - 2], "FOREIGN") && Es(l[k - 1], "KEY")) {
                    l.erase(l.begin() + static_cast<long>(k) - 2, l.begin() + static_cast<long>(k));
                    k -= 2;
                }
                propias << columna;
                inicio = k;
            }
            QString nombre;
            if (inicio >= a + 2 && EsPalabra(l[inicio - 2], "CONSTRAINT")) {
                nombre = NombreSinCitar(l[inicio - 1]);
            } else {
                nombre = QStringLiteral("FK__%1__%2").arg(tabla, propias.join(QLatin1Char('_')));
                l.insert(l.begin() + static_cast<long>(inicio), Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
                l.insert(l.begin() + static_cast<long>(inicio), Palabra_("CONSTRAINT"));
            }
            if (referida.isEmpty() || referida.compare(tabla, Qt::CaseInsensitive) == 0) continue;   // its own keys
            referencias.prepend(QStringLiteral("SQLSRV_REFERENCIA(%1, %2, %3, %4)")
                                    .arg(Literal(nombre), Literal(referida), Literal(referidas.join(QLatin1Char(','))))
                                    .arg(propias.size()));
        }
    }
    return referencias.isEmpty() ? QString() : QStringLiteral("SELECT ") + referencias.join(QStringLiteral(", "));
}

// CREATE TABLE t (...): NOT NULL on the key's columns, names for unnamed UNIQUE constraints, the
// indexes of NULLs for the UNIQUE ones.
QString CreaTabla(Lista &s, QString &previa)
{
    size_t g = 2;
    while (g < s.size() && s[g].tipo != Grupo) ++g;
    if (g >= s.size() || g < 3) return QString();
    const QString tabla = NombreSinCitar(s[g - 1]);
    if (tabla.isEmpty()) return QString();
    SinAlmacenamiento(s, g + 1);
    Lista &l = s[g].hijos;
    if (l.empty()) return QString();
    previa = DefineTabla(l, tabla);
    std::vector<Unica> unicas;
    QStringList primaria, noNulas;
    // Each item: a column definition or a table constraint.
    auto items = Partes(l, 0, l.size());
    for (size_t it = items.size(); it-- > 0;) {
        size_t a = items[it].first, b = items[it].second;
        const bool restriccion = EsPalabra(l[a], "CONSTRAINT") || EsEn(l, a, "PRIMARY") || EsEn(l, a, "UNIQUE")
            || EsEn(l, a, "FOREIGN") || EsEn(l, a, "CHECK") || EsEn(l, a, "INDEX");
        const QString columna = restriccion ? QString() : NombreSinCitar(l[a]);
        bool nula = false, noNula = false, clave = false;
        for (size_t k = a; k < b; ++k) {
            if (EsPalabra(l[k], "NOT") && EsPalabraEn(l, k + 1, "NULL")) { noNula = true; ++k; continue; }
            if (EsPalabra(l[k], "NULL") && !(k > a && EsPalabra(l[k - 1], "DEFAULT"))) nula = true;
            if (Es(l[k], "IDENTITY")) noNula = true;
            const bool esPrimaria = Es(l[k], "PRIMARY") && EsEn(l, k + 1, "KEY");
            const bool esUnica = Es(l[k], "UNIQUE");
            if (!esPrimaria && !esUnica) continue;
            const size_t tras = esPrimaria ? k + 2 : k + 1;
            if (EsEn(l, tras, "CLUSTERED") || EsEn(l, tras, "NONCLUSTERED")) {
                SinAgrupacion(l, tras);
                --b;
            }
            QStringList cols = tras < b && l[tras].tipo == Grupo ? Columnas(l[tras]) : QStringList();
            if (cols.isEmpty() && !columna.isEmpty()) cols << columna;
            if (tras < b && l[tras].tipo == Grupo) {   // WITH (options), ON filegroup after the columns
                Lista resto(std::make_move_iterator(l.begin() + static_cast<long>(tras) + 1), std::make_move_iterator(l.begin() + static_cast<long>(b)));
                const size_t antes = resto.size();
                SinAlmacenamiento(resto, 0);
                l.erase(l.begin() + static_cast<long>(tras) + 1, l.begin() + static_cast<long>(b));
                l.insert(l.begin() + static_cast<long>(tras) + 1, std::make_move_iterator(resto.begin()), std::make_move_iterator(resto.end()));
                b -= antes - resto.size();
            }
            if (esPrimaria) {
                clave = true;
                primaria << cols;
                k = tras - 1;
                continue;
            }
            // UNIQUE: named by its CONSTRAINT, or given the name the provider reports.
            QString nombre;
            if (k >= 2 && EsPalabra(l[k - 2], "CONSTRAINT")) {
                nombre = NombreSinCitar(l[k - 1]);
            } else {
                nombre = QStringLiteral("UQ__%1__%2").arg(tabla, cols.join(QLatin1Char('_')));
                l.insert(l.begin() + static_cast<long>(k), Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
                l.insert(l.begin() + static_cast<long>(k), Palabra_("CONSTRAINT"));
                k += 2;
                b += 2;
            }
            if (!cols.isEmpty() && !nombre.isEmpty()) unicas.push_back({nombre, cols});
        }
        if (columna.isEmpty()) continue;
        if (clave) {
            if (nula && !noNula)
                throw ErrorTraduccion(QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(tabla), 8111);
            if (!noNula) {
                l.insert(l.begin() + static_cast<long>(b), Palabra_("NULL"));
                l.insert(l.begin() + static_cast<long>(b), Palabra_("NOT"));
            }
            noNula = true;
        } else if (!noNula && !nula) {
            // A column of a PRIMARY KEY defined apart is NOT NULL too: marked until every item is read.
            l.insert(l.begin() + static_cast<long>(a) + 1, Nodo{Simbolo, QStringLiteral("\x01"), {}});
        }
        if (noNula) noNulas << columna;
    }
    // The marks left on the columns without NULL or NOT NULL: NOT NULL for a key column.
    for (size_t k = 0; k < l.size(); ++k) {
        if (!EsSimbolo(l[k], "\x01")) continue;
        const QString columna = NombreSinCitar(l[k - 1]);
        l.erase(l.begin() + static_cast<long>(k));
        if (!primaria.contains(columna, Qt::CaseInsensitive)) continue;
        size_t fin = k;
        while (fin < l.size() && !EsSimbolo(l[fin], ",")) ++fin;
        l.insert(l.begin() + static_cast<long>(fin), Palabra_("NULL"));
        l.insert(l.begin() + static_cast<long>(fin), Palabra_("NOT"));
        noNulas << columna;
    }
    QString extra;
    for (auto u = unicas.rbegin(); u != unicas.rend(); ++u) {
        bool conNulos = false;
        for (const QString &c : u->columnas) conNulos = conNulos || (!noNulas.contains(c, Qt::CaseInsensitive) && !primaria.contains(c, Qt::CaseInsensitive));
        if (conNulos) extra += IndiceDeNulos(u->nombre, tabla, u->columnas, QString(), QString());
    }
    return extra;
}

// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON t (columns) [INCLUDE (...)] [WHERE ...]
// [WITH (...)] [ON filegroup].
QString CreaIndice(Lista &s, QString &previa)
{
    size_t k = 1;
    const bool unico = EsEn(s, k, "UNIQUE");
    if (unico) ++k;
    SinAgrupacion(s, k);
    if (!EsEn(s, k, "INDEX") || k + 4 >= s.size() || !EsPalabra(s[k + 2], "ON")) return QString();
    const QString indice = NombreSinCitar(s[k + 1]);
    size_t g = k + 3;
    while (g < s.size() && s[g].tipo != Grupo) ++g;
    if (g >= s.size() || indice.isEmpty()) return QString();
    const QString tabla = NombreSinCitar(s[g - 1]);
    if (EsEn(s, g + 1, "INCLUDE") && g + 2 < s.size() && s[g + 2].tipo == Grupo)
        s.erase(s.begin() + static_cast<long>(g) + 1, s.begin() + static_cast<long>(g) + 3);
    size_t donde = g + 1;
    QString filtro;
    if (EsPalabraEn(s, donde, "WHERE")) {
        size_t fin = donde + 1;
        while (fin < s.size() && !(EsPalabra(s[fin], "WITH") && fin + 1 < s.size() && s[fin + 1].tipo == Grupo)
               && !EsPalabra(s[fin], "ON"))
            ++fin;
        filtro = Serializa(Lista(s.begin() + static_cast<long>(donde) + 1, s.begin() + static_cast<long>(fin)));
        donde = fin;
    }
    SinAlmacenamiento(s, donde);
    const QStringList columnas = Columnas(s[g]);
    if (!tabla.isEmpty()) {
        // Index names are the table's own (1913); SQLite keeps one of a name in the database.
        const QString t = Literal(tabla), i = Literal(indice);
        previa = QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = %1 COLLATE NOCASE "
                                "AND tbl_name = %2 COLLATE NOCASE) THEN %3 WHEN EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                "AND name = %1 COLLATE NOCASE) THEN %4")
                     .arg(i, t,
                          Falla(1913, QStringLiteral("The operation failed because an index or statistics with name '%1' already exists on "
                                                     "table 'dbo.%2'.").arg(indice, tabla)),
                          Falla(0, QStringLiteral("CREATE INDEX con el nombre %1 de un índice de otra tabla").arg(indice)));
        for (const QString &c : columnas)
            previa += QStringLiteral(" WHEN EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE) AND NOT "
                                     "EXISTS (SELECT 1 FROM pragma_table_info(%1) WHERE name = %2 COLLATE NOCASE) THEN %3")
                          .arg(t, Literal(c),
                               Falla(1911, QStringLiteral("Column name '%1' does not exist in the target table or view.").arg(c)));
        previa += QStringLiteral(" END");
    }
    if (!unico || columnas.isEmpty() || tabla.isEmpty()) return QString();
    return IndiceDeNulos(indice, tabla, columnas, filtro, QString());
}

} // namespace

namespace {

// The tables (other than itself) whose foreign keys refer to the table t (a literal): a row of
// this query each.
QString Referida(const QString &t)
{
    return QStringLiteral("SELECT 1 FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND m.name <> %1 "
                          "COLLATE NOCASE AND f.\"table\" = %1 COLLATE NOCASE").arg(t);
}

QString Existe(const char *tipo, const QString &t)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM sqlite_master WHERE type = '%1' AND name = %2 COLLATE NOCASE)").arg(QLatin1String(tipo), t);
}

// DROP TABLE or DROP VIEW [IF EXISTS] name: the object is there and of that kind (3701, 3705), and
// no foreign key of another table refers to a table (3726).
QString RevisionDeBorrado(const Lista &s)
{
    const bool tabla = EsEn(s, 1, "TABLE");
    size_t k = 2;
    const bool siExiste = EsPalabraEn(s, k, "IF") && EsPalabraEn(s, k + 1, "EXISTS");
    if (siExiste) k += 2;
    const QString nombre = NombreCompuesto(s, k);
    if (nombre.isEmpty() || k != s.size()) return QString();
    const QString t = Literal(nombre);
    const char *propio = tabla ? "table" : "view";
    const char *otro = tabla ? "view" : "table";
    QString r = QStringLiteral("SELECT CASE WHEN NOT %1 THEN CASE WHEN %2 THEN %3").arg(Existe(propio, t), Existe(otro, t),
        Falla(3705, tabla ? QStringLiteral("Cannot use DROP TABLE with '%1' because '%1' is a view. Use DROP VIEW.").arg(nombre)
                          : QStringLiteral("Cannot use DROP VIEW with '%1' because '%1' is a table. Use DROP TABLE.").arg(nombre)));
    if (!siExiste)
        r += QStringLiteral(" ELSE ") + Falla(3701, QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you do not have "
                                                                   "permission.").arg(QLatin1String(propio), nombre));
    r += QStringLiteral(" END");
    if (tabla)
        r += QStringLiteral(" WHEN EXISTS (%1) THEN %2").arg(Referida(t),
            Falla(3726, QStringLiteral("Could not drop object '%1' because it is referenced by a FOREIGN KEY constraint.").arg(nombre)));
    return r + QStringLiteral(" END");
}

// ALTER TABLE t ADD column: WITH VALUES is what the engine does for a column with a default; a
// nullable column added with a default and without it is NULL in the rows already there. A NOT
// NULL column without a default is added to an empty table only (4901).
QString AgregaColumna(Lista &s, size_t a, const QString &tabla, QString &previa)
{
    const QString columna = NombreSinCitar(s[a]);
    bool noNula = false, conDefault = false, identidad = false, valores = false;
    for (size_t k = a + 1; k < s.size(); ++k) {
        if (EsPalabra(s[k], "NOT") && EsPalabraEn(s, k + 1, "NULL")) noNula = true;
        if (Es(s[k], "DEFAULT")) conDefault = true;
        if (Es(s[k], "IDENTITY")) identidad = true;
        if (Es(s[k], "WITH") && EsEn(s, k + 1, "VALUES")) {
            s.erase(s.begin() + static_cast<long>(k), s.begin() + static_cast<long>(k) + 2);
            valores = true;
            --k;
        }
    }
    if (identidad) RevisaIdentidad(s, a, s.size(), tabla);
    if (noNula && !conDefault && !identidad)
        previa = QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(
            Falla(4901, QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition "
                                       "specified, or the column being added is an identity or timestamp column, or alternatively if none "
                                       "of the previous conditions are satisfied the table must be empty to allow addition of this column. "
                                       "Column '%1' cannot be added to non-empty table '%2' because it does not satisfy these "
                                       "conditions.").arg(columna, tabla)),
            TraductorSqlServer::CitaIdentificador(tabla));
    if (noNula || !conDefault || valores || columna.isEmpty()) return QString();
    // Written after a WITH, it counts no rows of the statement's.
    return QStringLiteral("; WITH sqlsrv AS (SELECT 1) UPDATE %1 SET %2 = NULL")
        .arg(TraductorSqlServer::CitaIdentificador(tabla), TraductorSqlServer::CitaIdentificador(columna));
}

// The columns of a table that the condition [a, b) names (words and names that are no keywords,
// functions or qualified names' prefixes).
QStringList ColumnasNombradas(const Lista &l, size_t a, size_t b)
{
    QStringList r;
    for (size_t k = a; k < b; ++k) {
        const Nodo &n = l[k];
        if (n.tipo == Grupo) {
            for (const QString &c : ColumnasNombradas(n.hijos, 0, n.hijos.size()))
                if (!r.contains(c, Qt::CaseInsensitive)) r << c;
            continue;
        }
        if (!(n.tipo == Identificador || (n.tipo == Palabra && !EsClave(n) && !EsPalabra(n, "NULL")))) continue;
        if ((k + 1 < b && (l[k + 1].tipo == Grupo || EsSimbolo(l[k + 1], ".")))) continue;
        const QString c = NombreSinCitar(n);
        if (!r.contains(c, Qt::CaseInsensitive)) r << c;
    }
    return r;
}

// ALTER TABLE t ADD CONSTRAINT name CHECK (condition), which the engine does not carry out: the
// rows already there that break it are the server's 547; else it is refused by name.
QString CheckAgregado(const Lista &s, size_t m, const QString &tabla, const QString &nombre)
{
    if (m >= s.size() || s[m].tipo != Grupo) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT CHECK"));
    const QStringList columnas = ColumnasNombradas(s[m].hijos, 0, s[m].hijos.size());
    Lista q;
    q.push_back(Palabra_("SELECT"));
    q.push_back(Nodo{Numero, QStringLiteral("1"), {}});
    q.push_back(Palabra_("FROM"));
    q.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(tabla), {}});
    q.push_back(Palabra_("WHERE"));
    q.push_back(Palabra_("NOT"));
    q.push_back(s[m]);
    TraduceExpresiones(q, 0);
    QString texto = QStringLiteral("The ALTER TABLE statement conflicted with the CHECK constraint \"%1\". The conflict occurred in database "
                                   "\"{base}\", table \"dbo.%2\"").arg(nombre, tabla);
    if (columnas.size() == 1) texto += QStringLiteral(", column '%1'").arg(columnas[0]);
    return QStringLiteral("SELECT CASE WHEN EXISTS (%1) THEN %2 ELSE %3 END")
        .arg(Serializa(q), Falla(547, texto + QLatin1Char('.')), Falla(0, QStringLiteral("ALTER TABLE ... ADD CONSTRAINT CHECK")));
}

} // namespace

QString RevisionDeTruncado(const Lista &s)
{
    size_t k = 2;
    const QString nombre = NombreCompuesto(s, k);
    if (nombre.isEmpty()) return QString();
    return QStringLiteral("SELECT CASE WHEN EXISTS (%1) THEN %2 END")
        .arg(Referida(Literal(nombre)),
             Falla(4712, QStringLiteral("Cannot truncate table '%1' because it is being referenced by a FOREIGN KEY constraint.").arg(nombre)));
}

QString ClavesDeEsquema(Lista &s, QString &previa)
{
    if (s.size() < 3 || s[0].tipo != Palabra) return QString();
    if (EsPalabra(s[0], "CREATE")) {
        if (EsPalabra(s[1], "TABLE")) return CreaTabla(s, previa);
        if (EsEn(s, 1, "INDEX") || EsEn(s, 1, "UNIQUE") || EsEn(s, 1, "CLUSTERED") || EsEn(s, 1, "NONCLUSTERED")) return CreaIndice(s, previa);
        return QString();
    }
    if (EsPalabra(s[0], "DROP") && (EsPalabra(s[1], "TABLE") || EsEn(s, 1, "VIEW"))) {
        previa = RevisionDeBorrado(s);
        return QString();
    }
    if (EsPalabra(s[0], "DROP") && EsEn(s, 1, "INDEX")) {
        // DROP INDEX name ON t, DROP INDEX t.name: the index and its index of NULLs.
        size_t k = 2;
        if (EsPalabraEn(s, k, "IF") && EsPalabraEn(s, k + 1, "EXISTS")) k += 2;
        if (k >= s.size()) return QString();
        QString indice = NombreSinCitar(s[k]);
        if (EsSimboloEn(s, k + 1, ".") && k + 2 < s.size()) {
            indice = NombreSinCitar(s[k + 2]);
            s.erase(s.begin() + static_cast<long>(k), s.begin() + static_cast<long>(k) + 2);
        } else if (EsPalabraEn(s, k + 1, "ON")) {
            size_t fin = k + 2;
            while (fin < s.size() && (s[fin].tipo == Palabra || s[fin].tipo == Identificador || EsSimbolo(s[fin], "."))) ++fin;
            s.erase(s.begin() + static_cast<long>(k) + 1, s.begin() + static_cast<long>(fin));
        }
        if (k + 1 != s.size()) throw ErrorTraduccion(QStringLiteral("DROP INDEX de varios índices"));
        return QStringLiteral("; DROP INDEX IF EXISTS ") + TraductorSqlServer::CitaIdentificador(indice + QStringLiteral("$nulos"));
    }
    if (EsPalabra(s[0], "ALTER") && EsEn(s, 1, "TABLE") && s.size() > 4) {
        size_t k = 2;
        while (k + 2 < s.size() && EsSimbolo(s[k + 1], ".")) k += 2;
        const QString tabla = NombreSinCitar(s[k]);
        ++k;
        // WITH CHECK is what a new constraint is; WITH NOCHECK keeps the rows that break it.
        if (EsPalabraEn(s, k, "WITH") && EsEn(s, k + 1, "NOCHECK")) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... WITH NOCHECK"));
        if (EsPalabraEn(s, k, "WITH") && EsEn(s, k + 1, "CHECK")) s.erase(s.begin() + static_cast<long>(k), s.begin() + static_cast<long>(k) + 2);
        if (EsEn(s, k, "DROP") && EsEn(s, k + 1, "CONSTRAINT")) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... DROP CONSTRAINT"));
        if (EsEn(s, k, "ADD") && !EsEn(s, k + 1, "CONSTRAINT")) {
            for (size_t m = k + 1; m < s.size(); ++m)
                if (Es(s[m], "UNIQUE") || (Es(s[m], "PRIMARY") && EsEn(s, m + 1, "KEY")))
                    throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD de una columna ") + s[m].texto.toUpper());
            if (k + 1 < s.size() && !tabla.isEmpty()) return AgregaColumna(s, k + 1, tabla, previa);
        }
        if (!(EsEn(s, k, "ADD") && EsEn(s, k + 1, "CONSTRAINT")) || k + 2 >= s.size()) return QString();
        const QString nombre = NombreSinCitar(s[k + 2]);
        size_t m = k + 3;
        if (EsEn(s, m, "CHECK") && !tabla.isEmpty()) {
            previa = CheckAgregado(s, m + 1, tabla, nombre);
            s.clear();   // refused once the check has run
            return QString();
        }
        if (EsEn(s, m, "PRIMARY") && !tabla.isEmpty()) {
            previa = QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pragma_table_info(%1) WHERE pk > 0) THEN %2 ELSE %3 END")
                         .arg(Literal(tabla), Falla(1779, QStringLiteral("Table '%1' already has a primary key defined on it.").arg(tabla)),
                              Falla(0, QStringLiteral("ALTER TABLE ... ADD CONSTRAINT PRIMARY KEY")));
            s.clear();
            return QString();
        }
        // ADD CONSTRAINT name UNIQUE (columns): a unique index of the constraint's name, marked.
        const bool unica = EsEn(s, m, "UNIQUE");
        if (!unica) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT ") + (m < s.size() ? s[m].texto.toUpper() : QString()));
        ++m;
        SinAgrupacion(s, m);
        if (m >= s.size() || s[m].tipo != Grupo || tabla.isEmpty() || nombre.isEmpty()) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT UNIQUE"));
        const QStringList columnas = Columnas(s[m]);
        if (columnas.isEmpty()) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT UNIQUE"));
        SinAlmacenamiento(s, m + 1);
        Lista nueva;
        nueva.push_back(Palabra_("CREATE"));
        nueva.push_back(Palabra_("UNIQUE"));
        nueva.push_back(Palabra_("INDEX"));
        nueva.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(nombre), {}});
        nueva.push_back(Palabra_("ON"));
        nueva.push_back(Nodo{Identificador, TraductorSqlServer::CitaIdentificador(tabla), {}});
        nueva.push_back(std::move(s[m]));
        nueva.push_back(Nodo{Simbolo, QStringLiteral("/* UNIQUE KEY */"), {}});
        s = std::move(nueva);
        return IndiceDeNulos(nombre, tabla, columnas, QString(), QStringLiteral(" /* UNIQUE KEY */"));
    }
    return QString();
}

} // namespace tsql

QString TraductorSqlServer::NombreDeRestriccion(const QString &creaTabla, const QStringList &columnas, bool primaria)
{
    using namespace tsql;
    Lista s;
    try {
        s = LeeNodos(creaTabla);
    } catch (const ErrorTraduccion &) {
        return QString();
    }
    size_t g = 0;
    while (g < s.size() && s[g].tipo != Grupo) ++g;
    if (g >= s.size()) return QString();
    const Lista &l = s[g].hijos;
    for (const auto &[a, b] : Partes(l, 0, l.size())) {
        const bool restriccion = EsPalabra(l[a], "CONSTRAINT") || EsEn(l, a, "PRIMARY") || EsEn(l, a, "UNIQUE");
        for (size_t k = a; k < b; ++k) {
            const bool esta = primaria ? Es(l[k], "PRIMARY") && EsEn(l, k + 1, "KEY") : Es(l[k], "UNIQUE");
            if (!esta || k < a + 2 || !EsPalabra(l[k - 2], "CONSTRAINT")) continue;
            const size_t tras = primaria ? k + 2 : k + 1;
            QStringList cols = tras < b && l[tras].tipo == Grupo ? Columnas(l[tras]) : QStringList();
            if (cols.isEmpty() && !restriccion) cols << NombreSinCitar(l[a]);
            if (cols.size() != columnas.size()) continue;
            bool iguales = true;
            for (int c = 0; c < cols.size(); ++c) iguales = iguales && cols[c].compare(columnas[c], Qt::CaseInsensitive) == 0;
            if (iguales) return NombreSinCitar(l[k - 1]);
        }
    }
    return QString();
}

QStringList TraductorSqlServer::ColumnasEscritas(const QString &nativo, bool &sinLista)
{
    using namespace tsql;
    sinLista = false;
    QStringList r;
    Lista s;
    try {
        s = LeeNodos(nativo);
    } catch (const ErrorTraduccion &) {
        return r;
    }
    if (s.size() > 3 && EsPalabra(s[0], "INSERT")) {
        sinLista = s[3].tipo != Grupo;
        if (!sinLista)
            for (const auto &[a, b] : Partes(s[3].hijos, 0, s[3].hijos.size()))
                if (b == a + 1) r << NombreSinCitar(s[3].hijos[a]);
    } else if (s.size() > 3 && EsPalabra(s[0], "UPDATE") && EsPalabra(s[2], "SET")) {
        size_t fin = 3;
        while (fin < s.size() && !EsPalabra(s[fin], "WHERE") && !EsPalabra(s[fin], "FROM")) ++fin;
        for (const auto &[a, b] : Partes(s, 3, fin))
            if (b > a + 1 && EsSimbolo(s[a + 1], "=")) r << NombreSinCitar(s[a]);
    }
    return r;
}

bool TraductorSqlServer::PartesDeUpdate(const QString &nativo, QString &tabla, QStringList &columnas, QStringList &valores,
                                        QString &condicion)
{
    using namespace tsql;
    Lista s;
    try {
        s = LeeNodos(nativo);
    } catch (const ErrorTraduccion &) {
        return false;
    }
    if (s.size() < 6 || !EsPalabra(s[0], "UPDATE") || !EsPalabra(s[2], "SET")) return false;
    tabla = NombreSinCitar(s[1]);
    size_t fin = 3;
    while (fin < s.size() && !EsPalabra(s[fin], "WHERE")) {
        if (EsPalabra(s[fin], "FROM") || EsPalabra(s[fin], "ORDER") || EsPalabra(s[fin], "LIMIT") || Es(s[fin], "RETURNING")) return false;
        ++fin;
    }
    columnas.clear();
    valores.clear();
    for (const auto &[a, b] : Partes(s, 3, fin)) {
        if (b < a + 3 || !EsSimbolo(s[a + 1], "=") || NombreSinCitar(s[a]).isEmpty()) return false;
        columnas << NombreSinCitar(s[a]);
        valores << Serializa(Lista(s.begin() + static_cast<long>(a) + 2, s.begin() + static_cast<long>(b)));
    }
    condicion = fin < s.size() ? Serializa(Lista(s.begin() + static_cast<long>(fin), s.end())) : QString();
    return !tabla.isEmpty() && !columnas.isEmpty();
}

} // namespace ADODB
