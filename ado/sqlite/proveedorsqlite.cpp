/*
 * Runs SQL Server-style batches against an SQLite database file and reports every engine failure
 * as the error SQL Server would give, with its number and SQLSTATE. Abrir opens the file,
 * registers the engine functions and installs a busy handler for lock waits and a progress handler
 * for statement time-outs; Cerrar, also run by the destructor, releases it. Ejecutar tries
 * EjecutaEnPiezas first, and otherwise translates the batch, compiles it whole with
 * CompruebaCompilacion and runs it with EjecutaInstrucciones. Errors that end only their statement
 * are collected in the result and thrown once the batch is done. A nesting counter, m_nivel, sits
 * over a single engine transaction, and savepoints make multi-statement pieces and procedures take
 * effect all or none.
 */
#include "ado/sqlite/proveedorsqlite.h"

#include "ado/sqlite/motor/procedimientos.h"
#include "ado/sqlite/motor/sqlitenativo.h"
#include "ado/sqlite/pasossqlite.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace ADODB {

namespace sqlitepaso {
// Source name given to every error built in this file.
const QString kOrigen = QStringLiteral("Proveedor SQLite");

// Marks the schema as consulted, then asks sqlite::TipoDeColumna for the column's type on this
// connection.
TipoDeNombre TiposDelEsquema::TipoDe(const QString &columna)
{
    consultado = true;
    return sqlite::TipoDeColumna(db, columna);
}

// Gives -1 when no table or view has this name (case-insensitive) or the query cannot be prepared,
// 1 when it has the column and 0 when it does not. For example, table "Clientes" with column "id"
// gives the row (1, 1) and so 1.
int TiposDelEsquema::TieneColumna(const QString &tabla, const QString &columna)
{
    consultado = true;
    Sentencia s;
    // A single query returns both counts. ?1 appears in both subqueries, so the table name is
    // bound only once.
    if (sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view')), "
                               "(SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE)",
                           -1, &s.st, nullptr) != SQLITE_OK)
        return -1;
    const QByteArray t = tabla.toUtf8(), c = columna.toUtf8();
    // t and c live until the function returns, after the last step, so SQLITE_STATIC needs no copy
    // of the text.
    sqlite3_bind_text(s.st, 1, t.constData(), t.size(), SQLITE_STATIC);
    sqlite3_bind_text(s.st, 2, c.constData(), c.size(), SQLITE_STATIC);
    if (sqlite3_step(s.st) != SQLITE_ROW || sqlite3_column_int(s.st, 0) == 0) return -1;   // no table of the name here
    return sqlite3_column_int(s.st, 1) > 0 ? 1 : 0;
}
} // namespace sqlitepaso

using namespace sqlitepaso;

