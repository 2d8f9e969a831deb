// What the server refuses of a change of the schema, or of the rows it meets, found while the
// statement runs: the translation writes a check before the statement (Instruccion::previa) that
// calls SQLSRV_FALLA with the server's number and words where it finds such a fault, and
// SQLSRV_REFERENCIA for each foreign key a statement creates.
#include "ado/sqlite/motor/sqlitenativo.h"

#include "ado/sqlite/motor/nativo.h"

#include <sqlite3.h>

namespace ADODB {
namespace sqlite {

namespace {

using nativo::DevuelveError;
using nativo::Texto;

// The start of the text SQLSRV_FALLA raises: "[servidor 547] words".
const QLatin1String kMarca("[servidor ");

void Falla(sqlite3_context *ctx, long numero, const QString &texto) { DevuelveError(ctx, TextoDeFalla(numero, texto)); }

// SQLSRV_FALLA(number, text): fails with the server's error.
void FnFalla(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Falla(ctx, static_cast<long>(sqlite3_value_int64(argv[0])), Texto(argv[1]));
}

// The names of the columns of a query's rows (its first column), in order.
QStringList Nombres(sqlite3 *db, const char *sql, const QString &tabla)
{
    QStringList r;
    sqlite3_stmt *st = nullptr;
    const QByteArray t = tabla.toUtf8();
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return r;
}

bool MismasColumnas(QStringList a, QStringList b)
{
    if (a.size() != b.size()) return false;
    for (QString &x : a) x = x.toLower();
    for (QString &x : b) x = x.toLower();
    a.sort();
    b.sort();
    return a == b;
}

// SQLSRV_REFERENCIA(key, table, columns, count): the foreign key named key, of count columns,
// refers to these columns of the table (comma separated; "" for its primary key). Gives 0 when
// they are its primary key or the columns of a unique index (a UNIQUE constraint's); else the
// server's error.
void FnReferencia(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString clave = Texto(argv[0]), tabla = Texto(argv[1]);
    const QString lista = Texto(argv[2]);
    const long referentes = static_cast<long>(sqlite3_value_int64(argv[3]));
    const QStringList todas = Nombres(db, "SELECT p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' "
                                          "AND m.name = ?1 COLLATE NOCASE ORDER BY p.cid",
                                      tabla);
    if (todas.isEmpty())
        return Falla(ctx, 1767, QStringLiteral("Foreign key '%1' references invalid table '%2'.").arg(clave, tabla));
    const QStringList primaria = Nombres(db, "SELECT p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' "
                                             "AND m.name = ?1 COLLATE NOCASE AND p.pk > 0 ORDER BY p.pk",
                                         tabla);
    QStringList columnas = lista.isEmpty() ? QStringList() : lista.split(QLatin1Char(','));
    for (const QString &c : columnas)
        if (!todas.contains(c, Qt::CaseInsensitive))
            return Falla(ctx, 1770, QStringLiteral("Foreign key '%1' references invalid column '%2' in referenced table '%3'.").arg(clave, c, tabla));
    if (columnas.isEmpty()) {
        if (primaria.isEmpty())
            return Falla(ctx, 1773, QStringLiteral("Foreign key '%1' has implicit reference to object '%2' which does not have a primary "
                                                   "key defined on it.").arg(clave, tabla));
        if (primaria.size() != referentes)
            return Falla(ctx, 1774, QStringLiteral("The number of columns in the referencing column list for foreign key '%1' does not "
                                                   "match those of the primary key in the referenced table '%2'.").arg(clave, tabla));
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (columnas.size() != referentes)
        return Falla(ctx, 8139, QStringLiteral("Number of referencing columns in foreign key differs from number of referenced columns, "
                                               "table '%1'.").arg(tabla));
    bool clavePropia = MismasColumnas(columnas, primaria);
    const QStringList unicos = Nombres(db, "SELECT l.name FROM sqlite_master m, pragma_index_list(m.name) l WHERE m.type = 'table' "
                                           "AND m.name = ?1 COLLATE NOCASE AND l.[unique] = 1 AND l.partial = 0",
                                       tabla);
    for (const QString &indice : unicos) {
        if (clavePropia) break;
        clavePropia = MismasColumnas(columnas, Nombres(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", indice));
    }
    if (!clavePropia)
        return Falla(ctx, 1776, QStringLiteral("There are no primary or candidate keys in the referenced table '%1' that match the "
                                               "referencing column list in the foreign key '%2'.").arg(tabla, clave));
    sqlite3_result_int(ctx, 0);
}

} // namespace

QString TextoDeFalla(long numero, const QString &texto) { return kMarca + QString::number(numero) + QLatin1String("] ") + texto; }

bool FallaDelServidor(const QString &mensaje, long &numero, QString &texto)
{
    if (!mensaje.startsWith(kMarca)) return false;
    const qsizetype cierre = mensaje.indexOf(QLatin1Char(']'), kMarca.size());
    if (cierre < 0) return false;
    bool ok = false;
    numero = mensaje.mid(kMarca.size(), cierre - kMarca.size()).toLong(&ok);
    texto = mensaje.mid(cierre + 2);
    return ok;
}

void RegistraEsquema(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "SQLSRV_FALLA", 2, SQLITE_UTF8, nullptr, FnFalla, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "SQLSRV_REFERENCIA", 4, SQLITE_UTF8, nullptr, FnReferencia, nullptr, nullptr, nullptr);
}

} // namespace sqlite
} // namespace ADODB
