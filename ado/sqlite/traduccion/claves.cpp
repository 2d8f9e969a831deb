// Keys as the server keeps them. A PRIMARY KEY makes its columns NOT NULL. A UNIQUE constraint or
// unique index takes one NULL only (SQLite takes any number): each gets a second unique index,
// partial, over the rows with a NULL in its columns, which compares NULL as a value; it is named
// after the key with "$nulos". Every UNIQUE constraint carries a name, which the provider gives
// in 2627; a unique index (2601) made by ALTER TABLE ADD CONSTRAINT carries the mark
// /* UNIQUE KEY */ in its text. CLUSTERED, NONCLUSTERED, INCLUDE and the storage options (WITH,
// ON a filegroup), which change no answer, are left out.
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

// Takes out, from k on, the storage options of an index or a table: WITH (...), ON filegroup,
// TEXTIMAGE_ON filegroup.
void SinAlmacenamiento(Lista &l, size_t k)
{
    while (k < l.size()) {
        if (EsPalabra(l[k], "WITH") && k + 1 < l.size() && l[k + 1].tipo == Grupo) {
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

// CREATE TABLE t (...): NOT NULL on the key's columns, names for unnamed UNIQUE constraints, the
// indexes of NULLs for the UNIQUE ones.
QString CreaTabla(Lista &s)
{
    size_t g = 2;
    while (g < s.size() && s[g].tipo != Grupo) ++g;
    if (g >= s.size() || g < 3) return QString();
    const QString tabla = NombreSinCitar(s[g - 1]);
    if (tabla.isEmpty()) return QString();
    SinAlmacenamiento(s, g + 1);
    Lista &l = s[g].hijos;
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
QString CreaIndice(Lista &s)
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
    if (!unico || columnas.isEmpty() || tabla.isEmpty()) return QString();
    return IndiceDeNulos(indice, tabla, columnas, filtro, QString());
}

} // namespace

QString ClavesDeEsquema(Lista &s)
{
    if (s.size() < 3 || s[0].tipo != Palabra) return QString();
    if (EsPalabra(s[0], "CREATE")) {
        if (EsPalabra(s[1], "TABLE")) return CreaTabla(s);
        if (EsEn(s, 1, "INDEX") || EsEn(s, 1, "UNIQUE") || EsEn(s, 1, "CLUSTERED") || EsEn(s, 1, "NONCLUSTERED")) return CreaIndice(s);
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
        if (EsEn(s, k, "DROP") && EsEn(s, k + 1, "CONSTRAINT")) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... DROP CONSTRAINT"));
        if (EsEn(s, k, "ADD") && !EsEn(s, k + 1, "CONSTRAINT")) {
            for (size_t m = k + 1; m < s.size(); ++m)
                if (Es(s[m], "UNIQUE") || (Es(s[m], "PRIMARY") && EsEn(s, m + 1, "KEY")))
                    throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD de una columna ") + s[m].texto.toUpper());
        }
        if (!(EsEn(s, k, "ADD") && EsEn(s, k + 1, "CONSTRAINT")) || k + 2 >= s.size()) return QString();
        // ADD CONSTRAINT name UNIQUE (columns): a unique index of the constraint's name, marked.
        const QString nombre = NombreSinCitar(s[k + 2]);
        size_t m = k + 3;
        const bool unica = EsEn(s, m, "UNIQUE");
        if (!unica) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT ") + (m < s.size() ? s[m].texto.toUpper() : QString()));
        ++m;
        SinAgrupacion(s, m);
        if (m >= s.size() || s[m].tipo != Grupo || tabla.isEmpty() || nombre.isEmpty()) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT UNIQUE"));
        const QStringList columnas = Columnas(s[m]);
        if (columnas.isEmpty()) throw ErrorTraduccion(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT UNIQUE"));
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