namespace {

// The one wait notice for the whole process, built on first use. EstableceAvisoEspera replaces it,
// and Ocupado and FinEspera call it only when it tests true.
AvisoEspera &AvisoInstalado()
{
    static AvisoEspera aviso;
    return aviso;
}

// A statement asked for while another waits on this connection (from the wait notice).
Error ErrorEnEspera()
{
    // HY010 is the ODBC sequence error: the connection is busy inside its own busy handler.
    return CreaError(adErrProvider, QStringLiteral("La conexión está esperando que termine otra operación."), 0,
                     QStringLiteral("HY010"), kOrigen);
}

// Ends the wait of the statement on every way out of it.
struct GuardaEspera {
    // Each use here sets this to a lambda, and it runs when the guard leaves scope, whether by
    // return or by exception.
    std::function<void()> fin;
    ~GuardaEspera() { fin(); }
};


// Text after the first occurrence of prefijo, trimmed, or empty when the prefix is absent. For
// example, "NOT NULL constraint failed: t.c" with "failed: " gives "t.c".
QString Entre(const QString &msg, const QString &prefijo)
{
    const int p = msg.indexOf(prefijo);
    return p < 0 ? QString() : msg.mid(p + prefijo.size()).trimmed();
}

// The faults of a query the engine finds itself, with the server's number and words (0 when
// the text is none of them: no description).
Error ErrorDeConsulta(const QString &msg)
{
    // All faults recognised here share adErrSyntax and SQLSTATE 42000; only the server number and
    // text differ.
    auto error = [](long numero, const QString &texto) { return CreaError(adErrSyntax, texto, numero, QStringLiteral("42000"), kOrigen); };
    if (msg.startsWith(QLatin1String("misuse of aggregate: ")))
        return error(147, QStringLiteral("An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING "
                                         "clause or a select list, and the column being aggregated is an outer reference."));
    if (msg.startsWith(QLatin1String("misuse of aggregate function ")))
        return error(130, QStringLiteral("Cannot perform an aggregate function on an expression containing an aggregate or a subquery."));
    if (msg.startsWith(QLatin1String("misuse of window function ")))
        return error(4108, QStringLiteral("Windowed functions can only appear in the SELECT or ORDER BY clauses."));
    if (msg.startsWith(QLatin1String("aggregate functions are not allowed in the GROUP BY clause")))
        return error(144, QStringLiteral("Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY "
                                         "clause."));
    if (msg.startsWith(QLatin1String("sub-select returns ")))
        return error(116, QStringLiteral("Only one expression can be specified in the select list when the subquery is not introduced with "
                                         "EXISTS."));
    // The first and fourth words of the message are the counts. For example, "3 values for 4
    // columns" gives valores 3 and columnas 4, so fewer values than columns becomes 109.
    if (msg.contains(QLatin1String(" values for ")) && msg.endsWith(QLatin1String(" columns"))) {
        const long valores = msg.section(QLatin1Char(' '), 0, 0).toLong(), columnas = msg.section(QLatin1Char(' '), 3, 3).toLong();
        return valores < columnas
                   ? error(109, QStringLiteral("There are more columns in the INSERT statement than values specified in the VALUES clause. "
                                               "The number of values in the VALUES clause must match the number of columns specified in "
                                               "the INSERT statement."))
                   : error(110, QStringLiteral("There are fewer columns in the INSERT statement than values specified in the VALUES clause. "
                                               "The number of values in the VALUES clause must match the number of columns specified in "
                                               "the INSERT statement."));
    }
    // Matches messages such as "table t has 3 columns but 2 values were supplied".
    if (msg.startsWith(QLatin1String("table ")) && msg.contains(QLatin1String(" values were supplied")))
        return error(213, QStringLiteral("Column name or number of supplied values does not match table definition."));
    if (msg.startsWith(QLatin1String("all VALUES must have the same number of terms")))
        return error(10709, QStringLiteral("The number of columns for each row in a table value constructor must be the same."));
    if (msg.startsWith(QLatin1String("SELECTs to the left and right of ")))
        return error(205, QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of "
                                         "expressions in their target lists."));
    if (msg.startsWith(QLatin1String("row value misused"))) return error(102, QStringLiteral("Incorrect syntax near ','."));
    // Limits the server does not have are reported as constructs that cannot be translated, not as
    // syntax errors.
    if (msg.startsWith(QLatin1String("too many terms in compound SELECT")))
        return ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("VALUES, UNION o INTERSECT de más de 500 filas o consultas")), kOrigen);
    // mid(14) skips "cannot modify ", so "cannot modify v because it is a view" names the view
    // "v".
    if (msg.startsWith(QLatin1String("cannot modify ")) && msg.endsWith(QLatin1String(" because it is a view")))
        return ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("INSERT, UPDATE o DELETE sobre la vista ") + msg.mid(14).section(QLatin1Char(' '), 0, 0)),
                                 kOrigen);
    if (msg.startsWith(QLatin1String("table ")) && msg.contains(QLatin1String(" has no column named ")))
        return CreaError(adErrSyntax, QStringLiteral("Invalid column name '%1'.").arg(Entre(msg, QStringLiteral(" has no column named "))),
                         207, QStringLiteral("42S22"), kOrigen);
    // mid(38) skips "wrong number of arguments to function ". The SQLSRV_ prefix of the engine's
    // own functions is dropped and IFNULL is named ISNULL again. For example, "sqlsrv_left()"
    // becomes LEFT, whose entry {2, 2} gives 174 "The left function requires 2 argument(s).".
    if (msg.startsWith(QLatin1String("wrong number of arguments to function "))) {
        QString funcion = msg.mid(38).section(QLatin1Char('('), 0, 0).toUpper();
        if (funcion.startsWith(QLatin1String("SQLSRV_"))) funcion = funcion.mid(7);
        if (funcion == QLatin1String("IFNULL")) funcion = QStringLiteral("ISNULL");
        static const struct {
            const char *nombre;
            int minimo, maximo;
        } funciones[] = {
            {"LEN", 1, 1}, {"ABS", 1, 1}, {"UPPER", 1, 1}, {"LOWER", 1, 1}, {"REVERSE", 1, 1}, {"SPACE", 1, 1}, {"ASCII", 1, 1},
            {"CHAR", 1, 1}, {"NCHAR", 1, 1}, {"UNICODE", 1, 1}, {"SQUARE", 1, 1}, {"SQRT", 1, 1}, {"SIGN", 1, 1}, {"FLOOR", 1, 1},
            {"CEILING", 1, 1}, {"YEAR", 1, 1}, {"MONTH", 1, 1}, {"DAY", 1, 1}, {"ISNUMERIC", 1, 1}, {"ISDATE", 1, 1}, {"COUNT", 1, 1},
            {"SUM", 1, 1}, {"AVG", 1, 1}, {"MIN", 1, 1}, {"MAX", 1, 1}, {"LEFT", 2, 2}, {"RIGHT", 2, 2}, {"ISNULL", 2, 2},
            {"NULLIF", 2, 2}, {"POWER", 2, 2}, {"REPLICATE", 2, 2}, {"DATEPART", 2, 2}, {"DATENAME", 2, 2}, {"PATINDEX", 2, 2},
            {"SUBSTRING", 3, 3}, {"REPLACE", 3, 3}, {"DATEADD", 3, 3}, {"DATEDIFF", 3, 3}, {"DATEFROMPARTS", 3, 3}, {"STUFF", 4, 4},
            {"GETDATE", 0, 0}, {"CHARINDEX", 2, 3}, {"ROUND", 2, 3}, {"STR", 1, 3}, {"EOMONTH", 1, 2}, {"QUOTENAME", 1, 2},
        };
        // A name matches only its own entry. Equal minimum and maximum give 174; a range gives
        // 189.
        for (const auto &f : funciones) {
            if (funcion != QLatin1String(f.nombre)) continue;
            const QString nombre = funcion.toLower();
            return f.minimo == f.maximo ? error(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(nombre).arg(f.minimo))
                                        : error(189, QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(nombre).arg(f.minimo).arg(f.maximo));
        }
        // A function without an entry in the table is reported as untranslatable.
        return ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("número de argumentos de ") + funcion), kOrigen);
    }
    // A default Error with an empty Description tells the caller that no pattern matched.
    return Error();
}

