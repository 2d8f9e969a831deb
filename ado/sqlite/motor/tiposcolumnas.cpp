// The declared types of the columns values are written into and of the columns of a name, read
// from the schema and kept per connection.
#include "ado/sqlite/motor/nativo.h"
#include "ado/sqlite/motor/sqlitenativo.h"

#include <QHash>
#include <sqlite3.h>
#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace ADODB {
namespace sqlite {
namespace nativo {

// The declared type of the column, named or (a whole number) at that position from 0.
QString DeclaradoDe(sqlite3 *db, sqlite3_value *tabla, sqlite3_value *columna)
{
    sqlite3_stmt *st = nullptr;
    QString r;
    const char *sql = sqlite3_value_type(columna) == SQLITE_INTEGER ? "SELECT type FROM pragma_table_info(?1) WHERE cid = ?2"
                                                                     : "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_value(st, 1, tabla);
        sqlite3_bind_value(st, 2, columna);
        if (sqlite3_step(st) == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    st = nullptr;
    // By position, the table's INTEGER PRIMARY KEY AUTOINCREMENT is its identity column.
    if (sqlite3_value_type(columna) == SQLITE_INTEGER && r.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0
        && sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' "
                                  "AND m.name = ?1 COLLATE NOCASE AND m.sql LIKE '%AUTOINCREMENT%' AND p.cid = ?2 AND p.pk = 1",
                              -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_value(st, 1, tabla);
        sqlite3_bind_value(st, 2, columna);
        if (sqlite3_step(st) == SQLITE_ROW) r = QStringLiteral("identity");
    }
    sqlite3_finalize(st);
    return r;
}

std::mutex &MutexTipos()
{
    static std::mutex m;
    return m;
}

std::unordered_map<sqlite3 *, TiposColumnas *> &RegistroTipos()
{
    static std::unordered_map<sqlite3 *, TiposColumnas *> r;
    return r;
}

void BorraTipos(void *p)
{
    auto *t = static_cast<TiposColumnas *>(p);
    {
        std::lock_guard<std::mutex> guarda(MutexTipos());
        auto it = RegistroTipos().find(t->db);
        if (it != RegistroTipos().end() && it->second == t) RegistroTipos().erase(it);
    }
    delete t;
}

const Destino &DestinoDeColumna(sqlite3_context *ctx, sqlite3_value *tabla, sqlite3_value *columna)
{
    auto *tipos = static_cast<TiposColumnas *>(sqlite3_user_data(ctx));
    char clave[256];
    int n = 0;
    if (sqlite3_value_type(columna) == SQLITE_INTEGER) clave[n++] = '\x01';   // a position, not a name
    for (sqlite3_value *v : {tabla, columna}) {
        const auto *p = sqlite3_value_text(v);
        const int largo = sqlite3_value_bytes(v);
        for (int k = 0; k < largo && n < static_cast<int>(sizeof clave) - 1; ++k)
            clave[n++] = static_cast<char>(p[k] >= 'A' && p[k] <= 'Z' ? p[k] + 32 : p[k]);
        if (n < static_cast<int>(sizeof clave)) clave[n++] = '\0';
    }
    const QByteArray buscada = QByteArray::fromRawData(clave, n);
    const auto it = tipos->destinos.constFind(buscada);
    if (it != tipos->destinos.cend()) return it.value();
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    Destino d = DestinoDe(DeclaradoDe(db, tabla, columna));
    d.identidad = d.clase == Destino::Entero && sqlite3_value_type(columna) == SQLITE_TEXT
        && ColumnaDeIdentidad(db, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(tabla))))
                   .compare(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(columna))), Qt::CaseInsensitive) == 0;
    return tipos->destinos.insert(QByteArray(clave, n), d).value();
}

namespace {
enum class Familia { Numero, Fecha, Texto, Otra };
Familia FamiliaDe(const Destino &d, const QString &declarado)
{
    switch (d.clase) {
    case Destino::Entero: case Destino::Bit: case Destino::Flotante: case Destino::Decimal: return Familia::Numero;
    case Destino::Fecha: return Familia::Fecha;
    case Destino::Caracter: return Familia::Texto;
    default: return declarado.contains(QLatin1String("char")) || declarado.contains(QLatin1String("text")) ? Familia::Texto : Familia::Otra;
    }
}

// Adds a declared type (lower case, trimmed) of a column of the name.
void AcumulaTipo(TiposColumnas::Familias &r, const QString &t)
{
    const Destino d = DestinoDe(t);
    const QString base = NombreConversion(t);
    r.base = r.tipos == 0 || r.base == base ? base : QString();
    ++r.tipos;
    r.declarado = t;
    switch (FamiliaDe(d, t)) {
    case Familia::Numero:
        r.numero = true;
        r.otra = true;
        r.plazas = r.plazas || d.clase == Destino::Flotante || (d.clase == Destino::Decimal && d.escala > 0);
        break;
    case Familia::Texto: {
        r.texto = true;
        r.fijo = r.fijo || d.clase == Destino::Caracter;
        const int largo = LargoConversion(t, 1);
        if (largo >= 0) r.menorLargo = std::min(r.menorLargo, largo);
        break;
    }
    case Familia::Fecha:
        if (r.fecha >= 0 && r.fecha != d.forma) r.otra = true;
        r.fecha = d.forma;
        break;
    default:
        r.otra = true;
        if (d.clase == Destino::Hora) ++r.horas;
        break;
    }
}

TiposColumnas::Familias Termina(TiposColumnas::Familias r)
{
    r.destino = DestinoDe(r.declarado);   // read once, not on every row
    r.largo = LargoConversion(r.declarado, 1);
    return r;
}

constexpr int kLargoClave = 128;

// Every column name of every table and view with its types, in one pass over the schema (each
// pass reads every table's columns, whatever name it looks for). False when it fails.
bool LeeTodosLosNombres(sqlite3 *db, TiposColumnas *tipos)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT p.name, lower(trim(p.type)) FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type IN ('table', 'view')", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    QHash<QByteArray, QStringList> vistos;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QByteArray clave(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        if (clave.size() >= kLargoClave) continue;   // looked for by itself
        for (char &c : clave) c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        QStringList &lista = vistos[clave];
        if (!lista.contains(t)) lista << t;   // DISTINCT within the name
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    for (auto it = vistos.cbegin(); it != vistos.cend(); ++it) {
        TiposColumnas::Familias r;
        for (const QString &t : it.value()) AcumulaTipo(r, t);
        tipos->porNombre.insert(it.key(), Termina(r));
    }
    return true;
}
} // namespace

