#include "ado/sqlite/proveedorsqlite.h"

#include "ado/sqlite/procedimientos.h"
#include "ado/sqlite/sqlitenativo.h"

#include <QDateTime>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace ADODB {

namespace {

const QString kOrigen = QStringLiteral("Proveedor SQLite");

AvisoEspera &AvisoInstalado()
{
    static AvisoEspera aviso;
    return aviso;
}

// A statement asked for while another waits on this connection (from the wait notice).
Error ErrorEnEspera()
{
    return CreaError(adErrProvider, QStringLiteral("La conexión está esperando que termine otra operación."), 0,
                     QStringLiteral("HY010"), kOrigen);
}

// Ends the wait of the statement on every way out of it.
struct GuardaEspera {
    std::function<void()> fin;
    ~GuardaEspera() { fin(); }
};

enum Conversion : char { CAuto, CEntero, CEntero64, CReal, CTexto, CFecha, CBool };

QString Entre(const QString &msg, const QString &prefijo)
{
    const int p = msg.indexOf(prefijo);
    return p < 0 ? QString() : msg.mid(p + prefijo.size()).trimmed();
}

// An engine failure as SQL Server reports the same fault.
Error ErrorDeSqlite(int rc, const QString &msg)
{
    const int primario = rc & 0xff;
    switch (primario) {
    case SQLITE_CONSTRAINT: {
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
            const QString tabla = Entre(msg, QStringLiteral("failed: ")).section(QLatin1Char('.'), 0, 0);
            const QString tipo = rc == SQLITE_CONSTRAINT_PRIMARYKEY ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY");
            return CreaError(adErrConstraint,
                             QStringLiteral("Violation of %1 constraint 'PK_%2'. Cannot insert duplicate key in object 'dbo.%2'.")
                                 .arg(tipo, tabla),
                             nativeDuplicateKey, QStringLiteral("23000"), kOrigen);
        }
        if (rc == SQLITE_CONSTRAINT_CHECK) {
            const QString nombre = Entre(msg, QStringLiteral("CHECK constraint failed: "));
            if (nombre.startsWith(QLatin1String("trunc_"), Qt::CaseInsensitive))
                return CreaError(adErrTruncation, QStringLiteral("String or binary data would be truncated."),
                                 nativeTruncation, QStringLiteral("22001"), kOrigen);
            return CreaError(adErrConstraint,
                             QStringLiteral("The statement conflicted with the CHECK constraint \"%1\".").arg(nombre),
                             nativeConstraint, QStringLiteral("23000"), kOrigen);
        }
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            const QString c = Entre(msg, QStringLiteral("failed: "));
            return CreaError(adErrConstraint,
                             QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not allow nulls.")
                                 .arg(c.section(QLatin1Char('.'), 1), c.section(QLatin1Char('.'), 0, 0)),
                             515, QStringLiteral("23000"), kOrigen);
        }
        if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
            return CreaError(adErrConstraint, QStringLiteral("The statement conflicted with the FOREIGN KEY constraint."),
                             nativeConstraint, QStringLiteral("23000"), kOrigen);
        return CreaError(adErrConstraint, msg, nativeConstraint, QStringLiteral("23000"), kOrigen);
    }
    case SQLITE_ERROR: {
        if (msg.startsWith(QLatin1String("no such table: ")))
            return CreaError(adErrNoObject, QStringLiteral("Invalid object name '%1'.").arg(msg.mid(15)), 208,
                             QStringLiteral("42S02"), kOrigen);
        if (msg.startsWith(QLatin1String("no such column: ")))
            return CreaError(adErrSyntax, QStringLiteral("Invalid column name '%1'.").arg(msg.mid(16)), 207,
                             QStringLiteral("42S22"), kOrigen);
        if (msg.startsWith(QLatin1String("no such function: ")))
            return CreaError(adErrSyntax, QStringLiteral("'%1' is not a recognized built-in function name.").arg(msg.mid(18)),
                             195, QStringLiteral("42000"), kOrigen);
        if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))) {
            QString cerca = Entre(msg, QStringLiteral("near \"")).section(QLatin1Char('"'), 0, 0);
            return CreaError(adErrSyntax, QStringLiteral("Incorrect syntax near '%1'.").arg(cerca), 102,
                             QStringLiteral("42000"), kOrigen);
        }
        if (msg.contains(QLatin1String("already exists")))
            return CreaError(adErrSyntax, QStringLiteral("There is already an object named '%1' in the database.")
                                              .arg(msg.section(QLatin1Char(' '), 1, 1)),
                             2714, QStringLiteral("42S01"), kOrigen);
        if (msg.startsWith(QLatin1String("Divide by zero")))
            return CreaError(adErrProvider, msg, 8134, QStringLiteral("22012"), kOrigen);
        if (msg.startsWith(QLatin1String("The conversion of a varchar data type to a datetime")))
            return CreaError(adErrConversion, msg, 242, QStringLiteral("22007"), kOrigen);
        if (msg.startsWith(QLatin1String("Conversion failed when converting date")))
            return CreaError(adErrConversion, msg, 241, QStringLiteral("22007"), kOrigen);
        if (msg.startsWith(QLatin1String("Conversion failed")))
            return CreaError(adErrConversion, msg, 245, QStringLiteral("22018"), kOrigen);
        if (msg.startsWith(QLatin1String("Arithmetic overflow error for data type")))
            return CreaError(adErrConversion, msg, 220, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("Arithmetic overflow error converting")))
            return CreaError(adErrConversion, msg, 8115, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("The conversion of the varchar value")))
            return CreaError(adErrConversion, msg, 244, QStringLiteral("22003"), kOrigen);
        if (msg.startsWith(QLatin1String("Error converting data type")))
            return CreaError(adErrConversion, msg, 8114, QStringLiteral("22018"), kOrigen);
        return CreaError(adErrSyntax, msg, 0, QStringLiteral("42000"), kOrigen);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CreaError(adErrTimeout, QStringLiteral("Lock request time out period exceeded."), 1222,
                         QStringLiteral("HYT00"), kOrigen);
    case SQLITE_INTERRUPT:
        return CreaError(adErrTimeout, QStringLiteral("Query timeout expired"), 0, QStringLiteral("HYT00"), kOrigen);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return CreaError(adErrProvider, QStringLiteral("General network error. Check your network documentation."),
                         nativeLostLink, QStringLiteral("08S01"), kOrigen);
    case SQLITE_READONLY:
        return CreaError(adErrProvider, QStringLiteral("Failed to update database because the database is read-only."),
                         3906, QStringLiteral("25000"), kOrigen);
    default:
        return CreaError(adErrProvider, msg, rc, QStringLiteral("HY000"), kOrigen);
    }
}

bool EsDml(const char *sql)
{
    while (*sql == ' ' || *sql == '\t' || *sql == '\r' || *sql == '\n') ++sql;
    return qstrnicmp(sql, "INSERT", 6) == 0 || qstrnicmp(sql, "UPDATE", 6) == 0 || qstrnicmp(sql, "DELETE", 6) == 0
        || qstrnicmp(sql, "REPLACE", 7) == 0;
}