// Whether the word is one of the server's reserved keywords, which its syntax errors name as such
// (156) where SQLite also reads them.
bool EsReservada(const QString &palabra)
{
    // Built once on first call. The word is upper-cased before lookup, so the check ignores case.
    static const QSet<QString> reservadas = {
        QStringLiteral("ADD"), QStringLiteral("ALL"), QStringLiteral("ALTER"), QStringLiteral("AND"), QStringLiteral("ANY"),
        QStringLiteral("AS"), QStringLiteral("ASC"), QStringLiteral("BEGIN"), QStringLiteral("BETWEEN"), QStringLiteral("BY"),
        QStringLiteral("CASE"), QStringLiteral("CHECK"), QStringLiteral("COLLATE"), QStringLiteral("COLUMN"), QStringLiteral("COMMIT"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("CREATE"), QStringLiteral("CROSS"), QStringLiteral("CURRENT_DATE"),
        QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("DEFAULT"), QStringLiteral("DELETE"),
        QStringLiteral("DESC"), QStringLiteral("DISTINCT"), QStringLiteral("DROP"), QStringLiteral("ELSE"), QStringLiteral("END"),
        QStringLiteral("ESCAPE"), QStringLiteral("EXCEPT"), QStringLiteral("EXISTS"), QStringLiteral("FOREIGN"), QStringLiteral("FROM"),
        QStringLiteral("FULL"), QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("IN"), QStringLiteral("INDEX"),
        QStringLiteral("INNER"), QStringLiteral("INSERT"), QStringLiteral("INTERSECT"), QStringLiteral("INTO"), QStringLiteral("IS"),
        QStringLiteral("JOIN"), QStringLiteral("KEY"), QStringLiteral("LEFT"), QStringLiteral("LIKE"), QStringLiteral("NOT"),
        QStringLiteral("NULL"), QStringLiteral("ON"), QStringLiteral("OR"), QStringLiteral("ORDER"), QStringLiteral("OUTER"),
        QStringLiteral("PRIMARY"), QStringLiteral("REFERENCES"), QStringLiteral("RIGHT"), QStringLiteral("ROLLBACK"),
        QStringLiteral("SELECT"), QStringLiteral("SET"), QStringLiteral("TABLE"), QStringLiteral("THEN"), QStringLiteral("TO"),
        QStringLiteral("TRANSACTION"), QStringLiteral("UNION"), QStringLiteral("UNIQUE"), QStringLiteral("UPDATE"), QStringLiteral("VALUES"),
        QStringLiteral("VIEW"), QStringLiteral("WHEN"), QStringLiteral("WHERE"), QStringLiteral("WITH"),
    };
    // An empty word, as when a message names no token, is not in the set.
    return reservadas.contains(palabra.toUpper());
}

// An engine failure as SQL Server reports the same fault.
Error ErrorDeSqlite(int rc, const QString &msg)
{
    // The low byte of an extended result code is its primary code; SQLITE_CONSTRAINT_UNIQUE and
    // SQLITE_CONSTRAINT_CHECK both reduce to SQLITE_CONSTRAINT.
    const int primario = rc & 0xff;
    switch (primario) {
    case SQLITE_CONSTRAINT: {
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
            // "UNIQUE constraint failed: t.a, t.b" gives the table "t". The constraint is named
            // PK_ plus the table for both kinds of key.
            const QString tabla = Entre(msg, QStringLiteral("failed: ")).section(QLatin1Char('.'), 0, 0);
            const QString tipo = rc == SQLITE_CONSTRAINT_PRIMARYKEY ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY");
            return CreaError(adErrConstraint,
                             QStringLiteral("Violation of %1 constraint 'PK_%2'. Cannot insert duplicate key in object 'dbo.%2'.")
                                 .arg(tipo, tabla),
                             nativeDuplicateKey, QStringLiteral("23000"), kOrigen);
        }
        if (rc == SQLITE_CONSTRAINT_CHECK) {
            const QString nombre = Entre(msg, QStringLiteral("CHECK constraint failed: "));
            // CHECK constraints whose names start with trunc_ (any case) are reported as string
            // truncation, 22001; every other CHECK is a conflict that names the constraint.
            if (nombre.startsWith(QLatin1String("trunc_"), Qt::CaseInsensitive))
                return CreaError(adErrTruncation, QStringLiteral("String or binary data would be truncated."),
                                 nativeTruncation, QStringLiteral("22001"), kOrigen);
            return CreaError(adErrConstraint,
                             QStringLiteral("The statement conflicted with the CHECK constraint \"%1\".").arg(nombre),
                             nativeConstraint, QStringLiteral("23000"), kOrigen);
        }
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            // "NOT NULL constraint failed: t.c" gives column "c" and table "t". section(1) keeps
            // everything after the first dot.
            const QString c = Entre(msg, QStringLiteral("failed: "));
            return CreaError(adErrConstraint,
                             QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not allow nulls.")
                                 .arg(c.section(QLatin1Char('.'), 1), c.section(QLatin1Char('.'), 0, 0)),
                             515, QStringLiteral("23000"), kOrigen);
        }
        // The engine's message names no constraint here, so the error names none either.
        if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
            return CreaError(adErrConstraint, QStringLiteral("The statement conflicted with the FOREIGN KEY constraint."),
                             nativeConstraint, QStringLiteral("23000"), kOrigen);
        return CreaError(adErrConstraint, msg, nativeConstraint, QStringLiteral("23000"), kOrigen);
    }
    case SQLITE_ERROR: {
        // mid(15) skips "no such table: " and keeps the name as written.
        if (msg.startsWith(QLatin1String("no such table: ")))
            return CreaError(adErrNoObject, QStringLiteral("Invalid object name '%1'.").arg(msg.mid(15)), 208,
                             QStringLiteral("42S02"), kOrigen);
        if (msg.startsWith(QLatin1String("no such column: ")))   // the server names the column alone
            return CreaError(adErrSyntax, QStringLiteral("Invalid column name '%1'.").arg(msg.mid(16).section(QLatin1Char('.'), -1)), 207,
                             QStringLiteral("42S22"), kOrigen);
        if (msg.startsWith(QLatin1String("ambiguous column name: ")))
            return CreaError(adErrSyntax, QStringLiteral("Ambiguous column name '%1'.").arg(msg.mid(23)), 209,
                             QStringLiteral("42000"), kOrigen);
        if (msg.contains(QLatin1String("ORDER BY term out of range")))
            return CreaError(adErrSyntax, QStringLiteral("The ORDER BY position number is out of range of the number of items "
                                                         "in the select list."),
                             108, QStringLiteral("42000"), kOrigen);
        // Messages already worded as the server's keep their text; only the number and SQLSTATE
        // are chosen here, such as 537 when the text mentions substring and 536 otherwise.
        if (msg.startsWith(QLatin1String("Invalid length parameter passed to the")))
            return CreaError(adErrProvider, msg, msg.contains(QLatin1String("substring"), Qt::CaseInsensitive) ? 537 : 536, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("Subquery returned more than 1 value")))
            return CreaError(adErrProvider, msg, 512, QStringLiteral("21000"), kOrigen);
        if (msg.startsWith(QLatin1String("no such function: ")))
            return CreaError(adErrSyntax, QStringLiteral("'%1' is not a recognized built-in function name.").arg(msg.mid(18)),
                             195, QStringLiteral("42000"), kOrigen);
        if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))) {
            // The token between quotes after 'near "'. For 'near "FROM": syntax error' this is
            // FROM, a reserved word, which gives 156. "incomplete input" has no near part and
            // gives 102 with empty quotes.
            QString cerca = Entre(msg, QStringLiteral("near \"")).section(QLatin1Char('"'), 0, 0);
            if (cerca.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)   // INSERT ... VALUES (..., DEFAULT)
                return ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("DEFAULT en VALUES")), kOrigen);
            if (EsReservada(cerca))
                return CreaError(adErrSyntax, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(cerca), 156,
                                 QStringLiteral("42000"), kOrigen);
            return CreaError(adErrSyntax, QStringLiteral("Incorrect syntax near '%1'.").arg(cerca), 102,
                             QStringLiteral("42000"), kOrigen);
        }
        // mid(21) skips 'unrecognized token: "' and chopped(1) drops the closing quote.
        if (msg.startsWith(QLatin1String("unrecognized token: \"")))
            return CreaError(adErrSyntax, QStringLiteral("Incorrect syntax near '%1'.").arg(msg.mid(21).chopped(1)), 102,
                             QStringLiteral("42000"), kOrigen);
        // Tried after the cases above; an empty Description means ErrorDeConsulta did not
        // recognise the text.
        if (const Error e = ErrorDeConsulta(msg); !e.Description.isEmpty()) return e;
        // The second word is the object: "table t already exists" gives "t".
        if (msg.contains(QLatin1String("already exists")))
            return CreaError(adErrSyntax, QStringLiteral("There is already an object named '%1' in the database.")
                                              .arg(msg.section(QLatin1Char(' '), 1, 1)),
                             2714, QStringLiteral("42S01"), kOrigen);
        if (msg.startsWith(QLatin1String("Divide by zero")))
            return CreaError(adErrProvider, msg, 8134, QStringLiteral("22012"), kOrigen);
        if (msg.startsWith(QLatin1String("The conversion of a varchar data type to a "))
            || msg.startsWith(QLatin1String("The conversion of a date data type to a ")))
            return CreaError(adErrConversion, msg, 242, QStringLiteral("22007"), kOrigen);
        if (msg.startsWith(QLatin1String("Operand type clash: ")))
            return CreaError(adErrConversion, msg, 206, QStringLiteral("22018"), kOrigen);
        if (msg.startsWith(QLatin1String("Conversion failed when converting date")))
            return CreaError(adErrConversion, msg, 241, QStringLiteral("22007"), kOrigen);
        if (msg.startsWith(QLatin1String("Conversion failed")))
            return CreaError(adErrConversion, msg, 245, QStringLiteral("22018"), kOrigen);
        if (msg.startsWith(QLatin1String("Arithmetic overflow error for data type")))
            return CreaError(adErrConversion, msg, 220, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("Arithmetic overflow error converting")))
            return CreaError(adErrConversion, msg, 8115, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("The conversion of the varchar value")))
            return CreaError(adErrConversion, msg, msg.endsWith(QLatin1String("an int column.")) ? 248 : 244,
                             QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("Arithmetic overflow error for type")))
            return CreaError(adErrConversion, msg, 232, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("Explicit conversion from data type")))
            return CreaError(adErrConversion, msg, 529, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("Cannot construct data type")))
            return CreaError(adErrConversion, msg, 289, QStringLiteral("22007"), kOrigen);
        if (msg.startsWith(QLatin1String("An invalid floating point operation")))
            return CreaError(adErrProvider, msg, 3623, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("A TOP or FETCH clause contains an invalid value")))
            return CreaError(adErrProvider, msg, 1014, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("Argument data type")))
            return CreaError(adErrProvider, msg, 8116, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("The datepart ")))
            return CreaError(adErrProvider, msg, 9810, QStringLiteral("22023"), kOrigen);
        if (msg.startsWith(QLatin1String("The datediff function resulted in an overflow")))
            return CreaError(adErrProvider, msg, 535, QStringLiteral("22003"), kOrigen);
        if (msg.endsWith(QLatin1String("is not a recognized datediff option.")))
            return CreaError(adErrSyntax, msg, 155, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("Adding a value to a")))
            return CreaError(adErrProvider, msg, 517, QStringLiteral("22008"), kOrigen);
        if (msg.startsWith(QLatin1String("Cannot find the object \"")))
            return CreaError(adErrNoObject, msg, 1088, QStringLiteral("42S02"), kOrigen);
        if (msg.startsWith(QLatin1String("Table '")) && msg.contains(QLatin1String("does not have the identity property")))
            return CreaError(adErrProvider, msg, 8106, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("IDENTITY_INSERT is already ON")))
            return CreaError(adErrProvider, msg, 8107, QStringLiteral("42000"), kOrigen);
        if (msg.startsWith(QLatin1String("An explicit value for the identity column")))
            return CreaError(adErrProvider, msg, 8101, QStringLiteral("23000"), kOrigen);
        if (msg.startsWith(QLatin1String("Error converting data type")))
            return CreaError(adErrConversion, msg, 8114, QStringLiteral("22018"), kOrigen);
        // Anything else, the engine's own words included, is a construct it does not carry out.
        return ErrorDeTraduccion(ErrorTraduccion(msg), kOrigen);
    }
    // Reached when Ocupado gives up after the lock wait limit, or when a lock cannot be waited on.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CreaError(adErrTimeout, QStringLiteral("Lock request time out period exceeded."), 1222,
                         QStringLiteral("HYT00"), kOrigen);
    // The engine is interrupted only when Progreso returns nonzero, that is, when the statement
    // time-out has passed.
    case SQLITE_INTERRUPT:
        return CreaError(adErrTimeout, QStringLiteral("Query timeout expired"), 0, QStringLiteral("HYT00"), kOrigen);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return CreaError(adErrProvider, QStringLiteral("General network error. Check your network documentation."),
                         nativeLostLink, QStringLiteral("08S01"), kOrigen);
    case SQLITE_READONLY:
        return CreaError(adErrProvider, QStringLiteral("Failed to update database because the database is read-only."),
                         3906, QStringLiteral("25000"), kOrigen);
    // Unmapped codes keep the engine's text and its own code as the native number.
    default:
        return CreaError(adErrProvider, msg, rc, QStringLiteral("HY000"), kOrigen);
    }
}

