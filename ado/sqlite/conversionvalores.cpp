// Values written into a column, converted as the server converts them for its declared type.
#include "ado/sqlite/nativo.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ADODB {
namespace sqlite {
namespace nativo {

Destino DestinoDe(const QString &declarado)
{
    Destino d;
    const QString tipo = NombreConversion(declarado).toLower();
    d.nombre = tipo;
    auto entero = [&](qint64 a, qint64 b) { d.clase = Destino::Entero; d.minimo = a; d.maximo = b; };
    if (tipo == QLatin1String("int") || tipo == QLatin1String("integer")) entero(INT32_MIN, INT32_MAX);
    else if (tipo == QLatin1String("smallint")) entero(-32768, 32767);
    else if (tipo == QLatin1String("tinyint")) entero(0, 255);
    else if (tipo == QLatin1String("bigint")) entero(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    else if (tipo == QLatin1String("bit")) d.clase = Destino::Bit;
    else if (tipo == QLatin1String("float") || tipo == QLatin1String("real")) d.clase = Destino::Flotante;
    else if (tipo == QLatin1String("decimal") || tipo == QLatin1String("numeric")) {
        d.clase = Destino::Decimal;
        static const QRegularExpression escala(QStringLiteral(",\\s*(\\d+)\\s*\\)"));
        const auto m = escala.match(declarado);
        d.escala = m.hasMatch() ? m.captured(1).toInt() : 0;
        static const QRegularExpression precision(QStringLiteral("\\(\\s*(\\d+)"));
        const auto mp = precision.match(declarado);
        d.precision = mp.hasMatch() ? mp.captured(1).toInt() : 18;
        d.nombre = QStringLiteral("numeric");
    } else if (tipo == QLatin1String("money") || tipo == QLatin1String("smallmoney")) {
        d.clase = Destino::Decimal;
        d.escala = 4;
    } else if (tipo == QLatin1String("datetime")) d.clase = Destino::Fecha;
    else if (tipo == QLatin1String("datetime2")) { d.clase = Destino::Fecha; d.forma = 3; }
    else if (tipo == QLatin1String("smalldatetime")) { d.clase = Destino::Fecha; d.forma = 1; }
    else if (tipo == QLatin1String("date")) { d.clase = Destino::Fecha; d.forma = 2; }
    else if (tipo == QLatin1String("time")) d.clase = Destino::Hora;
    else if (tipo == QLatin1String("char") || tipo == QLatin1String("nchar")) {
        d.clase = Destino::Caracter;
        d.largo = LargoConversion(declarado, 1);
    }
    return d;
}

// Day/month/year text as the dmy login language reads it ("13/12/2026 18:05", "13/12/26 18:05"),
// ISO text, or "yyyyMMdd"; invalid when it is none of them. fueraDeRango: it has that form but
// names no real date or time (31/02).
QDateTime LeeFechaServidor(const QString &texto, bool *fueraDeRango, bool ordenLogin, bool guardada)
{
    const QString t = texto.trimmed();
    // 'yyyy-MM-dd HH:mm:ss.zzz': what a datetime column holds (values copied from one).
    if (guardada && t.size() == 23 && EsFechaGuardada(reinterpret_cast<const unsigned char *>(t.toLatin1().constData()), 23)) {
        const QDateTime d = LeeFechaIso(t);
        if (d.isValid()) return d;
    }
    // An empty text, a year alone, yymmdd and a time alone: the unseparated forms, 1 January 1900
    // where the date is missing.
    if (t.isEmpty()) return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    static const QRegularExpression cortas(QStringLiteral(
        "^(?:(\\d{4})|(\\d{2})(\\d{2})(\\d{2})|(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)$"));
    const auto c = cortas.match(t);
    if (c.hasMatch()) {
        QDate fecha(1900, 1, 1);
        QTime hora(0, 0);
        if (!c.captured(1).isEmpty()) {
            fecha = QDate(c.captured(1).toInt(), 1, 1);
        } else if (!c.captured(2).isEmpty()) {
            const int anio = c.captured(2).toInt();
            fecha = QDate(anio + (anio < 50 ? 2000 : 1900), c.captured(3).toInt(), c.captured(4).toInt());
        } else {
            const QString ms = c.captured(8);
            hora = QTime(c.captured(5).toInt(), c.captured(6).toInt(), c.captured(7).toInt(),
                         ms.isEmpty() ? 0 : ms.leftJustified(3, QLatin1Char('0')).toInt());
        }
        if (!fecha.isValid() || !hora.isValid() || fecha.year() < 1753) {
            if (fueraDeRango) *fueraDeRango = true;
            return QDateTime();
        }
        return QDateTime(fecha, hora);
    }
    // ISO 8601 with its T, and the unseparated yyyymmdd (with an optional time), read alike
    // under every date format.
    static const QRegularExpression formas(QStringLiteral(
        "^(?:(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?"
        "|(\\d{4})(\\d{2})(\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?"
        "|(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?"
        "|(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?)$"));
    const auto m = formas.match(t);
    if (!m.hasMatch()) return QDateTime();
    int anio, mes, dia, base;
    if (!m.captured(1).isEmpty()) { base = 1; anio = m.captured(1).toInt(); mes = m.captured(2).toInt(); dia = m.captured(3).toInt(); }
    else if (!m.captured(8).isEmpty()) { base = 8; anio = m.captured(8).toInt(); mes = m.captured(9).toInt(); dia = m.captured(10).toInt(); }
    else if (!m.captured(15).isEmpty()) {
        // y-m-d with separators: under the dmy login a datetime reads it year, day, month.
        base = 15;
        anio = m.captured(15).toInt();
        mes = m.captured(ordenLogin ? 17 : 16).toInt();
        dia = m.captured(ordenLogin ? 16 : 17).toInt();
    } else {
        base = 22;
        dia = m.captured(22).toInt();
        mes = m.captured(23).toInt();
        anio = m.captured(24).toInt();
        if (m.captured(24).size() == 2) anio += anio < 50 ? 2000 : 1900;   // the server's two-digit year cut-off
    }
    const int h = base == 1 ? 4 : (base == 8 ? 11 : (base == 15 ? 18 : 25));
    int ms = 0;
    if (!m.captured(h + 3).isEmpty()) {
        ms = m.captured(h + 3).toInt();
        for (qsizetype k = m.captured(h + 3).size(); k < 3; ++k) ms *= 10;
    }
    const QDate fecha(anio, mes, dia);
    const QTime hora = m.captured(h).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(h).toInt(), m.captured(h + 1).toInt(), m.captured(h + 2).toInt(), ms);
    if (!fecha.isValid() || !hora.isValid() || anio < 1753) {
        if (fueraDeRango) *fueraDeRango = true;
        return QDateTime();
    }
    return QDateTime(fecha, hora);
}

void ErrorDeConversion(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    DevuelveError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                           .arg(Texto(v), d.nombre));
}

// The usual text of a whole number: ASCII digits (at most 18) after an optional sign, no blanks.
bool EnteroSencillo(const unsigned char *p, int largo, qint64 &n)
{
    int k = largo > 0 && (p[0] == '+' || p[0] == '-') ? 1 : 0;
    if (largo - k < 1 || largo - k > 18) return false;
    qint64 r = 0;
    for (int m = k; m < largo; ++m) {
        if (p[m] < '0' || p[m] > '9') return false;
        r = r * 10 + (p[m] - '0');
    }
    n = k == 1 && p[0] == '-' ? -r : r;
    return true;
}

// A text whose number does not fit the integer type: 248 for int, 244 (INT1/INT2) for the small
// ones, 8114 for bigint, each with the server's wording.
void DesbordeDeTexto(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    DevuelveError(ctx, MensajeDesbordeDeTexto(Texto(v), d.nombre));
}

void ConvierteEntero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    qint64 n = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n = sqlite3_value_int64(v);
        if (n < d.minimo || n > d.maximo) {
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(d.nombre).arg(n));
            return;
        }
        break;
    case SQLITE_FLOAT: {
        const double x = std::trunc(sqlite3_value_double(v));   // fractions are cut off
        if (!std::isfinite(x) || x < static_cast<double>(d.minimo) || x > static_cast<double>(d.maximo)) {
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(d.nombre));
            return;
        }
        n = static_cast<qint64>(x);
        break;
    }
    case SQLITE_TEXT: {
        if (EnteroSencillo(sqlite3_value_text(v), sqlite3_value_bytes(v), n)) {
            if (n < d.minimo || n > d.maximo) {
                DesbordeDeTexto(ctx, v, d);
                return;
            }
            break;
        }
        const QString t = Texto(v).trimmed();
        if (!t.isEmpty()) {   // an empty text is 0
            static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
            if (!entero.match(t).hasMatch()) { ErrorDeConversion(ctx, v, d); return; }
            bool ok = false;
            n = t.toLongLong(&ok);
            if (!ok || n < d.minimo || n > d.maximo) {
                DesbordeDeTexto(ctx, v, d);
                return;
            }
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    sqlite3_result_int64(ctx, n);
}

void ConvierteBit(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: sqlite3_result_int(ctx, sqlite3_value_int64(v) != 0); return;
    case SQLITE_FLOAT: sqlite3_result_int(ctx, sqlite3_value_double(v) != 0); return;
    case SQLITE_TEXT: {
        const QString t = Texto(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { sqlite3_result_int(ctx, 1); return; }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty()) { sqlite3_result_int(ctx, 0); return; }
        bool ok = false;
        const double x = t.toDouble(&ok);
        if (!ok || !std::isfinite(x)) { ErrorDeConversion(ctx, v, d); return; }
        sqlite3_result_int(ctx, x != 0);
        return;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
}

// x to escala decimals as the server rounds a decimal: half away from zero on the number's
// shortest decimal form (1.005 is 1.01), not on its binary approximation (1.00499...).
double RedondeaDecimal(double x, int escala)
{
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::fixed);
    if (r.ec != std::errc()) {
        const double f = std::pow(10.0, escala);
        return std::round(x * f) / f;
    }
    std::string texto(buffer, r.ptr);
    const size_t punto = texto.find('.');
    if (punto == std::string::npos || texto.size() - punto - 1 <= size_t(escala)) return x;
    const bool sube = texto[punto + 1 + size_t(escala)] >= '5';
    std::string digitos = texto.substr(0, punto) + texto.substr(punto + 1, size_t(escala));
    for (size_t i = digitos.size(); sube && i-- > 0;) {
        if (digitos[i] == '9') {
            digitos[i] = '0';
            if (i == 0) digitos.insert(digitos.begin(), '1');
        } else {
            ++digitos[i];
            break;
        }
    }
    const std::string redondeado = digitos.substr(0, digitos.size() - size_t(escala)) + '.' +
                                   digitos.substr(digitos.size() - size_t(escala));
    const double y = std::strtod(redondeado.c_str(), nullptr);
    return x < 0 ? -y : y;
}

void ConvierteNumero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    double x = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (d.precision == 0) { sqlite3_result_value(ctx, v); return; }
        x = static_cast<double>(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT: x = sqlite3_value_double(v); break;
    case SQLITE_TEXT: {
        const QString t = Texto(v).trimmed();
        bool ok = false;
        if (t.isEmpty() && (d.clase == Destino::Flotante || d.escala == 4)) {   // float and money take "" as 0
            x = 0;
            ok = true;
        } else if (d.clase == Destino::Decimal) {
            static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
            if (decimal.match(t).hasMatch()) x = t.toDouble(&ok);
        } else {
            x = t.toDouble(&ok);
        }
        if (!ok || !std::isfinite(x)) {
            DevuelveError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(d.nombre));
            return;
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    if (d.clase == Destino::Decimal) {
        x = RedondeaDecimal(x, std::min(d.escala, 15));
        if (d.precision > 0 && std::fabs(x) >= std::pow(10.0, d.precision - d.escala)) {   // decimal(p,s) holds p - s digits before the point
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting numeric to data type numeric."));
            return;
        }
        if (x == std::trunc(x) && std::fabs(x) < 9e15) { sqlite3_result_int64(ctx, static_cast<qint64>(x)); return; }
    }
    sqlite3_result_double(ctx, x);
}

QString TextoDeFecha(QDateTime f, int forma)
{
    if (forma == 2) return f.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (forma == 3) return f.toString(kFormatoFecha);   // datetime2 keeps its milliseconds
    if (forma == 1) {   // to the nearest minute: 29.998 s down, 29.999 s up
        const int ms = f.time().second() * 1000 + f.time().msec();
        f.setTime(QTime(f.time().hour(), f.time().minute()));
        if (ms >= 29999) f = f.addSecs(60);
    } else {   // datetime keeps 1/300 s: .000, .003 or .007
        const int ms = f.time().msec();
        const qint64 tics = std::llround(ms * 0.3);
        f = f.addMSecs(std::llround(tics * 10 / 3.0) - ms);
    }
    return f.toString(kFormatoFecha);
}

// guardada: a 'yyyy-MM-dd HH:mm:ss.zzz' text is a column's value (see LeeFechaServidor).
void ConvierteFecha(sqlite3_context *ctx, sqlite3_value *v, const Destino &d, bool guardada = true)
{
    QDateTime f;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT:   // days since 1900-01-01
        f = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(std::llround(sqlite3_value_double(v) * 86400000.0));
        break;
    case SQLITE_TEXT: {
        bool fueraDeRango = false;
        f = LeeFechaServidor(Texto(v), &fueraDeRango, d.forma < 2, guardada);
        if (!f.isValid() && d.forma < 2 && Texto(v).trimmed().isEmpty()) f = QDateTime(QDate(1900, 1, 1), QTime(0, 0));   // day 0
        if (!f.isValid()) {
            // An impossible day is out of range for datetime (242); for date and datetime2 it fails (241).
            DevuelveError(ctx, fueraDeRango && d.forma < 2 ? QStringLiteral("The conversion of a varchar data type to a datetime data type "
                                                             "resulted in an out-of-range value.")
                                            : QStringLiteral("Conversion failed when converting date and/or time from character string."));
            return;
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    DevuelveTexto(ctx, TextoDeFecha(f, d.forma));
}

void ConvierteCaracter(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    const int tipo = sqlite3_value_type(v);
    if (tipo == SQLITE_NULL || tipo == SQLITE_BLOB) { sqlite3_result_value(ctx, v); return; }
    const QString t = Texto(v);
    if (t.size() >= d.largo) { sqlite3_result_value(ctx, v); return; }   // too long: the width check refuses it
    DevuelveTexto(ctx, t.leftJustified(d.largo, QLatin1Char(' ')));
}

// A time of day as a time(7) column keeps it: "HH:mm:ss.fffffff"; a date before it is dropped.
void ConvierteHora(sqlite3_context *ctx, sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        DevuelveError(ctx, QStringLiteral("Operand type clash: int is incompatible with time"));
        return;
    }
    static const QRegularExpression hora(QStringLiteral(
        "^(?:\\S+\\s+)?(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?\\s*$"));
    const auto m = hora.match(Texto(v).trimmed());
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), se = m.captured(3).toInt();
    if (!m.hasMatch() || h > 23 || mi > 59 || se > 59) {
        DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return;
    }
    DevuelveTexto(ctx, QStringLiteral("%1:%2:%3.%4").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0'))
                           .arg(se, 2, 10, QLatin1Char('0')).arg(m.captured(4).leftJustified(7, QLatin1Char('0'))));
}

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
    return tipos->destinos.insert(QByteArray(clave, n), DestinoDe(DeclaradoDe(sqlite3_context_db_handle(ctx), tabla, columna))).value();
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
    case Familia::Numero: r.numero = true; r.otra = true; break;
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
    default: r.otra = true; break;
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

namespace {

// A text as the other side's number type reads it, for a column of the name: its declared type when
// all of them share it, else any whole number (or any number, with no integer column among them).
bool NumeroDeFamilia(sqlite3_context *ctx, sqlite3_value *v, const TiposColumnas::Familias &f)
{
    if (f.tipos == 1) {
        const Destino d = DestinoDe(f.declarado);
        switch (d.clase) {
        case Destino::Entero: ConvierteEntero(ctx, v, d); return true;
        case Destino::Bit: ConvierteBit(ctx, v, d); return true;
        case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, d); return true;
        default: return false;
        }
    }
    qint64 n = 0;
    if (EnteroSencillo(sqlite3_value_text(v), sqlite3_value_bytes(v), n) && n >= INT32_MIN && n <= INT32_MAX) {
        sqlite3_result_int64(ctx, n);
        return true;
    }
    return false;
}

// The types of the name a call's first argument gives, kept on the call while that argument stays
// the same (a literal: every row of the statement's run).
const TiposColumnas::Familias &FamiliasDelArgumento(sqlite3_context *ctx, sqlite3_value *columna)
{
    if (const auto *guardadas = static_cast<const TiposColumnas::Familias *>(sqlite3_get_auxdata(ctx, 0)))
        return *guardadas;
    const TiposColumnas::Familias &f = FamiliasDeNombre(ctx, columna);
    sqlite3_set_auxdata(ctx, 0, new TiposColumnas::Familias(f), [](void *p) { delete static_cast<TiposColumnas::Familias *>(p); });
    return f;
}
} // namespace

// SQLSRV_LADO('column', literal): a literal compared with a column takes the column's type, as the
// server's type precedence decides: a text is read as the datetime or number it names (dmy login);
// a number against a text column would convert the column, which is refused by name (the
// translation converts the column when it knows the schema).
void FnLado(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[1];
    const int clase = sqlite3_value_type(v);
    if (clase != SQLITE_TEXT && clase != SQLITE_INTEGER && clase != SQLITE_FLOAT) { sqlite3_result_value(ctx, v); return; }
    const TiposColumnas::Familias &f = FamiliasDeNombre(ctx, argv[0]);
    if (clase != SQLITE_TEXT) {
        if (f.texto) {
            DevuelveError(ctx, QStringLiteral("comparación de la columna de texto %1 con un número").arg(Texto(argv[0])));
            return;
        }
        sqlite3_result_value(ctx, v);
        return;
    }
    if (f.numero && !f.texto && f.fecha < 0) {   // the text takes the number column's type ('a' is 245)
        if (NumeroDeFamilia(ctx, v, f)) return;
        DevuelveError(ctx, QStringLiteral("comparación con un texto de la columna %1, de tipos distintos según la tabla").arg(Texto(argv[0])));
        return;
    }
    if (f.fecha < 0) { sqlite3_result_value(ctx, v); return; }
    if (f.texto || f.otra) {
        DevuelveError(ctx, QStringLiteral("comparación con un texto de la columna %1, de tipos distintos según la tabla").arg(Texto(argv[0])));
        return;
    }
    Destino d;
    d.clase = Destino::Fecha;
    d.forma = f.fecha;
    ConvierteFecha(ctx, v, d, false);
}

// SQLSRV_COMO('column', value[, 1]): the second argument of ISNULL(column, value) takes the column's
// type and length, as the server gives ISNULL its first argument's type. A name whose columns
// differ in type is refused unless the value fits them all alike.
void FnComo(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool literal = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    sqlite3_value *v = argv[1];
    const int clase = sqlite3_value_type(v);
    if (clase == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const TiposColumnas::Familias &f = FamiliasDelArgumento(ctx, argv[0]);
    if (f.tipos == 0) { sqlite3_result_value(ctx, v); return; }
    if (f.tipos > 1) {
        const bool numeros = f.numero && !f.texto && f.fecha < 0 && clase == SQLITE_INTEGER;
        const bool cabe = f.texto && !f.otra && !f.fijo && f.fecha < 0 && clase == SQLITE_TEXT && Texto(v).size() <= f.menorLargo;
        if (numeros || cabe) { sqlite3_result_value(ctx, v); return; }
        DevuelveError(ctx, QStringLiteral("ISNULL de la columna %1, de tipos distintos según la tabla").arg(Texto(argv[0])));
        return;
    }
    const Destino &d = f.destino;
    switch (d.clase) {
    case Destino::Entero: ConvierteEntero(ctx, v, d); return;
    case Destino::Bit: ConvierteBit(ctx, v, d); return;
    case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, d); return;
    case Destino::Fecha: ConvierteFecha(ctx, v, d, !literal); return;
    case Destino::Hora: ConvierteHora(ctx, v); return;
    default: break;
    }
    if (!f.texto) { sqlite3_result_value(ctx, v); return; }
    const int largo = f.largo;
    if (clase == SQLITE_TEXT) {   // an ASCII text that fits and needs no padding is the value itself
        const auto *p = sqlite3_value_text(v);
        const int bytes = sqlite3_value_bytes(v);
        bool ascii = true;
        for (int k = 0; k < bytes && ascii; ++k) ascii = p[k] < 0x80;
        if (ascii && (largo < 0 || bytes <= largo) && !(d.clase == Destino::Caracter && largo > 0 && bytes < largo)) {
            sqlite3_result_value(ctx, v);
            return;
        }
    }
    QString t = Texto(v);
    if (largo >= 0 && t.size() > largo) t.truncate(largo);
    if (d.clase == Destino::Caracter && largo > 0 && t.size() < largo) t = t.leftJustified(largo, QLatin1Char(' '));
    DevuelveTexto(ctx, t);
}

namespace {
bool EsDeTexto(const Destino &d)
{
    return d.clase == Destino::Caracter
        || (d.clase == Destino::Libre && (d.nombre.contains(QLatin1String("char")) || d.nombre.contains(QLatin1String("text"))));
}

// The text a number of that type becomes in a text column (style 0): a decimal keeps its scale,
// money two decimals, float six digits; false with the error given when it cannot be told here.
bool NumeroComoTexto(sqlite3_context *ctx, sqlite3_value *v, const QString &origen, QString &r)
{
    const bool entero = sqlite3_value_type(v) == SQLITE_INTEGER;
    const double x = sqlite3_value_double(v);
    int escala = -1;
    if (origen.startsWith(QLatin1String("decimal")) || origen.startsWith(QLatin1String("numeric"))) {
        static const QRegularExpression conEscala(QStringLiteral(",\\s*(\\d+)\\s*\\)"));
        const auto m = conEscala.match(origen);
        escala = m.hasMatch() ? m.captured(1).toInt() : 0;
    } else if (origen.endsWith(QLatin1String("money"))) {
        escala = 2;
    } else if (origen == QLatin1String("float") || origen == QLatin1String("real")) {
        if (x == 0 || (std::fabs(x) >= 1e-4 && std::fabs(x) < 1e6)) {
            r = QString::number(x, 'g', 6);
            return true;
        }
        DevuelveError(ctx, QStringLiteral("número de coma flotante en notación científica escrito en una columna de texto: dé formato al número en el programa"));
        return false;
    } else if (entero && !origen.isEmpty() && !origen.startsWith(QLatin1Char('?'))) {
        r = QString::number(sqlite3_value_int64(v));
        return true;
    }
    if (escala < 0) {   // a decimal whose scale the translation cannot tell, or a number of unknown type
        DevuelveError(ctx, QStringLiteral("número de tipo o escala desconocidos escrito en una columna de texto: "
                                          "conviértalo antes con CAST a int o a decimal(p,s)"));
        return false;
    }
    if (entero && escala == 0) {
        r = QString::number(sqlite3_value_int64(v));
        return true;
    }
    r = QString::number(entero ? x : RedondeaDecimal(x, std::min(escala, 15)), 'f', escala);
    if (r.startsWith(QLatin1String("-0")) && r.toDouble() == 0) r.remove(0, 1);
    return true;
}

// The value written into the column when the translation tells its type (origen, lower case; ""
// when not known, "?decimal..." for a decimal of unknown scale), where the engine's value alone
// does not say what the server writes. False when the usual conversion applies.
bool ConTipoDeOrigen(sqlite3_context *ctx, sqlite3_value *v, const Destino &d, const QString &origen)
{
    const int clase = sqlite3_value_type(v);
    if (EsDeTexto(d)) {
        QString r;
        if (clase == SQLITE_INTEGER || clase == SQLITE_FLOAT) {
            if (!NumeroComoTexto(ctx, v, origen, r)) return true;
        } else if (clase == SQLITE_TEXT) {
            const auto *p = sqlite3_value_text(v);
            const bool fechaHora = EsFechaGuardada(p, sqlite3_value_bytes(v));
            if (origen == QLatin1String("datetime") || origen == QLatin1String("smalldatetime") || (origen.isEmpty() && fechaHora)) {
                DevuelveError(ctx, QStringLiteral("fecha y hora escrita en una columna de texto sin estilo: "
                                                  "conviértala con CONVERT y un estilo (por ejemplo 103 o 120)"));
                return true;
            }
            if (origen != QLatin1String("datetime2") || !fechaHora) return false;
            r = Texto(v) + QLatin1String("0000");   // datetime2 gives seven decimals of a second
        } else {
            return false;
        }
        if (d.clase == Destino::Caracter && r.size() < d.largo) r = r.leftJustified(d.largo, QLatin1Char(' '));
        DevuelveTexto(ctx, r);
        return true;
    }
    if (d.clase == Destino::Fecha && clase == SQLITE_TEXT) {
        const QString t = Texto(v);
        static const QRegularExpression anioMesDia(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        if (origen == QLatin1String("date")) {   // a date value: year, month, day whatever the login
            const QDate f = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
            if (!f.isValid()) return false;
            DevuelveTexto(ctx, TextoDeFecha(QDateTime(f, QTime(0, 0)), d.forma));
            return true;
        }
        if (origen == QLatin1String("varchar")) {   // a text: read as the login reads it
            ConvierteFecha(ctx, v, d, false);
            return true;
        }
        if (origen.isEmpty() && d.forma < 2 && anioMesDia.match(t).hasMatch()) {
            DevuelveError(ctx, QStringLiteral("valor de tipo desconocido 'aaaa-mm-dd' escrito en una columna datetime: "
                                              "conviértalo antes con CAST a date o a datetime con un estilo"));
            return true;
        }
    }
    return false;
}

// The value as the server stores it in the column; guardada as in LeeFechaServidor. A fourth
// argument is the value's type as the translation tells it (see ConTipoDeOrigen).
void ValorEnColumna(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool guardada)
{
    sqlite3_value *v = argv[2];
    const Destino &d = DestinoDeColumna(ctx, argv[0], argv[1]);
    if (d.clase == Destino::Libre && d.nombre == QLatin1String("identity")) {   // INSERT without a column list
        DevuelveError(ctx, QStringLiteral("An explicit value for the identity column in table '%1' can only be specified "
                                          "when a column list is used and IDENTITY_INSERT is ON.").arg(Texto(argv[0])));
        return;
    }
    if (sqlite3_value_type(v) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    if (argc > 3 && ConTipoDeOrigen(ctx, v, d, Texto(argv[3]))) return;
    switch (d.clase) {
    case Destino::Entero: ConvierteEntero(ctx, v, d); return;
    case Destino::Bit: ConvierteBit(ctx, v, d); return;
    case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, d); return;
    case Destino::Fecha: ConvierteFecha(ctx, v, d, guardada); return;
    case Destino::Caracter: ConvierteCaracter(ctx, v, d); return;
    case Destino::Hora: ConvierteHora(ctx, v); return;
    case Destino::Libre: sqlite3_result_value(ctx, v); return;
    }
}
} // namespace

// SQLSRV_VALOR('table', 'column', literal): the literal as the server stores it in that column
// (converted, padded, or refused with the server's error); a text is read as the login reads it.
void FnValor(sqlite3_context *ctx, int argc, sqlite3_value **argv) { ValorEnColumna(ctx, argc, argv, false); }

// SQLSRV_VALORCALCULADO('table', 'column', value): the same for a value computed by the statement
// or bound to it, whose 'yyyy-MM-dd HH:mm:ss.zzz' text is a datetime as the engine keeps it.
void FnValorCalculado(sqlite3_context *ctx, int argc, sqlite3_value **argv) { ValorEnColumna(ctx, argc, argv, true); }

// SQLSRV_LITERALFECHA(literal): a text literal CAST or CONVERTed without a style to datetime, read
// as the dmy login reads it (y-m-d texts year, day, month) and given as the engine keeps a datetime.
void FnLiteralFecha(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) { sqlite3_result_value(ctx, argv[0]); return; }
    Destino d;
    d.clase = Destino::Fecha;
    ConvierteFecha(ctx, argv[0], d, false);
}

// SQLSRV_TEXTOCOMO('type', value[, 1]): a text value converted to the type, as the server converts
// the side of lower precedence (a varchar) to the other side's type ('a' to int is 245); any other
// value as it is. With 1, a text in the engine's datetime form is a datetime already.
void FnTextoComo(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[1];
    if (sqlite3_value_type(v) != SQLITE_TEXT) { sqlite3_result_value(ctx, v); return; }
    Destino propio;
    const auto *d = static_cast<const Destino *>(sqlite3_get_auxdata(ctx, 0));
    if (!d) {
        propio = DestinoDe(Texto(argv[0]));
        sqlite3_set_auxdata(ctx, 0, new Destino(propio), [](void *p) { delete static_cast<Destino *>(p); });
        d = &propio;
    }
    switch (d->clase) {
    case Destino::Entero: ConvierteEntero(ctx, v, *d); return;
    case Destino::Bit: ConvierteBit(ctx, v, *d); return;
    case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, *d); return;
    case Destino::Fecha: ConvierteFecha(ctx, v, *d, argc > 2 && sqlite3_value_int(argv[2]) != 0); return;
    case Destino::Hora: ConvierteHora(ctx, v); return;
    default: sqlite3_result_value(ctx, v); return;
    }
}