int Digitos(const char *p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9') return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]" (or with a "T"); invalid when it is anything else.
QDateTime LeeFecha(const char *p, int n)
{
    if (n < 10 || p[4] != '-' || p[7] != '-') return QDateTime();
    const int a = Digitos(p, 4), m = Digitos(p + 5, 2), d = Digitos(p + 8, 2);
    if (a < 0 || m < 0 || d < 0) return QDateTime();
    const QDate fecha(a, m, d);
    if (!fecha.isValid()) return QDateTime();
    if (n == 10) return QDateTime(fecha, QTime(0, 0));
    if (n < 16 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':') return QDateTime();
    const int h = Digitos(p + 11, 2), mi = Digitos(p + 14, 2);
    int s = 0, ms = 0;
    if (n >= 19) {
        if (p[16] != ':') return QDateTime();
        s = Digitos(p + 17, 2);
        if (n > 20 && p[19] == '.') {
            const int largo = std::min(3, n - 20);
            ms = Digitos(p + 20, largo);
            for (int k = largo; k < 3; ++k) ms *= 10;
        }
    }
    const QTime hora(h, mi, s < 0 ? 0 : s, ms < 0 ? 0 : ms);
    if (h < 0 || mi < 0 || s < 0 || ms < 0 || !hora.isValid()) return QDateTime();
    return QDateTime(fecha, hora);
}

Conversion ConversionDe(int tipo)
{
    switch (tipo) {
    case adInteger: case adSmallInt: case adUnsignedTinyInt: case adTinyInt: return CEntero;
    case adBigInt: return CEntero64;
    case adBoolean: return CBool;
    case adDouble: case adSingle: case adCurrency: case adNumeric: case adDecimal: return CReal;
    case adDBTimeStamp: case adDBDate: case adDate: return CFecha;
    case adChar: case adVarChar: case adWChar: case adVarWChar: case adLongVarChar: case adLongVarWChar: case adGUID:
    case adDBTime:
        return CTexto;
    default: return CAuto;
    }
}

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

// An expression column whose every value is a datetime as the engine keeps it
// ("yyyy-MM-dd HH:mm:ss.zzz") holds dates: its cells become dates.
bool FechasGuardadas(RecordsetData &d, int c)
{
    for (long fila = 0; fila < d.filas; ++fila) {
        const QVariant &v = d.Celda(fila, c);
        if (v.isNull()) continue;
        if (v.typeId() != QMetaType::QString) return false;
        const QByteArray b = v.toString().toLatin1();
        if (b.size() != 23 || b[10] != ' ' || b[19] != '.' || !LeeFecha(b.constData(), b.size()).isValid()) return false;
    }
    d.Materializa();   // the cells are rewritten in place
    for (long fila = 0; fila < d.filas; ++fila) {
        QVariant &v = d.celdas[static_cast<size_t>(fila) * d.campos.size() + static_cast<size_t>(c)];
        if (!v.isNull()) {
            const QByteArray b = v.toString().toLatin1();
            v = LeeFecha(b.constData(), b.size());
        }
    }
    return true;
}

// Closes a statement on every path.
struct Sentencia {
    sqlite3_stmt *st = nullptr;
    ~Sentencia() { sqlite3_finalize(st); }
};

// Resets a kept statement on every path, so it holds no lock between uses.
struct Reinicia {
    sqlite3_stmt *st;
    ~Reinicia() { sqlite3_reset(st); }
};

bool SoloBlancos(const char *p)
{
    for (; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

constexpr int kPiezasMaximas = 256;
constexpr qsizetype kLoteCorto = 4096;   // characters

// Native SQL text read outside quotes and brackets, at parenthesis depth 0, words compared
// without case.
struct TextoNativo {
    QStringView t;

    static bool Letra(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Where the word stands at depth 0 from desde on, or -1.
    qsizetype Palabra(QLatin1String w, qsizetype desde = 0) const
    {
        int nivel = 0;
        for (qsizetype k = desde; k < t.size(); ++k) {
            const QChar c = t[k];
            if (c == u'\'' || c == u'"' || c == u'[') {
                const QChar cierre = c == u'[' ? QChar(u']') : c;
                for (++k; k < t.size() && t[k] != cierre; ++k) {}
                continue;
            }
            if (c == u'(') ++nivel;
            else if (c == u')') --nivel;
            else if (nivel == 0 && (k == 0 || !Letra(t[k - 1])) && t.mid(k).startsWith(w, Qt::CaseInsensitive)
                     && (k + w.size() == t.size() || !Letra(t[k + w.size()])))
                return k;
        }
        return -1;
    }
};

// A text of plain digits (a sign allowed) within the range: the number SQLSRV_VALOR converts it to.
bool TextoEntero(const char *p, int n, const std::pair<qint64, qint64> &rango, qint64 &valor)
{
    if (rango.first > rango.second || n < 1 || n > 19) return false;
    int k = 0;
    const bool menos = p[0] == '-';
    if (p[0] == '-' || p[0] == '+') ++k;
    if (k == n || n - k > 18) return false;
    qint64 v = 0;
    for (; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9') return false;
        v = v * 10 + (p[k] - '0');
    }
    valor = menos ? -v : v;
    return valor >= rango.first && valor <= rango.second;
}

// The text with each ?n in order replaced by ?, and the n in order.
QString SinNumeros(QStringView t, std::vector<int> &numeros)
{
    QString r;
    r.reserve(t.size());
    for (qsizetype k = 0; k < t.size(); ++k) {
        r.append(t[k]);
        if (t[k] != u'?') continue;
        int n = 0;
        while (k + 1 < t.size() && t[k + 1].isDigit()) n = n * 10 + t[++k].digitValue();
        numeros.push_back(n);
    }
    return r;
}

} // namespace

// One step of a kept piece: its native text prepared once, with the parameters it takes.
struct ProveedorSqlite::Paso {
    Instruccion::Tipo tipo = Instruccion::Nada;
    QByteArray sql;
    bool esDml = false;
    sqlite3_stmt *st = nullptr;        // null: a query, prepared on each run (its columns may change)
    std::vector<int> parametros;       // the ?n it uses
    std::vector<Paso> entonces, sino;
    const Instruccion *origen = nullptr;
    // Si of the shape IF EXISTS (SELECT c FROM t WHERE w) UPDATE t ... WHERE w ELSE INSERT ...: run as
    // the UPDATE and, when it changed no row, the INSERT, if t is a table without triggers or conflict
    // clauses and both w are given the same values (these parameter pairs).
    QString tablaFusion;
    std::vector<std::pair<int, int>> mismos;
    mutable int versionFusion = -1;          // schema version tablaFusion was checked at
    mutable bool tablaSimple = false;        // at that version: such a table
    // Parameters that are the value of SQLSRV_VALOR('table', 'column', ?n), used nowhere else.
    struct ValorEscrito {
        int parametro;
        QByteArray tabla, columna;
        qsizetype desde, hasta;      // the call in sql
    };
    std::vector<ValorEscrito> valores;
    // At schema version versionRangos: by parameter, the range of the integer column it is written
    // into (empty when none): a text of digits within it is given as the number it converts to.
    mutable int versionRangos = -1;
    mutable std::vector<std::pair<qint64, qint64>> rangos;
    mutable std::vector<int> intactos;   // parameters written into columns the call never changes (varchar, ...)
    // The statement with those calls left out for integer columns and for intactos: run when each
    // value of an integer column is a number within its range, which the call would give back unchanged.
    struct Finalizador {
        void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
    };
    mutable std::unique_ptr<sqlite3_stmt, Finalizador> stEnteros;
};

struct ProveedorSqlite::Pieza {
    std::vector<Instruccion> programa;
    std::vector<Paso> pasos;
    ~Pieza() { Finaliza(pasos); }
    static void Finaliza(std::vector<Paso> &pasos)
    {
        for (Paso &p : pasos) {
            sqlite3_finalize(p.st);
            p.st = nullptr;
            Finaliza(p.entonces);
            Finaliza(p.sino);
        }
    }
};

ProveedorSqlite::~ProveedorSqlite()
{
    Cerrar();
}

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
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw ErrorProveedor(CreaError(adErrProvider,
                                       QStringLiteral("No se puede abrir la base de datos '%1': %2").arg(archivo, msg), rc,
                                       QStringLiteral("08001"), kOrigen));
    }
    sqlite::RegistraExtensiones(db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    m_limiteEsperaMs = static_cast<qint64>(std::max(1, segundosEspera)) * 1000;
    sqlite3_busy_handler(db, &ProveedorSqlite::Ocupado, this);
    sqlite3_progress_handler(db, 4000, &ProveedorSqlite::Progreso, this);
    m_db = db;
    m_archivo = archivo;
    m_nivel = 0;
    m_baseDatos = parametros.BaseDatos().isEmpty() ? QFileInfo(archivo).completeBaseName() : parametros.BaseDatos();
}

void ProveedorSqlite::Cerrar()
{
    if (!m_db) return;
    VaciaPiezas();
    sqlite3_close_v2(m_db);   // an open transaction is rolled back
    m_db = nullptr;
    m_nivel = 0;
}

int ProveedorSqlite::Progreso(void *yo)
{
    auto *p = static_cast<ProveedorSqlite *>(yo);
    return p->m_limiteMs > 0 && p->m_reloj.isValid() && p->m_reloj.elapsed() > p->m_limiteMs ? 1 : 0;
}

// A lock held by another connection: wait in short steps up to the statement's time-out,
// telling the user interface on each step.
int ProveedorSqlite::Ocupado(void *yo, int)
{
    auto *p = static_cast<ProveedorSqlite *>(yo);
    if (!p->m_relojEspera.isValid()) p->m_relojEspera.start();
    const qint64 esperado = p->m_relojEspera.elapsed();
    if (esperado >= p->m_limiteEsperaMs) return 0;
    if (AvisoInstalado() && !p->m_avisando) {
        p->m_avisando = true;
        try {
            AvisoInstalado()(esperado);
        } catch (...) {
            // Nothing may unwind through the engine.
        }
        p->m_avisando = false;
    }
    sqlite3_sleep(static_cast<int>(std::min<qint64>(25, p->m_limiteEsperaMs - esperado)));
    return 1;
}

void ProveedorSqlite::FinEspera()
{
    if (!m_relojEspera.isValid()) return;
    m_relojEspera.invalidate();
    if (AvisoInstalado()) {
        try {
            AvisoInstalado()(-1);
        } catch (...) {
        }
    }
}

void ProveedorSqlite::Falla(int rc, const QString &)
{
    const int extendido = m_db ? sqlite3_extended_errcode(m_db) : rc;
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    SincronizaNivel();
    throw ErrorProveedor(ConTerminacion({ErrorDeSqlite((extendido & 0xff) == (rc & 0xff) ? extendido : rc, msg)}));
}

void ProveedorSqlite::SincronizaNivel()
{
    if (m_db && m_nivel > 0 && sqlite3_get_autocommit(m_db)) m_nivel = 0;   // the engine rolled it back
}

void ProveedorSqlite::Simple(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
}

ResultadoLote ProveedorSqlite::Ejecutar(const QString &texto, int segundosEspera)
{
    if (!m_db)
        throw ErrorProveedor(CreaError(adErrProvider, QStringLiteral("La conexión está cerrada."), 0, QStringLiteral("08003"), kOrigen));
    if (m_avisando) throw ErrorProveedor(ErrorEnEspera());
    m_limiteMs = segundosEspera > 0 ? static_cast<qint64>(segundosEspera) * 1000 : 0;
    m_reloj.start();
    m_limiteEsperaMs = static_cast<qint64>(segundosEspera > 0 ? segundosEspera : 30) * 1000;
    GuardaEspera guarda{[this] { FinEspera(); }};
    sqlite::OlvidaTipos(m_db);   // another connection may have changed the schema since the last batch
    m_versionEsquema = -1;
    ResultadoLote r;
    if (!EjecutaEnPiezas(texto, r)) {
        std::vector<Instruccion> programa;
        try {
            programa = TraductorSqlServer::Traduce(texto);
            TraductorSqlServer::ConvierteValores(programa);
        } catch (const ErrorTraduccion &e) {
            m_reloj.invalidate();
            throw ErrorProveedor(ErrorDeTraduccion(e, kOrigen));
        }
        CompruebaCompilacion(programa);
        EjecutaInstrucciones(programa, r);
    }
    m_reloj.invalidate();
    if (!r.errores.empty()) throw ErrorProveedor(r.errores);
    return r;
}

// The batch as pieces kept translated and prepared, their literals bound. False, having run
// nothing, when some piece cannot be kept: the caller then translates the batch whole.
bool ProveedorSqlite::EjecutaEnPiezas(const QString &texto, ResultadoLote &r)
{
    // A short batch (the COMMIT after a save) is cut apart: the memory kept for the long batches
    // stays, not mapped afresh on each of them.
    LoteTroceado propio;
    LoteTroceado &lote = m_loteEnUso || texto.size() < kLoteCorto ? propio : m_lote;
    struct Uso {
        bool &enUso;
        bool antes;
        ~Uso() { enUso = antes; }
    } uso{m_loteEnUso, m_loteEnUso};
    m_loteEnUso = true;
    // Memory kept from a larger batch goes, unless this one needs about as much (the text bounds it).
    if (&lote == &m_lote && MemoriaDeLote() > std::max<qsizetype>(4 << 20, 4 * texto.size())) lote = LoteTroceado();
    if (!TraductorSqlServer::Trocea(texto, lote)) return false;
    std::vector<std::shared_ptr<Pieza>> piezas;
    piezas.reserve(lote.trozos.size());
    const QString *formaPrevia = nullptr;
    for (const TrozoLote &t : lote.trozos) {
        // Batches repeat one shape row after row.
        if (formaPrevia && (formaPrevia->constData() == t.forma.constData() || *formaPrevia == t.forma)) {
            piezas.push_back(piezas.back());
            continue;
        }
        formaPrevia = &t.forma;
        const auto it = m_piezas.constFind(t.forma);
        if (it != m_piezas.cend()) {
            piezas.push_back(it.value());
            continue;
        }
        std::shared_ptr<Pieza> p = Compila(t.forma);
        if (!p) return false;
        if (m_piezas.size() >= kPiezasMaximas) VaciaPiezas();
        m_piezas.insert(t.forma, p);
        piezas.push_back(std::move(p));
    }
    for (size_t k = 0; k < piezas.size(); ++k) EjecutaPasos(piezas[k]->pasos, lote, lote.trozos[k].primerLiteral, r);
    return true;
}

void ProveedorSqlite::SueltaMemoria()
{
    if (!m_loteEnUso) m_lote = LoteTroceado();
}

qsizetype ProveedorSqlite::MemoriaDeLote() const
{
    return m_lote.bytes.capacity() + static_cast<qsizetype>(m_lote.literales.capacity() * sizeof(LiteralLote)
                                                             + m_lote.trozos.capacity() * sizeof(TrozoLote));
}

std::shared_ptr<ProveedorSqlite::Pieza> ProveedorSqlite::Compila(const QString &forma)
{
    auto pieza = std::make_shared<Pieza>();
    try {
        pieza->programa = TraductorSqlServer::TraduceForma(forma);
        TraductorSqlServer::ConvierteValores(pieza->programa);
    } catch (const ErrorTraduccion &) {
        return nullptr;
    }
    std::function<void(const std::vector<Instruccion> &, std::vector<Paso> &)> arma =
        [&](const std::vector<Instruccion> &lista, std::vector<Paso> &pasos) {
            for (const Instruccion &ins : lista) {
                Paso p;
                p.tipo = ins.tipo;
                p.sql = ins.sql.toUtf8();
                p.esDml = ins.esDml;
                p.origen = &ins;
                arma(ins.entonces, p.entonces);
                arma(ins.sino, p.sino);
                pasos.push_back(std::move(p));
            }
        };
    arma(pieza->programa, pieza->pasos);
    if (!PreparaPasos(pieza->pasos)) return nullptr;
    BuscaFusiones(pieza->pasos);
    BuscaValores(pieza->pasos);
    return pieza;
}

// Prepares every statement of the steps; false when one does not prepare as a single statement
// (the whole batch then takes the ordinary road, which reports it in its place).
bool ProveedorSqlite::PreparaPasos(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        if (!PreparaPasos(p.entonces) || !PreparaPasos(p.sino)) return false;
        if (p.tipo != Instruccion::Sentencia && p.tipo != Instruccion::Si) continue;
        const char *cola = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, p.sql.constData(), p.sql.size(), SQLITE_PREPARE_PERSISTENT, &p.st, &cola);
        if (rc != SQLITE_OK || !p.st || !SoloBlancos(cola)) return false;
        const int cuantos = sqlite3_bind_parameter_count(p.st);
        for (int k = 1; k <= cuantos; ++k)
            if (sqlite3_bind_parameter_name(p.st, k)) p.parametros.push_back(k);
        if (p.tipo == Instruccion::Sentencia && sqlite3_column_count(p.st) > 0) {
            if (!p.parametros.empty()) return false;
            sqlite3_finalize(p.st);   // a query reads its columns afresh each time
            p.st = nullptr;
        }
    }
    return true;
}