// Binds v at 1-based index i. Null or invalid values bind SQL NULL. Dates and datetimes become ISO
// text (datetimes with milliseconds). SQLITE_TRANSIENT makes the engine copy the bytes, because b
// is destroyed before the statement is stepped.
void BindValor(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) { sqlite3_bind_null(st, i); return; }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        sqlite3_bind_int64(st, i, v.toLongLong()); return;
    case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); return;
    case QMetaType::QDateTime: {
        const QByteArray b = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray b = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    }
}

} // namespace

ProveedorSqlite::~ProveedorSqlite()
{
    // Releases the connection and its cached statements.
    Cerrar();
}

// Closes any earlier connection first. The file must already exist: the flags carry no
// SQLITE_OPEN_CREATE, so a missing path fails with 4060 before the engine is asked.
void ProveedorSqlite::Abrir(const ConexionParametros &parametros, int segundosEspera)
{
    Cerrar();
    const QString archivo = ArchivoSqlite(parametros);
    if (archivo.isEmpty() || !QFileInfo(archivo).isFile())
        throw ErrorProveedor(CreaError(adErrProvider,
                                       QStringLiteral("No se encuentra la base de datos '%1'.").arg(archivo), 4060,
                                       QStringLiteral("08001"), kOrigen));
    sqlite3 *db = nullptr;
    const QByteArray ruta = archivo.toUtf8();
    // One connection is used by one thread at a time: no engine mutex on every call.
    int rc = sqlite3_open_v2(ruta.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Reading sqlite_master makes the engine read the file now, so a file that is not a database
    // fails here rather than on the first batch.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // When the open gave no handle, sqlite3_errstr gives the text from the code alone.
        // sqlite3_close_v2 accepts a null handle.
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw ErrorProveedor(CreaError(adErrProvider,
                                       QStringLiteral("No se puede abrir la base de datos '%1': %2").arg(archivo, msg), rc,
                                       QStringLiteral("08001"), kOrigen));
    }
    sqlite::RegistraExtensiones(db);
    // @@TRANCOUNT: the transactions this connection has open.
    sqlite3_create_function_v2(db, "SQLSRV_TRANCOUNT", 0, SQLITE_UTF8, this,
                               [](sqlite3_context *ctx, int, sqlite3_value **) {
                                   sqlite3_result_int(ctx, static_cast<ProveedorSqlite *>(sqlite3_user_data(ctx))->NivelTransaccion());
                               },
                               nullptr, nullptr, nullptr);
    // XACT_STATE(): 1 inside a transaction, 0 outside.
    sqlite3_create_function_v2(db, "SQLSRV_XACT_STATE", 0, SQLITE_UTF8, this,
                               [](sqlite3_context *ctx, int, sqlite3_value **) {
                                   sqlite3_result_int(ctx, static_cast<ProveedorSqlite *>(sqlite3_user_data(ctx))->NivelTransaccion() > 0 ? 1 : 0);
                               },
                               nullptr, nullptr, nullptr);
    // SQLite leaves foreign keys unenforced unless each connection turns them on.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // At least one second: segundosEspera 0 gives 1000 ms. Ejecutar sets this again per batch.
    m_limiteEsperaMs = static_cast<qint64>(std::max(1, segundosEspera)) * 1000;
    sqlite3_busy_handler(db, &ProveedorSqlite::Ocupado, this);
    // Progreso is called every 4000 virtual-machine instructions, so the time-out is checked while
    // a long statement runs.
    sqlite3_progress_handler(db, 4000, &ProveedorSqlite::Progreso, this);
    m_db = db;
    m_archivo = archivo;
    m_nivel = 0;
    // Session state starts empty for each connection: transaction level, identity values, row
    // count and the per-session lists.
    m_arroba = m_ambito = Identidad();
    m_filas = 0;
    m_identityInsert.clear();
    m_identidades.clear();
    m_marcas.clear();
    m_insertadas.clear();
    RegistraSesion();
    // With no database name given, the file's name is used without its last extension, so "a.b.db"
    // gives "a.b".
    m_baseDatos = parametros.BaseDatos().isEmpty() ? QFileInfo(archivo).completeBaseName() : parametros.BaseDatos();
}