// The types of the columns of that name in every table and view.
const TiposColumnas::Familias &FamiliasDeNombre(TiposColumnas *tipos, sqlite3 *db, const unsigned char *p, int bytes)
{
    sqlite3_stmt *st = nullptr;
    if (tipos->revisaVersion) {   // once per batch
        // A file whose data did not change since (by this connection or another) has the same schema.
        unsigned datos = 0;
        const bool conDatos = sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &datos) == SQLITE_OK;
        if (!conDatos || !tipos->conVersionDatos || datos != tipos->versionDatos) {
            int version = -2;
            if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                version = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            st = nullptr;
            if (version != tipos->versionNombres) {
                tipos->porNombre.clear();
                tipos->todosLosNombres = false;
                tipos->versionNombres = version;
            }
            tipos->versionDatos = datos;
            tipos->conVersionDatos = conDatos;
        }
        tipos->revisaVersion = false;
    }
    char minusculas[kLargoClave];
    const int largo = std::min(bytes, static_cast<int>(sizeof minusculas));
    for (int k = 0; k < largo; ++k) minusculas[k] = static_cast<char>(p[k] >= 'A' && p[k] <= 'Z' ? p[k] + 32 : p[k]);
    if (!tipos->todosLosNombres && bytes < kLargoClave) {
        tipos->porNombre.clear();
        tipos->todosLosNombres = LeeTodosLosNombres(db, tipos);
        if (!tipos->todosLosNombres) tipos->porNombre.clear();
    }
    const auto it = tipos->porNombre.constFind(QByteArray::fromRawData(minusculas, largo));
    if (it != tipos->porNombre.cend()) return it.value();
    const QByteArray clave(minusculas, largo);
    TiposColumnas::Familias r;
    if (tipos->todosLosNombres && bytes < kLargoClave)   // a name no column has
        return tipos->porNombre.insert(clave, Termina(r)).value();
    if (sqlite3_prepare_v2(db,
                           "SELECT DISTINCT lower(trim(p.type)) FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type IN ('table', 'view') AND p.name = ?1 COLLATE NOCASE", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, reinterpret_cast<const char *>(p), bytes, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            AcumulaTipo(r, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    }
    sqlite3_finalize(st);
    return tipos->porNombre.insert(clave, Termina(r)).value();
}

const TiposColumnas::Familias &FamiliasDeNombre(sqlite3_context *ctx, sqlite3_value *columna)
{
    return FamiliasDeNombre(static_cast<TiposColumnas *>(sqlite3_user_data(ctx)), sqlite3_context_db_handle(ctx),
                            sqlite3_value_text(columna), sqlite3_value_bytes(columna));
}

TipoDeNombre TipoDeColumna(sqlite3 *db, const QString &columna)
{
    TiposColumnas *tipos = nullptr;
    {
        std::lock_guard<std::mutex> guarda(MutexTipos());
        const auto it = RegistroTipos().find(db);
        if (it != RegistroTipos().end()) tipos = it->second;
    }
    TipoDeNombre r;
    if (!tipos) return r;
    const QByteArray nombre = columna.toUtf8();
    const TiposColumnas::Familias &f =
        FamiliasDeNombre(tipos, db, reinterpret_cast<const unsigned char *>(nombre.constData()), static_cast<int>(nombre.size()));
    if (f.tipos == 0) return r;
    if (f.texto && !f.otra && f.fecha < 0) r.familia = TipoDeNombre::Texto;
    else if (f.numero && !f.texto && f.fecha < 0) r.familia = TipoDeNombre::Numero;
    else if (f.fecha >= 0 && !f.texto && !f.otra) r.familia = TipoDeNombre::Fecha;
    else r.familia = f.texto ? TipoDeNombre::Mezcla : TipoDeNombre::Desconocida;
    if (f.tipos == 1) r.declarado = f.declarado;
    r.conPlazas = f.plazas;
    return r;
}

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