// Marks the steps whose existence check may be left to the UPDATE itself (see Paso::tablaFusion).
void ProveedorSqlite::BuscaFusiones(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        BuscaFusiones(p.entonces);
        BuscaFusiones(p.sino);
        if (p.tipo != Instruccion::Si || !p.st || p.entonces.size() != 1 || p.sino.size() != 1) continue;
        const Paso &cambia = p.entonces.front();
        const Paso &alta = p.sino.front();
        if (cambia.tipo != Instruccion::Sentencia || !cambia.st || alta.tipo != Instruccion::Sentencia || !alta.st
            || !sqlite3_stmt_readonly(p.st) || sqlite3_stmt_readonly(cambia.st) || sqlite3_stmt_readonly(alta.st))
            continue;
        // The condition: EXISTS over one table, plain columns, a WHERE and nothing else.
        const QString &si = p.origen->sql;
        const QLatin1String cabeza("SELECT CASE WHEN exists (select "), cola(") THEN 1 ELSE 0 END");
        if (!si.startsWith(cabeza, Qt::CaseInsensitive) || !si.endsWith(cola, Qt::CaseInsensitive)) continue;
        const QStringView consulta = QStringView(si).mid(cabeza.size(), si.size() - cabeza.size() - cola.size());
        const TextoNativo c{consulta};
        const qsizetype desde = c.Palabra(QLatin1String("from")), donde = c.Palabra(QLatin1String("where"));
        if (desde < 0 || donde < desde) continue;
        bool columnasSimples = true;
        for (const QChar ch : consulta.left(desde))
            if (!TextoNativo::Letra(ch) && ch != u',' && ch != u'.' && ch != u'*' && ch != u' ') columnasSimples = false;
        const QStringView tabla = consulta.mid(desde + 4, donde - desde - 4).trimmed();
        if (!columnasSimples || tabla.isEmpty() || !std::all_of(tabla.begin(), tabla.end(), TextoNativo::Letra)) continue;
        const QStringView w = consulta.mid(donde + 5).trimmed();
        // The UPDATE of the same table, with the same WHERE and no FROM.
        const QString &update = cambia.origen->sql;
        const TextoNativo u{update};
        const QLatin1String verbo("UPDATE ");
        if (!update.startsWith(verbo, Qt::CaseInsensitive)) continue;
        const qsizetype set = u.Palabra(QLatin1String("SET")), donde2 = u.Palabra(QLatin1String("where"));
        if (set < 0 || donde2 < set || u.Palabra(QLatin1String("from")) >= 0
            || QStringView(update).mid(verbo.size(), set - verbo.size()).trimmed().compare(tabla, Qt::CaseInsensitive) != 0)
            continue;
        const QStringView w2 = QStringView(update).mid(donde2 + 5).trimmed();
        bool sencilla = true;
        for (const char *prohibida : {"select", "limit", "order", "returning", "from"})
            if (TextoNativo{w}.Palabra(QLatin1String(prohibida)) >= 0) sencilla = false;
        if (!sencilla || w.contains(u'\'') || w.contains(u'"') || w.contains(u'[')) continue;
        std::vector<int> n1, n2;
        if (SinNumeros(w, n1).compare(SinNumeros(w2, n2), Qt::CaseInsensitive) != 0 || n1.size() != n2.size()) continue;
        bool numerados = true;
        for (int n : n1) numerados = numerados && n > 0;
        for (int n : n2) numerados = numerados && n > 0;
        if (!numerados) continue;
        p.tablaFusion = tabla.toString();
        for (size_t k = 0; k < n1.size(); ++k) p.mismos.emplace_back(n1[k], n2[k]);
    }
}