void ProveedorSqlite::Cerrar()
{
    // Closing an already closed provider does nothing.
    if (!m_db) return;
    // Cached pieces and the version statement are released before the handle so that no prepared
    // statement stays open at close.
    VaciaPiezas();
    sqlite3_finalize(m_stVersion);
    m_stVersion = nullptr;
    sqlite3_close_v2(m_db);   // an open transaction is rolled back
    m_db = nullptr;
    m_nivel = 0;
}

// Returning 1 interrupts the statement with SQLITE_INTERRUPT, which becomes "Query timeout
// expired". With m_limiteMs at 0 or the clock stopped, it never interrupts.
int ProveedorSqlite::Progreso(void *yo)
{
    auto *p = static_cast<ProveedorSqlite *>(yo);
    return p->m_limiteMs > 0 && p->m_reloj.isValid() && p->m_reloj.elapsed() > p->m_limiteMs ? 1 : 0;
}

// A lock held by another connection: wait in short steps up to the statement's time-out,
// telling the user interface on each step.
int ProveedorSqlite::Ocupado(void *yo, int)
{
    // The wait clock starts on the first busy call and keeps running across retries until
    // FinEspera stops it, so the limit covers the whole wait of one statement.
    auto *p = static_cast<ProveedorSqlite *>(yo);
    if (!p->m_relojEspera.isValid()) p->m_relojEspera.start();
    const qint64 esperado = p->m_relojEspera.elapsed();
    // Returning 0 ends the wait: the statement fails with SQLITE_BUSY, reported as 1222.
    if (esperado >= p->m_limiteEsperaMs) return 0;
    // m_avisando keeps the notice from being re-entered. A batch started from inside it is refused
    // by Ejecutar with ErrorEnEspera.
    if (AvisoInstalado() && !p->m_avisando) {
        p->m_avisando = true;
        try {
            AvisoInstalado()(esperado);
        } catch (...) {
            // Nothing may unwind through the engine.
        }
        p->m_avisando = false;
    }
    // Sleeps 25 ms, or less near the end: with a 30000 ms limit and 29990 ms waited, it sleeps 10
    // ms.
    sqlite3_sleep(static_cast<int>(std::min<qint64>(25, p->m_limiteEsperaMs - esperado)));
    return 1;
}

void ProveedorSqlite::FinEspera()
{
    // Only a wait that actually started ends with a notice.
    if (!m_relojEspera.isValid()) return;
    m_relojEspera.invalidate();
    if (AvisoInstalado()) {
        try {
            // -1 tells the notice that the wait is over.
            AvisoInstalado()(-1);
        } catch (...) {
        }
    }
}

// Always throws. The extended code is used only when its primary code matches rc, since it
// describes the connection's latest call and rc may have come from elsewhere.
void ProveedorSqlite::Falla(int rc, const QString &)
{
    const int extendido = m_db ? sqlite3_extended_errcode(m_db) : rc;
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const Error e = ErrorDe((extendido & 0xff) == (rc & 0xff) ? extendido : rc, msg);
    // The level is synchronised before throwing, so a transaction the engine rolled back on this
    // failure is no longer counted.
    SincronizaNivel();
    throw ErrorProveedor(ConTerminacion({e}));
}

// Tries, in order: key violations with context from ErrorDeKey (connection open only),
// ErrorConContexto, the unbound multi-part identifier 4104, an INSERT into an identity table, and
// finally the generic mapping of ErrorDeSqlite.
Error ProveedorSqlite::ErrorDe(int rc, const QString &msg)
{
    if (m_db && (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)) return ErrorDeClave(rc, msg);
    if (Error e = ErrorConContexto(msg); !e.Description.isEmpty()) return e;
    // t.c where t is no table or alias the statement names (only a prefix of columns): 4104.
    if (m_enCurso && msg.startsWith(QLatin1String("no such column: ")) && msg.indexOf(QLatin1Char('.'), 16) > 16) {
        const QString nombre = msg.mid(16);
        const QString prefijo = nombre.left(nombre.lastIndexOf(QLatin1Char('.')));
        // The prefix counts as used when it appears alone, optionally quoted, not preceded by a
        // word character, dot or quote, and not followed by a dot. For SELECT a.c FROM t, "a"
        // occurs only as "a.c", so there is no match and the error is 4104.
        const QRegularExpression uso(QStringLiteral("(?<![\\w.\"])\"?%1\"?(?!\\w)(?!\"?\\s*\\.)").arg(QRegularExpression::escape(prefijo)),
                                     QRegularExpression::CaseInsensitiveOption);
        if (!uso.match(m_enCurso->sql).hasMatch())
            return CreaError(adErrSyntax, QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(nombre), 4104,
                             QStringLiteral("42000"), kOrigen);
    }
    // INSERT without a column list into a table with identity, all its other columns given: the
    // server numbers the row; here the values would have to be named.
    if (m_db && msg.startsWith(QLatin1String("table ")) && msg.contains(QLatin1String(" values were supplied"))) {
        // "table t has 3 columns but 2 values were supplied" gives tabla "t", columnas 3 and
        // valores 2. One value short with an identity column means the translation cannot number
        // the row.
        const QString tabla = msg.section(QLatin1Char(' '), 1, 1);
        const long columnas = msg.section(QLatin1Char(' '), 3, 3).toLong(), valores = msg.section(QLatin1Char(' '), 6, 6).toLong();
        if (valores == columnas - 1 && !ColumnaIdentidad(tabla).isEmpty())
            return ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("INSERT sin lista de columnas en la tabla con IDENTITY ") + tabla), kOrigen);
    }
    return ErrorDeSqlite(rc, msg);
}