// SQLSRV_COMOVALOR(value, literal): a text literal compared with an expression whose type shows
// only when it runs takes the type of the value it meets: a number's, or a datetime's when the
// value is one as the engine keeps it.
void FnComoValor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *otro = argv[0], *v = argv[1];
    if (sqlite3_value_type(v) != SQLITE_TEXT) { sqlite3_result_value(ctx, v); return; }
    Destino d;
    switch (sqlite3_value_type(otro)) {
    case SQLITE_INTEGER:
        d.clase = Destino::Entero;
        d.nombre = QStringLiteral("int");
        d.minimo = INT32_MIN;
        d.maximo = INT32_MAX;
        ConvierteEntero(ctx, v, d);
        return;
    case SQLITE_FLOAT:
        d.clase = Destino::Flotante;
        d.nombre = QStringLiteral("float");
        ConvierteNumero(ctx, v, d);
        return;
    case SQLITE_TEXT:
        if (EsFechaGuardada(sqlite3_value_text(otro), sqlite3_value_bytes(otro))) {
            d.clase = Destino::Fecha;
            ConvierteFecha(ctx, v, d, false);
            return;
        }
        break;
    default: break;
    }
    sqlite3_result_value(ctx, v);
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
    return r;
}

QString MensajeDesbordeDeTexto(const QString &texto, const QString &tipo)
{
    const QString t = tipo.toLower();
    if (t == QLatin1String("int") || t == QLatin1String("integer"))
        return QStringLiteral("The conversion of the varchar value '%1' overflowed an int column.").arg(texto);
    if (t == QLatin1String("bigint"))
        return QStringLiteral("Error converting data type varchar to bigint.");
    return QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column. Use a larger integer column.")
        .arg(texto, t == QLatin1String("tinyint") ? QStringLiteral("INT1") : QStringLiteral("INT2"));
}

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