// Marks the parameters each statement writes through SQLSRV_VALOR (see Paso::valores).
void ProveedorSqlite::BuscaValores(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        BuscaValores(p.entonces);
        BuscaValores(p.sino);
        if (p.tipo != Instruccion::Sentencia || !p.st || !p.esDml) continue;
        const QByteArray &sql = p.sql;
        const QByteArray llamada("SQLSRV_VALOR('");
        for (qsizetype k = sql.indexOf(llamada); k >= 0; k = sql.indexOf(llamada, k + 1)) {
            const qsizetype t0 = k + llamada.size(), t1 = sql.indexOf("', '", t0);
            if (t1 < 0) break;
            const qsizetype c0 = t1 + 4, c1 = sql.indexOf("', ?", c0);
            if (c1 < 0) break;
            qsizetype d = c1 + 4;
            int n = 0;
            while (d < sql.size() && sql[d] >= '0' && sql[d] <= '9' && n < 100000) n = n * 10 + (sql[d++] - '0');
            const QByteArray tabla = sql.mid(t0, t1 - t0), columna = sql.mid(c0, c1 - c0);
            if (n == 0 || tabla.contains('\'') || columna.contains('\'')
                || !(sql.mid(d).startsWith(')') || sql.mid(d).startsWith(" COLLATE SQLSRV)")))
                continue;
            // ?n nowhere else in the statement
            const QByteArray marca = '?' + QByteArray::number(n);
            int veces = 0;
            for (qsizetype m = sql.indexOf(marca); m >= 0; m = sql.indexOf(marca, m + 1))
                if (m + marca.size() >= sql.size() || sql[m + marca.size()] < '0' || sql[m + marca.size()] > '9') ++veces;
            const qsizetype hasta = sql.indexOf(')', d) + 1;
            if (veces == 1) p.valores.push_back({n, tabla, columna, k, hasta});
        }
    }
}

int ProveedorSqlite::VersionEsquema()
{
    if (m_versionEsquema < 0) {
        Sentencia s;
        if (sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &s.st, nullptr) == SQLITE_OK && sqlite3_step(s.st) == SQLITE_ROW)
            m_versionEsquema = sqlite3_column_int(s.st, 0);
    }
    return m_versionEsquema;
}

// The integer columns the step writes into, and those the call leaves every value of, read once
// per schema version.
void ProveedorSqlite::RangosEnteros(const Paso &p)
{
    const int version = VersionEsquema();
    if (version >= 0 && p.versionRangos == version) return;
    p.rangos.clear();
    p.intactos.clear();
    p.stEnteros.reset();
    p.versionRangos = version;
    if (version < 0) return;
    Sentencia s;
    if (sqlite3_prepare_v2(m_db, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &s.st, nullptr) != SQLITE_OK)
        return;
    for (const Paso::ValorEscrito &v : p.valores) {
        Reinicia reinicia{s.st};
        sqlite3_bind_text(s.st, 1, v.tabla.constData(), v.tabla.size(), SQLITE_STATIC);
        sqlite3_bind_text(s.st, 2, v.columna.constData(), v.columna.size(), SQLITE_STATIC);
        if (sqlite3_step(s.st) != SQLITE_ROW) continue;
        QByteArray tipo = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0))).trimmed().toLower();
        qsizetype fin = 0;
        while (fin < tipo.size() && (std::isalnum(static_cast<unsigned char>(tipo[fin])) || tipo[fin] == '_')) ++fin;
        if (sqlite::ValorIntacto(QString::fromUtf8(tipo))) {
            p.intactos.push_back(v.parametro);
            continue;
        }
        tipo.truncate(fin);
        std::pair<qint64, qint64> rango{1, 0};
        if (tipo == "int" || tipo == "integer") rango = {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
        else if (tipo == "smallint") rango = {-32768, 32767};
        else if (tipo == "tinyint") rango = {0, 255};
        else if (tipo == "bigint") rango = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
        else continue;
        if (p.rangos.size() <= static_cast<size_t>(v.parametro)) p.rangos.resize(static_cast<size_t>(v.parametro) + 1, {1, 0});
        p.rangos[static_cast<size_t>(v.parametro)] = rango;
    }
    QByteArray libre;
    qsizetype desde = 0;
    for (const Paso::ValorEscrito &v : p.valores) {
        const bool intacto = std::find(p.intactos.begin(), p.intactos.end(), v.parametro) != p.intactos.end();
        if (!intacto && (static_cast<size_t>(v.parametro) >= p.rangos.size()
                         || p.rangos[static_cast<size_t>(v.parametro)].first > p.rangos[static_cast<size_t>(v.parametro)].second))
            continue;
        libre += p.sql.mid(desde, v.desde - desde) + '?' + QByteArray::number(v.parametro);
        desde = v.hasta;
    }
    if (desde == 0) return;
    libre += p.sql.mid(desde);
    const char *cola = nullptr;
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, libre.constData(), libre.size(), SQLITE_PREPARE_PERSISTENT, &st, &cola);
    p.stEnteros.reset(st);
    if (rc != SQLITE_OK || !SoloBlancos(cola)) p.stEnteros.reset();
}