void ProveedorSqlite::SincronizaNivel()
{
    // Autocommit while m_nivel is above 0 means the engine ended the transaction itself. The
    // counter follows it, and identity values are put back.
    if (m_db && m_nivel > 0 && sqlite3_get_autocommit(m_db)) {   // the engine rolled it back
        m_nivel = 0;
        RestauraIdentidades();
    }
}

void ProveedorSqlite::Simple(const char *sql)
{
    // Runs fixed SQL with no rows; any failure throws through Falla.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
}

ResultadoLote ProveedorSqlite::Ejecutar(const QString &texto, int segundosEspera)
{
    // Requires Abrir. A closed connection gives SQLSTATE 08003.
    if (!m_db)
        throw ErrorProveedor(CreaError(adErrProvider, QStringLiteral("La conexión está cerrada."), 0, QStringLiteral("08003"), kOrigen));
    if (m_avisando) throw ErrorProveedor(ErrorEnEspera());
    // segundosEspera 0 means no statement time-out (m_limiteMs 0), while lock waits then default
    // to 30 seconds.
    m_limiteMs = segundosEspera > 0 ? static_cast<qint64>(segundosEspera) * 1000 : 0;
    m_reloj.start();
    m_limiteEsperaMs = static_cast<qint64>(segundosEspera > 0 ? segundosEspera : 30) * 1000;
    // The guards are destroyed in reverse order: the session guard runs first, then FinEspera.
    GuardaEspera guarda{[this] { FinEspera(); }};
    // A session option may change how statements are translated and converted: nothing kept
    // from before it is used after it, whichever way the batch ends.
    GuardaEspera sesion{[this] {
        if (m_sesionCambiada) VaciaPiezas();
        m_sesionCambiada = false;
    }};
    sqlite::OlvidaTipos(m_db);   // another connection may have changed the schema since the last batch
    m_versionEsquema = -1;
    ResultadoLote r;
    // When EjecutaEnPiezas does not take the batch, it is translated whole here.
    if (!EjecutaEnPiezas(texto, r)) {
        std::vector<Instruccion> programa;
        try {
            // Lets the translator look up column types and whether a table has a column while it
            // translates.
            sqlitepaso::TiposDelEsquema tipos(m_db);
            programa = TraductorSqlServer::Traduce(texto, &tipos);
            TraductorSqlServer::ConvierteValores(programa);
        } catch (const ErrorTraduccion &e) {
            // A translation failure stops the time-out clock before it is reported.
            m_reloj.invalidate();
            throw ErrorProveedor(ErrorDeTraduccion(e, kOrigen));
        }
        // Every statement is compiled before any runs, so a compile error leaves the database
        // untouched by this batch.
        CompruebaCompilacion(programa);
        EjecutaInstrucciones(programa, r);
    }
    m_reloj.invalidate();
    // Errors kept by AnotaOFalla are thrown together once the batch is done; the result sets of
    // such a batch are not returned.
    if (!r.errores.empty()) throw ErrorProveedor(r.errores);
    return r;
}

void ProveedorSqlite::SueltaMemoria()
{
    // The cached batch buffers are dropped only when no batch is using them.
    if (!m_loteEnUso) m_lote = LoteTroceado();
}

qsizetype ProveedorSqlite::MemoriaDeLote() const
{
    // An estimate in bytes from the buffers' capacities, not their used sizes.
    return m_lote.bytes.capacity() + static_cast<qsizetype>(m_lote.literales.capacity() * sizeof(LiteralLote)
                                                             + m_lote.trozos.capacity() * sizeof(TrozoLote));
}

void ProveedorSqlite::EjecutaInstrucciones(const std::vector<Instruccion> &lista, ResultadoLote &r)
{
    for (const Instruccion &ins : lista) {
        // EmpiezaInstruccion runs before every instruction, nested ones included.
        EmpiezaInstruccion(ins);
        switch (ins.tipo) {
        case Instruccion::Sentencia: EjecutaNativo(ins.sql, r, ins.esDml, &ins.tiposResultado); break;
        case Instruccion::Si:
            // The condition's first column, as an integer, chooses the branch: any nonzero value
            // runs entonces.
            EjecutaInstrucciones(EvaluaCondicion(ins.sql) ? ins.entonces : ins.sino, r);
            break;
        case Instruccion::Bloque: EjecutaInstrucciones(ins.entonces, r); break;
        case Instruccion::IniciaTransaccion: IniciaTransaccion(); break;
        case Instruccion::ConfirmaTransaccion: ConfirmaTransaccion(); break;
        case Instruccion::RevierteTransaccion: RevierteTransaccion(); break;
        case Instruccion::Procedimiento: EjecutaProcedimiento(ins, r); break;
        case Instruccion::Ajuste:   // SET of a session setting: its row is no result
            // The SET's query is run for its effect; its value is ignored.
            EvaluaCondicion(ins.sql);
            m_sesionCambiada = true;
            break;
        case Instruccion::Nada: m_sesionCambiada = true; break;   // SET of a session option
        }
    }
}

void ProveedorSqlite::EjecutaNativo(const QString &sql, ResultadoLote &r, bool contarFilas, const QStringList *tipos)
{
    // p walks the UTF-8 text; each prepare compiles one statement and leaves cola at the rest.
    const QByteArray b = sql.toUtf8();
    const char *p = b.constData();
    const char *fin = p + b.size();
    // Several native statements written for one of the server's (a table and the indexes of its
    // keys) take effect all or none.
    bool varias = false;
    const size_t errores = r.errores.size();
    // Undoes the group only while a transaction is open. ROLLBACK TO keeps the savepoint, so
    // RELEASE is needed to close it.
    auto deshaz = [this] {
        if (sqlite3_get_autocommit(m_db)) return;
        sqlite3_exec(m_db, "ROLLBACK TO ld_sentencia", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "RELEASE ld_sentencia", nullptr, nullptr, nullptr);
    };
    while (p < fin) {
        Sentencia s;
        const char *cola = nullptr;
        int rc = sqlite3_prepare_v2(m_db, p, static_cast<int>(fin - p), &s.st, &cola);
        if (rc != SQLITE_OK) {
            if (varias) {
                try {
                    Falla(rc);
                } catch (...) {
                    deshaz();
                    throw;
                }
            }
            Falla(rc);
        }
        p = cola;
        // The savepoint is opened only once, after the first real statement, when the rest holds
        // anything besides blanks and semicolons. "CREATE TABLE t(a); CREATE INDEX i ON t(a)"
        // opens it; "SELECT 1;" does not.
        if (!varias && s.st && std::any_of(p, fin, [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';'; })) {
            varias = true;
            Simple("SAVEPOINT ld_sentencia");
        }
        if (!s.st) continue;   // only blanks or comments
        try {
            CorreSentencia(s.st, r, contarFilas, tipos);
        } catch (...) {
            if (varias) deshaz();
            throw;
        }
        // A kept error in any statement of the group undoes the whole group and skips the
        // statements after it.
        if (varias && r.errores.size() > errores) {
            deshaz();
            return;
        }
    }
    // Closes the savepoint, keeping the group's work in the open transaction or committing it in
    // autocommit.
    if (varias) Simple("RELEASE ld_sentencia");
}

// Runs a prepared statement to its end: its rows become a result set, its writes are counted.
void ProveedorSqlite::CorreSentencia(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas, const QStringList *tipos)
{
    // Statements with no result columns are stepped through CorreSinFilas.
    if (sqlite3_column_count(st) == 0) {
        CorreSinFilas(st, r, contarFilas);
        return;
    }
    int rc;
    // The connection's total before the rows are read lets Afectadas count rows written by
    // triggers.
    const long antes = sqlite3_total_changes(m_db);
    auto datos = LeeFilas(st, rc, tipos);
    // On failure, no result set is added.
    if (rc != SQLITE_DONE) { AnotaOFalla(rc, r); return; }
    const long leidas = datos->filas;
    r.conjuntos.push_back(std::move(datos));
    TerminaSentencia(st, r, contarFilas, antes, leidas);
}

// Runs a prepared statement that gives no rows to its end; a failed UPDATE of keys is checked
// as a whole.
void ProveedorSqlite::CorreSinFilas(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas)
{
    int rc;
    const long antes = sqlite3_total_changes(m_db);
    // Any rows are stepped over and thrown away.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        // ActualizaClaves decides the failure: -1 records or throws the error, other negatives end
        // silently, and 0 or more is the count of rows written.
        const long hechas = ActualizaClaves(st, r);
        if (hechas == -1) AnotaOFalla(rc, r);
        if (hechas < 0) return;
        r.registrosAfectados += hechas;
        r.huboDml = true;
        FinDeSentencia(hechas);
        return;
    }
    TerminaSentencia(st, r, contarFilas, antes, -1);
}

// A statement run to its end: a write counts the rows it wrote (antes: the connection's total
// before it); anything else ends with filas (rows read, -1 for none).
void ProveedorSqlite::TerminaSentencia(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas, long antes, long filas)
{
    // Counts when the caller marked the statement as DML or its text is DML; otherwise filas is
    // passed on as it came.
    if (contarFilas || EsDml(sqlite3_sql(st))) {
        filas = Afectadas(antes);
        r.registrosAfectados += filas;
        r.huboDml = true;
    }
    FinDeSentencia(filas);
}

// Rows a statement wrote. A write through a view is done by its INSTEAD OF trigger, which the
// engine leaves out of the statement's count: the rows the trigger wrote are the count then.
long ProveedorSqlite::Afectadas(long totalAntes) const
{
    const long propias = sqlite3_changes(m_db);
    // For example, an INSERT into a view whose trigger inserts 2 rows: sqlite3_changes is 0, the
    // total goes from 10 to 12, and the count is 2.
    return propias != 0 ? propias : sqlite3_total_changes(m_db) - totalAntes;
}

// A run-time error that ends only its statement is kept and the batch goes on; any other ends it.
void ProveedorSqlite::AnotaOFalla(int rc, ResultadoLote &r)
{
    try {
        // Falla always throws; the catch decides whether the batch goes on.
        Falla(rc);
    } catch (const ErrorProveedor &e) {
        // A failed statement leaves 0 rows counted.
        m_filas = 0;
        IdentidadTrasFallo(rc);
        // Only the first error decides. If it does not end just its statement, the whole batch
        // fails.
        if (!TerminaSoloLaSentencia(e.Errores().front())) throw;
        r.errores.insert(r.errores.end(), e.Errores().begin(), e.Errores().end());
    }
}

// The batch is compiled whole before anything runs, as the server does: an unknown column or a
// syntax error fails it at once. A table missing at this point may be created by the batch itself.
// Of the native statements written for one of the server's only the first is compiled (the others
// work on what it makes); one that does not compile runs its previa first, which may find what
// the server reports of it.
void ProveedorSqlite::CompruebaCompilacion(const std::vector<Instruccion> &lista)
{
    for (const Instruccion &ins : lista) {
        // Both branches are checked first, so a nested error is found even in a branch that never
        // runs.
        CompruebaCompilacion(ins.entonces);
        CompruebaCompilacion(ins.sino);
        if (ins.tipo != Instruccion::Sentencia && ins.tipo != Instruccion::Si) continue;
        const QByteArray b = ins.sql.toUtf8();
        Sentencia s;
        // With no tail pointer, only the first native statement of the text is compiled.
        const int rc = sqlite3_prepare_v2(m_db, b.constData(), b.size(), &s.st, nullptr);
        if (rc != SQLITE_OK && std::strncmp(sqlite3_errmsg(m_db), "no such table", 13) != 0) {
            // m_enCurso lets ErrorDe check the 4104 case against this statement's text.
            m_enCurso = &ins;
            if (!ins.previa.isEmpty()) RevisaPrevia(ins.previa);
            Falla(rc);
        }
    }
}

long ProveedorSqlite::EvaluaCondicion(const QString &sql)
{
    // The statement must return a row; a missing row or any failure throws through Falla.
    const QByteArray b = sql.toUtf8();
    Sentencia s;
    int rc = sqlite3_prepare_v2(m_db, b.constData(), b.size(), &s.st, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
    rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW) Falla(rc);
    // A SET leaves 0 in @@ROWCOUNT; what an IF leaves the documentation does not tell.
    m_filas = m_enCurso && m_enCurso->tipo == Instruccion::Ajuste ? 0 : -1;
    // sqlite3_column_int reads the first column as a 32-bit integer; NULL reads as 0.
    return sqlite3_column_int(s.st, 0);
}