// Whether the step's table is, at this schema version, a table without triggers or conflict clauses
// (its UPDATE then changes every row its WHERE finds).
bool ProveedorSqlite::TablaSimple(const Paso &p)
{
    if (VersionEsquema() < 0) return false;
    if (p.versionFusion == m_versionEsquema) return p.tablaSimple;
    Sentencia s;
    const char *sql = "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                      "AND sql NOT LIKE '%ON CONFLICT%') = 1 "
                      "AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE)";
    const QByteArray tabla = p.tablaFusion.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql, -1, &s.st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(s.st, 1, tabla.constData(), tabla.size(), SQLITE_STATIC);
    if (sqlite3_step(s.st) != SQLITE_ROW) return false;
    p.tablaSimple = sqlite3_column_int(s.st, 0) != 0;
    p.versionFusion = m_versionEsquema;
    return p.tablaSimple;
}

bool ProveedorSqlite::MismosValores(const Paso &p, const LoteTroceado &lote, int primero)
{
    for (const auto &[a, b] : p.mismos) {
        const LiteralLote &x = lote.literales[static_cast<size_t>(primero + a - 1)];
        const LiteralLote &y = lote.literales[static_cast<size_t>(primero + b - 1)];
        if (x.esTexto != y.esTexto) return false;
        if (!x.esTexto ? x.entero != y.entero
                       : x.largo != y.largo || std::memcmp(lote.bytes.constData() + x.desde, lote.bytes.constData() + y.desde, size_t(x.largo)) != 0)
            return false;
    }
    return true;
}

sqlite3_stmt *ProveedorSqlite::Enlaza(const Paso &p, const LoteTroceado &lote, int primero)
{
    sqlite3_stmt *st = p.st;
    if (!p.valores.empty()) {
        RangosEnteros(p);
        if (p.stEnteros) {
            st = p.stEnteros.get();
            for (const Paso::ValorEscrito &v : p.valores) {
                const size_t k = static_cast<size_t>(v.parametro);
                if (k >= p.rangos.size() || p.rangos[k].first > p.rangos[k].second) continue;
                const LiteralLote &l = lote.literales[static_cast<size_t>(primero) + k - 1];
                qint64 valor = l.entero;
                if (l.esTexto ? !TextoEntero(lote.bytes.constData() + l.desde, l.largo, p.rangos[k], valor)
                              : valor < p.rangos[k].first || valor > p.rangos[k].second) {
                    st = p.st;
                    break;
                }
            }
        }
    }
    for (int k : p.parametros) {
        const LiteralLote &l = lote.literales[static_cast<size_t>(primero + k - 1)];
        if (!l.esTexto) {
            sqlite3_bind_int64(st, k, l.entero);
            continue;
        }
        const char *texto = lote.bytes.constData() + l.desde;
        qint64 valor = 0;
        if (static_cast<size_t>(k) < p.rangos.size() && TextoEntero(texto, l.largo, p.rangos[static_cast<size_t>(k)], valor))
            sqlite3_bind_int64(st, k, valor);   // written into an integer column: the same value, without parsing it there
        else
            sqlite3_bind_text(st, k, texto, l.largo, SQLITE_STATIC);
    }
    return st;
}

void ProveedorSqlite::EjecutaPasos(const std::vector<Paso> &pasos, const LoteTroceado &lote, int primero, ResultadoLote &r)
{
    for (const Paso &p : pasos) {
        switch (p.tipo) {
        case Instruccion::Sentencia: {
            if (!p.esDml) m_versionEsquema = -1;   // it may change the schema
            if (!p.st) {
                EjecutaNativo(p.origen->sql, r, p.esDml);
                break;
            }
            sqlite3_stmt *const st = Enlaza(p, lote, primero);
            Reinicia reinicia{st};
            const long antes = sqlite3_total_changes(m_db);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) {
                AnotaOFalla(rc, r);
                break;
            }
            if (p.esDml || EsDml(sqlite3_sql(st))) {
                r.registrosAfectados += Afectadas(antes);
                r.huboDml = true;
            }
            break;
        }
        case Instruccion::Si: {
            if (!p.tablaFusion.isEmpty() && MismosValores(p, lote, primero) && TablaSimple(p)) {
                // The UPDATE changes exactly the rows the check would find; on an error the
                // statement is undone and the check decides as usual which statement reports it.
                const Paso &cambia = p.entonces.front();
                sqlite3_stmt *const st = Enlaza(cambia, lote, primero);
                Reinicia reinicia{st};
                const long antes = sqlite3_total_changes(m_db);
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
                if (rc == SQLITE_DONE) {
                    const long filas = sqlite3_changes(m_db);
                    if (filas > 0) {
                        r.registrosAfectados += Afectadas(antes);
                        r.huboDml = true;
                    } else {
                        EjecutaPasos(p.sino, lote, primero, r);
                    }
                    break;
                }
                if ((rc & 0xFF) != SQLITE_ERROR && (rc & 0xFF) != SQLITE_CONSTRAINT && (rc & 0xFF) != SQLITE_MISMATCH
                    && (rc & 0xFF) != SQLITE_TOOBIG && (rc & 0xFF) != SQLITE_RANGE) {
                    AnotaOFalla(rc, r);
                    break;
                }
            }
            int valor = 0;
            {
                Enlaza(p, lote, primero);
                Reinicia reinicia{p.st};
                const int rc = sqlite3_step(p.st);
                if (rc != SQLITE_ROW) Falla(rc);
                valor = sqlite3_column_int(p.st, 0);
            }
            EjecutaPasos(valor ? p.entonces : p.sino, lote, primero, r);
            break;
        }
        case Instruccion::Bloque: EjecutaPasos(p.entonces, lote, primero, r); break;
        case Instruccion::IniciaTransaccion: IniciaTransaccion(); break;
        case Instruccion::ConfirmaTransaccion: ConfirmaTransaccion(); break;
        case Instruccion::RevierteTransaccion: RevierteTransaccion(); break;
        case Instruccion::Procedimiento:
            m_versionEsquema = -1;
            EjecutaProcedimiento(*p.origen, r);
            break;
        case Instruccion::Nada: break;
        }
    }
}

void ProveedorSqlite::VaciaPiezas()
{
    m_piezas.clear();   // a piece still running finalizes its statements when it ends
}

void ProveedorSqlite::EjecutaInstrucciones(const std::vector<Instruccion> &lista, ResultadoLote &r)
{
    for (const Instruccion &ins : lista) {
        switch (ins.tipo) {
        case Instruccion::Sentencia: EjecutaNativo(ins.sql, r, ins.esDml); break;
        case Instruccion::Si:
            EjecutaInstrucciones(EvaluaCondicion(ins.sql) ? ins.entonces : ins.sino, r);
            break;
        case Instruccion::Bloque: EjecutaInstrucciones(ins.entonces, r); break;
        case Instruccion::IniciaTransaccion: IniciaTransaccion(); break;
        case Instruccion::ConfirmaTransaccion: ConfirmaTransaccion(); break;
        case Instruccion::RevierteTransaccion: RevierteTransaccion(); break;
        case Instruccion::Procedimiento: EjecutaProcedimiento(ins, r); break;
        case Instruccion::Nada: break;
        }
    }
}

void ProveedorSqlite::EjecutaNativo(const QString &sql, ResultadoLote &r, bool contarFilas)
{
    const QByteArray b = sql.toUtf8();
    const char *p = b.constData();
    const char *fin = p + b.size();
    while (p < fin) {
        Sentencia s;
        const char *cola = nullptr;
        int rc = sqlite3_prepare_v2(m_db, p, static_cast<int>(fin - p), &s.st, &cola);
        if (rc != SQLITE_OK) Falla(rc);
        p = cola;
        if (!s.st) continue;   // only blanks or comments
        const long antes = sqlite3_total_changes(m_db);
        if (sqlite3_column_count(s.st) > 0) {
            auto datos = LeeFilas(s.st, rc);
            if (rc != SQLITE_DONE) { AnotaOFalla(rc, r); continue; }
            r.conjuntos.push_back(std::move(datos));
        } else {
            while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) { AnotaOFalla(rc, r); continue; }
        }
        if (contarFilas || EsDml(sqlite3_sql(s.st))) {
            r.registrosAfectados += Afectadas(antes);
            r.huboDml = true;
        }
    }
}

// Rows a statement wrote. A write through a view is done by its INSTEAD OF trigger, which the
// engine leaves out of the statement's count: the rows the trigger wrote are the count then.
long ProveedorSqlite::Afectadas(long totalAntes) const
{
    const long propias = sqlite3_changes(m_db);
    return propias != 0 ? propias : sqlite3_total_changes(m_db) - totalAntes;
}

// A run-time error that ends only its statement is kept and the batch goes on; any other ends it.
void ProveedorSqlite::AnotaOFalla(int rc, ResultadoLote &r)
{
    try {
        Falla(rc);
    } catch (const ErrorProveedor &e) {
        if (!TerminaSoloLaSentencia(e.Errores().front())) throw;
        r.errores.insert(r.errores.end(), e.Errores().begin(), e.Errores().end());
    }
}

// The batch is compiled whole before anything runs, as the server does: an unknown column or a
// syntax error fails it at once. A table missing at this point may be created by the batch itself.
void ProveedorSqlite::CompruebaCompilacion(const std::vector<Instruccion> &lista)
{
    for (const Instruccion &ins : lista) {
        CompruebaCompilacion(ins.entonces);
        CompruebaCompilacion(ins.sino);
        if (ins.tipo != Instruccion::Sentencia && ins.tipo != Instruccion::Si) continue;
        const QByteArray b = ins.sql.toUtf8();
        const char *p = b.constData();
        const char *fin = p + b.size();
        while (p < fin) {
            Sentencia s;
            const char *cola = nullptr;
            const int rc = sqlite3_prepare_v2(m_db, p, static_cast<int>(fin - p), &s.st, &cola);
            if (rc != SQLITE_OK) {
                if (std::strncmp(sqlite3_errmsg(m_db), "no such table", 13) == 0) break;
                Falla(rc);
            }
            p = cola;
        }
    }
}

long ProveedorSqlite::EvaluaCondicion(const QString &sql)
{
    const QByteArray b = sql.toUtf8();
    Sentencia s;
    int rc = sqlite3_prepare_v2(m_db, b.constData(), b.size(), &s.st, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
    rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW) Falla(rc);
    return sqlite3_column_int(s.st, 0);
}

void ProveedorSqlite::EjecutaProcedimiento(const Instruccion &ins, ResultadoLote &r)
{
    const Procedimiento p = BuscaProcedimiento(ins.nombre);
    if (!p)
        throw ErrorProveedor(CreaError(adErrSyntax, QStringLiteral("Could not find stored procedure '%1'.").arg(ins.nombre),
                                       2812, QStringLiteral("42000"), kOrigen));
    QStringList sentencias;
    try {
        sentencias = p(ins.argumentos);
    } catch (const plataforma::ErrorVB &e) {
        throw ErrorProveedor(CreaError(e.Number, e.Description, 0, QStringLiteral("42000"), kOrigen));
    }
    Simple("SAVEPOINT ld_procedimiento");
    try {
        ResultadoLote propio;
        for (const QString &s : sentencias) EjecutaNativo(s, propio, false);
        if (!propio.errores.empty()) throw ErrorProveedor(propio.errores);
        for (auto &c : propio.conjuntos) r.conjuntos.push_back(std::move(c));
        r.registrosAfectados += propio.registrosAfectados;
        r.huboDml = r.huboDml || propio.huboDml;
    } catch (...) {
        // Undo only what the procedure did; an outer transaction stays as it was.
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_exec(m_db, "ROLLBACK TO ld_procedimiento", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "RELEASE ld_procedimiento", nullptr, nullptr, nullptr);
        }
        SincronizaNivel();
        throw;
    }
    Simple("RELEASE ld_procedimiento");
}

ResultadoEscritura ProveedorSqlite::EjecutarParametrizado(const QString &sql, const QVariantList &valores)
{
    if (!m_db)
        throw ErrorProveedor(CreaError(adErrProvider, QStringLiteral("La conexión está cerrada."), 0, QStringLiteral("08003"), kOrigen));
    if (m_avisando) throw ErrorProveedor(ErrorEnEspera());
    const QByteArray b = sql.toUtf8();
    GuardaEspera guarda{[this] { FinEspera(); }};
    Sentencia s;
    int rc = sqlite3_prepare_v2(m_db, b.constData(), b.size(), &s.st, nullptr);
    if (rc != SQLITE_OK) Falla(rc);
    for (int k = 0; k < valores.size(); ++k) BindValor(s.st, k + 1, valores[k]);
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) Falla(rc);
    ResultadoEscritura r;
    r.registrosAfectados = sqlite3_changes(m_db);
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
    QStringList r;
    if (!m_db) return r;
    Sentencia s;
    if (sqlite3_prepare_v2(m_db, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", -1, &s.st, nullptr) != SQLITE_OK)
        return r;
    const QByteArray t = tabla.toUtf8();
    sqlite3_bind_text(s.st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    while (sqlite3_step(s.st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0)));
    return r;
}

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
    if (m_nivel == 0)
        throw ErrorProveedor(CreaError(adErrSyntax,
                                       QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                       3902, QStringLiteral("25000"), kOrigen));
    if (--m_nivel > 0) return;
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(m_db)) m_nivel = 1;   // still open: the caller may roll it back
        Falla(rc);
    }
}

void ProveedorSqlite::RevierteTransaccion()
{
    SincronizaNivel();
    if (m_nivel == 0)
        throw ErrorProveedor(CreaError(adErrSyntax,
                                       QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                       3903, QStringLiteral("25000"), kOrigen));
    m_nivel = 0;
    Simple("ROLLBACK");
}