void ProveedorSqlite::EjecutaProcedimiento(const Instruccion &ins, ResultadoLote &r)
{
    // The procedure turns its arguments into native SQL texts, which run here in order.
    const Procedimiento p = BuscaProcedimiento(ins.nombre);
    // The server's own procedures (sp_help, sp_executesql, xp_...) the engine has none of.
    if (!p && (ins.nombre.startsWith(QLatin1String("sp_"), Qt::CaseInsensitive) || ins.nombre.startsWith(QLatin1String("xp_"), Qt::CaseInsensitive)))
        throw ErrorProveedor(ErrorDeTraduccion(ErrorTraduccion(QStringLiteral("procedimiento del sistema ") + ins.nombre), kOrigen));
    if (!p)
        throw ErrorProveedor(CreaError(adErrSyntax, QStringLiteral("Could not find stored procedure '%1'.").arg(ins.nombre),
                                       2812, QStringLiteral("42000"), kOrigen));
    QStringList sentencias;
    try {
        sentencias = p(ins.argumentos);
    } catch (const plataforma::ErrorVB &e) {
        // A failure while building the texts keeps its number as the ADO error number.
        throw ErrorProveedor(CreaError(e.Number, e.Description, 0, QStringLiteral("42000"), kOrigen));
    }
    // A savepoint works inside an outer transaction or alone, so the procedure's work is undone as
    // one piece.
    Simple("SAVEPOINT ld_procedimiento");
    try {
        ResultadoLote propio;
        // Statements run with contarFilas false; errors kept in the procedure's own result make it
        // fail as a whole.
        for (const QString &s : sentencias) EjecutaNativo(s, propio, false);
        if (!propio.errores.empty()) throw ErrorProveedor(propio.errores);
        // Results reach the caller only when every statement succeeded.
        for (auto &c : propio.conjuntos) r.conjuntos.push_back(std::move(c));
        r.registrosAfectados += propio.registrosAfectados;
        r.huboDml = r.huboDml || propio.huboDml;
    } catch (...) {
        // Undo only what the procedure did; an outer transaction stays as it was.
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_exec(m_db, "ROLLBACK TO ld_procedimiento", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "RELEASE ld_procedimiento", nullptr, nullptr, nullptr);
        }
        // The rollback may have closed the engine transaction, so the level is synchronised.
        SincronizaNivel();
        throw;
    }
    Simple("RELEASE ld_procedimiento");
    m_filas = -1;   // the documentation does not tell which count an EXECUTE leaves
}

ResultadoEscritura ProveedorSqlite::EjecutarParametrizado(const QString &sql, const QVariantList &valores)
{
    // Like Ejecutar, requires an open connection and refuses calls from inside the wait notice. No
    // statement time-out clock is started here.
    if (!m_db)
        throw ErrorProveedor(CreaError(adErrProvider, QStringLiteral("La conexión está cerrada."), 0, QStringLiteral("08003"), kOrigen));
    if (m_avisando) throw ErrorProveedor(ErrorEnEspera());
    const QByteArray b = sql.toUtf8();
    GuardaEspera guarda{[this] { FinEspera(); }};
    Sentencia s;
    // Cleared so that ErrorDe does not check the message against an earlier batch's instruction.
    m_enCurso = nullptr;
    int rc = sqlite3_prepare_v2(m_db, b.constData(), b.size(), &s.st, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
    // Values bind to ?1, ?2 and so on in order; bound values beyond the statement's parameters are
    // ignored by the engine.
    for (int k = 0; k < valores.size(); ++k) BindValor(s.st, k + 1, valores[k]);
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        try {
            Falla(rc);
        } catch (const ErrorProveedor &) {
            // On failure, the row count is 0 and identity values are handled before the error goes
            // on.
            m_filas = 0;
            IdentidadTrasFallo(rc);
            throw;
        }
    }
    ResultadoEscritura r;
    r.registrosAfectados = sqlite3_changes(m_db);
    FinDeSentencia(r.registrosAfectados);
    // The id is read only when the text starts with INSERT in any case with nothing before it:
    // "insert into t" counts, " INSERT" does not.
    if (qstrnicmp(b.constData(), "INSERT", 6) == 0) r.ultimoId = static_cast<qlonglong>(sqlite3_last_insert_rowid(m_db));
    return r;
}

// The engine keeps what it is given: the value goes through the server's conversion for the column.
QString ProveedorSqlite::MarcaDeValor(const QString &tabla, const QString &columna) const
{
    return MarcaDeValorSqlite(tabla, columna);
}

QStringList ProveedorSqlite::ClavePrimaria(const QString &tabla)
{
    // Empty for a closed connection, an unknown table, a table without a key or a failed prepare.
    QStringList r;
    if (!m_db) return r;
    Sentencia s;
    // Ordered by position in the key, so a key declared as (b, a) gives "b", "a".
    if (sqlite3_prepare_v2(m_db, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", -1, &s.st, nullptr) != SQLITE_OK)
        return r;
    const QByteArray t = tabla.toUtf8();
    sqlite3_bind_text(s.st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    while (sqlite3_step(s.st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0)));
    return r;
}

// Only the outermost call opens an engine transaction; inner ones only count. Level 0 gives BEGIN
// IMMEDIATE and returns 1, and a second call returns 2 without SQL. If BEGIN fails, Falla throws
// before the level changes.
long ProveedorSqlite::IniciaTransaccion()
{
    SincronizaNivel();
    // The write lock is taken at the start, where a busy wait is allowed: a deferred
    // transaction that has read would be refused at once when another connection writes.
    GuardaEspera guarda{[this] { FinEspera(); }};
    if (m_nivel == 0) Simple("BEGIN IMMEDIATE");
    return ++m_nivel;
}

void ProveedorSqlite::ConfirmaTransaccion()
{
    SincronizaNivel();
    // Committing with no open level gives the server's 3902.
    if (m_nivel == 0)
        throw ErrorProveedor(CreaError(adErrSyntax,
                                       QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                       3902, QStringLiteral("25000"), kOrigen));
    // Inner commits only lower the count; level 2 becomes 1 and nothing is sent.
    if (--m_nivel > 0) return;
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // If the engine kept the transaction open after a failed COMMIT, it is counted as one
        // level again.
        if (!sqlite3_get_autocommit(m_db)) m_nivel = 1;   // still open: the caller may roll it back
        Falla(rc);
    }
}

void ProveedorSqlite::RevierteTransaccion()
{
    SincronizaNivel();
    // Rolling back with no open level gives the server's 3903.
    if (m_nivel == 0)
        throw ErrorProveedor(CreaError(adErrSyntax,
                                       QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                       3903, QStringLiteral("25000"), kOrigen));
    // Every level is dropped at once. The counter is zeroed before ROLLBACK, so it stays 0 even if
    // ROLLBACK throws.
    m_nivel = 0;
    Simple("ROLLBACK");
    RestauraIdentidades();
    m_filas = -1;   // what a ROLLBACK leaves in @@ROWCOUNT the documentation does not tell
}

void EstableceAvisoEspera(AvisoEspera aviso)
{
    // Replaces the notice for the whole process. A notice that tests false is never called.
    AvisoInstalado() = std::move(aviso);
}

} // namespace ADODB