void ProveedorSqlite::TipoAdo(const QString &declarado, int &tipo, long &tamano)
{
    const QString d = declarado.trimmed().toLower();
    int fin = 0;
    while (fin < d.size() && (d[fin].isLetterOrNumber() || d[fin] == QLatin1Char('_'))) ++fin;
    const QString base = d.left(fin);
    long n = -1;
    const int abre = d.indexOf(QLatin1Char('('));
    if (abre >= 0) {
        bool ok = false;
        n = d.mid(abre + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toLong(&ok);
        if (!ok) n = d.mid(abre + 1).startsWith(QLatin1String("max")) ? 2147483647 : -1;
    }
    struct Par { const char *nombre; int tipo; long tamano; };
    static const Par tabla[] = {
        {"varchar", adVarChar, 1}, {"nvarchar", adVarWChar, 1}, {"char", adChar, 1}, {"nchar", adWChar, 1},
        {"character", adChar, 1}, {"text", adLongVarChar, 2147483647}, {"ntext", adLongVarWChar, 1073741823},
        {"int", adInteger, 4}, {"integer", adInteger, 4}, {"smallint", adSmallInt, 2}, {"tinyint", adUnsignedTinyInt, 1},
        {"bigint", adBigInt, 8}, {"bit", adBoolean, 2}, {"float", adDouble, 8}, {"real", adDouble, 8},
        {"double", adDouble, 8}, {"money", adCurrency, 8}, {"smallmoney", adCurrency, 8}, {"decimal", adNumeric, 19},
        {"numeric", adNumeric, 19}, {"datetime", adDBTimeStamp, 16}, {"smalldatetime", adDBTimeStamp, 16},
        {"datetime2", adDBTimeStamp, 16}, {"date", adDBDate, 6}, {"time", adDBTime, 6},
        {"uniqueidentifier", adGUID, 16}, {"varbinary", adVarBinary, 1}, {"binary", adBinary, 1},
        {"image", adLongVarBinary, 2147483647}, {"blob", adLongVarBinary, 2147483647},
    };
    for (const Par &p : tabla) {
        if (base == QLatin1String(p.nombre)) {
            tipo = p.tipo;
            const bool conLargo = p.tipo == adVarChar || p.tipo == adVarWChar || p.tipo == adChar || p.tipo == adWChar
                || p.tipo == adVarBinary || p.tipo == adBinary;
            tamano = conLargo ? (n > 0 ? n : 1) : p.tamano;
            return;
        }
    }
    tipo = adEmpty;
    tamano = 0;
}

namespace {

// Memory for the cells of a recordset, to be freed with std::free. Large blocks in huge pages
// where the system offers them: a page fault per 2 MB instead of one per 4 KB.
void *ReservaGrande(size_t bytes)
{
    constexpr size_t kPaginaGrande = size_t(2) << 20;
    void *p = nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kPaginaGrande) {
        p = std::aligned_alloc(kPaginaGrande, (bytes + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande);
        if (p) madvise(p, bytes, MADV_HUGEPAGE);
    }
#endif
    if (!p) p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

// The cells of a query as the engine gave them; each becomes a value as LeeFilas always turned it:
// by the column's declared type, dates from their text.
class CeldasSqlite : public CeldasCrudas {
public:
    explicit CeldasSqlite(std::vector<Conversion> conversiones) : m_conversiones(std::move(conversiones)) {}

    // A cell is one word: its kind in the low 3 bits; above them a whole number that fits, or
    // where its bytes start (reals, larger numbers; texts and blobs with their length in the top
    // 21 bits when it fits there, else in 4 bytes before them).
    void Agrega(sqlite3_value *valor)
    {
        quint64 celda = kNulo;
        const int tipo = sqlite3_value_type(valor);
        switch (tipo) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_value_int64(valor);
            if (v >= -(qint64(1) << 60) && v < (qint64(1) << 60)) {
                celda = (static_cast<quint64>(v) << 3) | kEntero;
            } else {
                celda = (Lugar(sizeof v) << 3) | kEnteroGrande;
                std::memcpy(m_bytes.get() + (celda >> 3), &v, sizeof v);
            }
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(valor);
            celda = (Lugar(sizeof v) << 3) | kReal;
            std::memcpy(m_bytes.get() + (celda >> 3), &v, sizeof v);
            break;
        }
        case SQLITE_NULL: break;
        default: {
            // The text or the blob, then its length: each conversion may move the other.
            const char *p = tipo == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(valor))
                                                : static_cast<const char *>(sqlite3_value_blob(valor));
            const quint32 largo = static_cast<quint32>(sqlite3_value_bytes(valor));
            if (tipo == SQLITE_TEXT && largo <= kDentro) {
                // Codes and short texts fit in the cell itself.
                celda = (Dentro(p, largo) << 8) | (quint64(largo) << 3) | kTextoDentro;
                break;
            }
            const bool corto = tipo == SQLITE_TEXT && largo < kLargoEnCelda;
            quint64 desde = Lugar((corto ? 0 : sizeof largo) + largo);
            celda = (desde << 3) | (tipo != SQLITE_TEXT ? kBlob : corto ? kTexto : kTextoLargo);
            if (corto) {
                celda |= quint64(largo) << kBitLargo;
            } else {
                std::memcpy(m_bytes.get() + desde, &largo, sizeof largo);
                desde += sizeof largo;
            }
            Copia(m_bytes.get() + desde, p, largo);
        }
        }
        if (Q_UNLIKELY(m_escribe == m_finBloque)) NuevoBloque();
        *m_escribe++ = celda;
    }

    size_t size() const override
    {
        return m_bloques.empty() ? 0 : (kBloque << (m_bloques.size() - 1)) - kBloque + static_cast<size_t>(m_escribe - m_bloques.back().get());
    }

    QVariant Valor(size_t i, int columna) const override
    {
        // Block k holds kBloque << k cells from cell kBloque * (2^k - 1) on.
        const size_t q = i + kBloque;
        const int bloque = 63 - __builtin_clzll(q) - kBitsBloque;
        const quint64 celda = m_bloques[static_cast<size_t>(bloque)].get()[q - (kBloque << bloque)];
        const Conversion k = m_conversiones[static_cast<size_t>(columna)];
        const quint64 tipo = celda & 7;
        const char *p = tipo >= kEnteroGrande && tipo != kTextoDentro
            ? m_bytes.get() + ((tipo == kTexto ? celda & kMascaraLugar : celda) >> 3) : nullptr;
        char dentro[kDentro];
        if (tipo == kTextoDentro) {
            for (size_t k = 0; k < kDentro; ++k) dentro[k] = static_cast<char>(celda >> (8 * (k + 1)));
            p = dentro;
        }
        switch (tipo) {
        case kNulo: return QVariant();
        case kEntero:
        case kEnteroGrande: {
            qint64 v;
            if ((celda & 7) == kEntero) v = static_cast<qint64>(celda) >> 3;
            else std::memcpy(&v, p, sizeof v);
            switch (k) {
            case CEntero: return static_cast<int>(v);
            case CBool: return v != 0;
            case CReal: return static_cast<double>(v);
            case CTexto: return QString::number(v);
            case CEntero64: return static_cast<qlonglong>(v);
            default:
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
                return static_cast<qlonglong>(v);
            }
        }
        case kReal: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return k == CTexto ? QVariant(QString::number(v, 'g', 15)) : QVariant(v);
        }
        default: {
            quint32 largo;
            if (tipo == kTextoDentro) {
                largo = static_cast<quint32>((celda >> 3) & 7);
            } else if (tipo == kTexto) {
                largo = static_cast<quint32>(celda >> kBitLargo);
            } else {
                std::memcpy(&largo, p, sizeof largo);
                p += sizeof largo;
            }
            const int bytes = static_cast<int>(largo);
            if (tipo == kBlob) return QByteArray(p, bytes);
            if (k == CFecha) {
                QDateTime f = LeeFecha(p, bytes);
                if (f.isValid()) return f;
            }
            return QString::fromUtf8(p, bytes);
        }
        }
    }

private:
    // kTexto: its length in the top bits; kTextoLargo and kBlob: their length in 4 bytes before
    // them; kTextoDentro: up to 7 bytes in the cell, its length in bits 3..5.
    enum : quint64 { kNulo, kEntero, kEnteroGrande, kReal, kTexto, kTextoLargo, kBlob, kTextoDentro };
    static constexpr size_t kDentro = 7;
    static constexpr int kBitLargo = 43;   // bits 3..42 where the bytes start, 43..63 a short length
    static constexpr quint64 kMascaraLugar = (quint64(1) << kBitLargo) - 1;
    static constexpr quint32 kLargoEnCelda = quint32(1) << (64 - kBitLargo);
    struct Libera { void operator()(void *p) const { std::free(p); } };
    // In blocks each twice the one before: growing never copies the cells already read, and a
    // large recordset is held in a few large blocks.
    static constexpr int kBitsBloque = 13;
    static constexpr size_t kBloque = size_t(1) << kBitsBloque;
    std::vector<std::unique_ptr<quint64[], Libera>> m_bloques;
    quint64 *m_escribe = nullptr, *m_finBloque = nullptr;   // the next cell of the last block
    std::vector<Conversion> m_conversiones;

    void NuevoBloque()
    {
        const size_t cuantas = kBloque << m_bloques.size();
        m_bloques.emplace_back(static_cast<quint64 *>(ReservaGrande(cuantas * sizeof(quint64))));
        m_escribe = m_bloques.back().get();
        m_finBloque = m_escribe + cuantas;
    }

    // Up to 7 bytes of a text as a little-endian number, in two loads that may overlap.
    static quint64 Dentro(const char *p, quint32 largo)
    {
        if (largo >= 4) {
            quint32 a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + largo - 4, 4);
            return quint64(a) | (quint64(b) << (8 * (largo - 4)));
        }
        if (largo >= 2) {
            quint16 a, b;
            std::memcpy(&a, p, 2);
            std::memcpy(&b, p + largo - 2, 2);
            return quint64(a) | (quint64(b) << (8 * (largo - 2)));
        }
        return largo ? quint64(static_cast<unsigned char>(*p)) : 0;
    }

    // Codes and descriptions of up to 16 bytes in two fixed moves that may overlap.
    static void Copia(char *a, const char *de, quint32 largo)
    {
        if (largo >= 8 && largo <= 16) {
            std::memcpy(a, de, 8);
            std::memcpy(a + largo - 8, de + largo - 8, 8);
        } else if (largo) {
            std::memcpy(a, de, largo);
        }
    }

    // The bytes of texts, blobs, reals and large numbers, one after another; grown with
    // realloc, which large blocks do without copying.
    std::unique_ptr<char, Libera> m_bytes;
    size_t m_largoBytes = 0, m_capacidadBytes = 0;

    // Room for n more bytes; where they start.
    quint64 Lugar(size_t n)
    {
        if (Q_UNLIKELY(m_largoBytes + n > m_capacidadBytes)) {
            const size_t capacidad = std::max<size_t>({m_capacidadBytes * 2, m_largoBytes + n, 65536});
            char *p = static_cast<char *>(std::realloc(m_bytes.get(), capacidad));
            if (!p) throw std::bad_alloc();
            (void)m_bytes.release();
            m_bytes.reset(p);
            m_capacidadBytes = capacidad;
        }
        const quint64 desde = m_largoBytes;
        m_largoBytes += n;
        return desde;
    }
};

} // namespace

std::shared_ptr<RecordsetData> ProveedorSqlite::LeeFilas(sqlite3_stmt *st, int &rc)
{
    auto d = std::make_shared<RecordsetData>();
    const int n = sqlite3_column_count(st);
    std::vector<Conversion> conv(static_cast<size_t>(n));
    QString tablaComun;
    bool unaTabla = true;
    for (int c = 0; c < n; ++c) {
        const char *decl = sqlite3_column_decltype(st, c);
        const char *origen = sqlite3_column_origin_name(st, c);
        const char *tabla = sqlite3_column_table_name(st, c);
        const QString declarado = decl ? QString::fromUtf8(decl) : QString();
        int tipo = adEmpty;
        long tamano = 0;
        if (decl) TipoAdo(declarado, tipo, tamano);
        conv[static_cast<size_t>(c)] = ConversionDe(tipo);
        d->AgregaColumna(QString::fromUtf8(sqlite3_column_name(st, c)), tipo, tamano, declarado,
                         origen ? QString::fromUtf8(origen) : QString());
        const QString t = tabla ? QString::fromUtf8(tabla) : QString();
        if (t.isEmpty() || (c > 0 && t.compare(tablaComun, Qt::CaseInsensitive) != 0)) unaTabla = false;
        if (c == 0) tablaComun = t;
    }
    d->EnlazaCampos();
    if (unaTabla) d->tablaBase = tablaComun;

    // Cells are kept as the engine gives them (numbers, and the bytes of texts and blobs in one
    // buffer) and turned into values when read: reading the rows copies bytes and nothing else.
    auto crudas = std::make_unique<CeldasSqlite>(std::move(conv));
    long filas = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) crudas->Agrega(sqlite3_column_value(st, c));   // one engine call per cell
        ++filas;
    }
    d->crudas = std::move(crudas);
    d->filas = filas;
    // Expression columns take their type from their values.
    for (int c = 0; c < n; ++c) {
        if (d->campos[static_cast<size_t>(c)].Type() != adEmpty) continue;
        int tipo = adVarChar;
        long tamano = 0;
        bool visto = false;
        for (long fila = 0; fila < filas; ++fila) {
            const QVariant &v = d->Celda(fila, c);
            if (v.isNull()) continue;
            const int id = v.typeId();
            if (!visto) {
                visto = true;
                tipo = id == QMetaType::Int ? adInteger : id == QMetaType::LongLong ? adBigInt
                     : id == QMetaType::Double ? adDouble : id == QMetaType::QByteArray ? adVarBinary : adVarChar;
                if (tipo != adVarChar && tipo != adVarBinary) break;
            }
            if (id == QMetaType::QString) tamano = std::max<long>(tamano, v.toString().size());
        }
        if (tipo == adVarChar && visto && FechasGuardadas(*d, c)) {   // GETDATE(), DATEADD(...): a date field
            d->FijaTipo(c, adDBTimeStamp, 16);
            continue;
        }
        d->FijaTipo(c, tipo, tipo == adInteger ? 4 : tipo == adBigInt || tipo == adDouble ? 8 : std::max<long>(tamano, 1));
    }
    return d;
}

std::shared_ptr<RecordsetData> ProveedorSqlite::EsquemaTablas(const QVariantList &restricciones)
{
    auto d = RowsetTablas();
    auto restriccion = [&](int k) { return k < restricciones.size() && !restricciones[k].isNull() ? restricciones[k].toString() : QString(); };
    const QString esquema = restriccion(1), tabla = restriccion(2), tipo = restriccion(3);
    if (!esquema.isEmpty() && esquema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0) return d;
    Sentencia s;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND substr(name,1,7) <> 'sqlite_' "
                           "ORDER BY type, name",
                           -1, &s.st, nullptr) != SQLITE_OK)
        Falla(sqlite3_errcode(m_db));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const QString nombre = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0)));
        const QString clase = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 1))) == QLatin1String("view")
            ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
        if (!tabla.isEmpty() && nombre.compare(tabla.trimmed(), Qt::CaseInsensitive) != 0) continue;
        if (!tipo.isEmpty() && clase.compare(tipo.trimmed(), Qt::CaseInsensitive) != 0) continue;
        d->celdas.emplace_back(m_baseDatos);
        d->celdas.emplace_back(QStringLiteral("dbo"));
        d->celdas.emplace_back(nombre);
        d->celdas.emplace_back(clase);
        ++d->filas;
    }
    if (rc != SQLITE_DONE) Falla(rc);
    return d;
}

std::shared_ptr<RecordsetData> ProveedorSqlite::EsquemaColumnas(const QVariantList &restricciones)
{
    auto tablas = EsquemaTablas(QVariantList{QVariant(), restricciones.value(1), restricciones.value(2)});
    auto d = RowsetColumnas();
    const QVariant columna = restricciones.value(3);
    Sentencia s;
    if (sqlite3_prepare_v2(m_db, "SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info(?)", -1, &s.st, nullptr) != SQLITE_OK)
        Falla(sqlite3_errcode(m_db));
    for (long t = 0; t < tablas->filas; ++t) {
        const QString nombreTabla = tablas->Celda(t, 2).toString();
        const QByteArray b = nombreTabla.toUtf8();
        sqlite3_reset(s.st);
        sqlite3_bind_text(s.st, 1, b.constData(), b.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            const QString nombre = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 1)));
            if (!columna.isNull() && nombre.compare(columna.toString().trimmed(), Qt::CaseInsensitive) != 0) continue;
            int tipo = adEmpty;
            long tamano = 0;
            TipoAdo(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 2))), tipo, tamano);
            const bool texto = tipo == adVarChar || tipo == adVarWChar || tipo == adChar || tipo == adWChar
                || tipo == adLongVarChar || tipo == adLongVarWChar;
            d->celdas.emplace_back(m_baseDatos);
            d->celdas.emplace_back(QStringLiteral("dbo"));
            d->celdas.emplace_back(nombreTabla);
            d->celdas.emplace_back(nombre);
            d->celdas.emplace_back(sqlite3_column_int(s.st, 0) + 1);
            d->celdas.emplace_back(tipo == adEmpty ? static_cast<int>(adVariant) : tipo);
            d->celdas.emplace_back(texto ? QVariant(static_cast<int>(tamano)) : QVariant());
            d->celdas.emplace_back(sqlite3_column_int(s.st, 3) == 0 && sqlite3_column_int(s.st, 4) == 0);
            ++d->filas;
        }
    }
    return d;
}

void EstableceAvisoEspera(AvisoEspera aviso)
{
    AvisoInstalado() = std::move(aviso);
}

} // namespace ADODB
