// Date functions and conversions as the server computes them: GETDATE, CONVERT, DATEADD, ...
#include "ado/sqlite/motor/nativo.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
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

extern const QString kFormatoFecha;
const QString kFormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

void FnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    DevuelveTexto(ctx, QDateTime::currentDateTime().toString(kFormatoFecha));
}


// A datetime as this engine keeps it: "yyyy-MM-dd HH:mm:ss.zzz" (what GETDATE() and a datetime
// column hold). Other texts are texts.
bool FechaGuardada(sqlite3_value *v, QDateTime &f)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 23) return false;
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':' || p[19] != '.') return false;
    f = LeeFechaIso(QString::fromLatin1(p, 23));
    return f.isValid();
}

bool EsNumero(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

void DevuelveFecha(sqlite3_context *ctx, const QDateTime &f)
{
    DevuelveTexto(ctx, f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

QDateTime MasDias(const QDateTime &f, double dias)
{
    return f.addMSecs(std::llround(dias * 86400000.0));
}

// a - b where a is a datetime: b days earlier (or, b being a datetime too, the difference from 1900-01-01).
void FnRestaFecha(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QDateTime a, b;
    if (FechaGuardada(argv[0], a)) {
        if (EsNumero(argv[1])) { DevuelveFecha(ctx, MasDias(a, -sqlite3_value_double(argv[1]))); return; }
        if (FechaGuardada(argv[1], b)) {
            DevuelveFecha(ctx, QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(b.msecsTo(a)));
            return;
        }
    }
    Aritmetica(ctx, argv, true);
}

QDateTime LeeFechaIso(const QString &t)
{
    QString s = t.trimmed();
    if (s.size() == 8 && s.at(0).isDigit()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    if (s.size() >= 11 && s[10] == QLatin1Char(' ')) s[10] = QLatin1Char('T');
    QDateTime r = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!r.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid()) r = QDateTime(d, QTime(0, 0));
    }
    return r;
}

QDateTime LeeFechaEstilo(const QString &t, int estilo)
{
    const QString s = t.trimmed();
    QStringList formatos;
    switch (estilo) {
    case 103: formatos << QStringLiteral("dd/MM/yyyy HH:mm:ss") << QStringLiteral("dd/MM/yyyy HH:mm") << QStringLiteral("dd/MM/yyyy")
                       << QStringLiteral("d/M/yyyy"); break;
    case 3: formatos << QStringLiteral("dd/MM/yy"); break;
    case 101: formatos << QStringLiteral("MM/dd/yyyy"); break;
    case 104: formatos << QStringLiteral("dd.MM.yyyy"); break;
    case 105: formatos << QStringLiteral("dd-MM-yyyy"); break;
    case 112: formatos << QStringLiteral("yyyyMMdd"); break;
    default: break;
    }
    for (const QString &f : formatos) {
        QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid()) {
            if (f.endsWith(QLatin1String("yy")) && !f.endsWith(QLatin1String("yyyy")) && d.date().year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return LeeFechaIso(s);
}

// The date styles carried out; any other is refused by name (month names depend on the language).
const char *FormatoEstilo(int estilo)
{
    switch (estilo) {
    case 1: return "MM/dd/yy";
    case 2: return "yy.MM.dd";
    case 3: return "dd/MM/yy";
    case 4: return "dd.MM.yy";
    case 5: return "dd-MM-yy";
    case 8: case 24: case 108: return "HH:mm:ss";
    case 10: return "MM-dd-yy";
    case 11: return "yy/MM/dd";
    case 12: return "yyMMdd";
    case 14: case 114: return "HH:mm:ss:zzz";
    case 20: case 120: return "yyyy-MM-dd HH:mm:ss";
    case 21: case 25: case 121: return "yyyy-MM-dd HH:mm:ss.zzz";
    case 23: return "yyyy-MM-dd";
    case 101: return "MM/dd/yyyy";
    case 102: return "yyyy.MM.dd";
    case 103: return "dd/MM/yyyy";
    case 104: return "dd.MM.yyyy";
    case 105: return "dd-MM-yyyy";
    case 110: return "MM-dd-yyyy";
    case 111: return "yyyy/MM/dd";
    case 112: return "yyyyMMdd";
    case 126: return "yyyy-MM-ddTHH:mm:ss.zzz";
    default: return nullptr;
    }
}

bool EstiloConocido(int estilo) { return FormatoEstilo(estilo) != nullptr; }

QString FechaConEstilo(const QDateTime &d, int estilo)
{
    const char *formato = FormatoEstilo(estilo);
    if (!formato) return d.toString(kFormatoFecha);
    QString r = d.toString(QLatin1String(formato));
    if (estilo == 126 && d.time().msec() == 0) r.chop(4);   // no fraction when it is zero
    return r;
}

// A datetime2(n) value the engine keeps to the millisecond, as CONVERT writes it with a style: n
// digits of a second where the style writes them (121 also when there is none); false for the
// styles that write month names or three digits.
bool TextoDeDatetime2(const QDateTime &d, int digitos, int estilo, QString &r)
{
    QString fraccion = d.time().toString(QStringLiteral("zzz")) + QStringLiteral("0000");
    fraccion.truncate(std::clamp(digitos, 0, 7));
    const QString segundos = fraccion.isEmpty() ? QString() : QLatin1Char('.') + fraccion;
    switch (estilo) {
    case 21: case 25: case 121:
        r = d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + segundos;
        return true;
    case 126: case 127:
        r = d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + segundos;
        return true;
    case 14: case 114:
        return false;
    default:
        if (!EstiloConocido(estilo)) return false;
        r = FechaConEstilo(d, estilo);
        return true;
    }
}

// A datetime's .003 and .007 are thirds of a hundredth of a second: a value kept with them has
// more digits than its text (a datetime2's would not).
bool MilesimasDeDatetime(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 23) return false;
    const auto *p = sqlite3_value_text(v);
    return EsFechaGuardada(p, 23) && p[22] != '0';
}

QString NombreConversion(const QString &tipo)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z0-9_]+)"));
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

int LargoConversion(const QString &tipo, int porDefecto)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+|MAX)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tipo);
    if (!m.hasMatch()) return porDefecto;
    if (m.captured(1).compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) return -1;
    return m.captured(1).toInt();
}

namespace {
thread_local bool t_intento = false;   // TRY_CONVERT: a failed conversion gives NULL
}

// A value that does not convert: the server's error, or NULL under TRY_CONVERT.
void ErrorConversion(sqlite3_context *ctx, const QString &mensaje)
{
    if (t_intento) sqlite3_result_null(ctx);
    else DevuelveError(ctx, mensaje);
}

// SQLSRV_CONVERT('type', value[, style]): CONVERT and CAST in the forms the program uses.
void FnConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString tipoTexto = Texto(argv[0]);
    const QString tipo = NombreConversion(tipoTexto);
    const int estilo = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : 0;
    sqlite3_value *v = argv[1];
    const int clase = sqlite3_value_type(v);
    auto falla = [&](const QString &destino) {
        ErrorConversion(ctx, QStringLiteral("Conversion failed when converting the varchar value '") + Texto(v)
                               + QStringLiteral("' to data type ") + destino + QStringLiteral("."));
    };
    if (tipo == QLatin1String("INT") || tipo == QLatin1String("INTEGER") || tipo == QLatin1String("SMALLINT")
        || tipo == QLatin1String("TINYINT") || tipo == QLatin1String("BIGINT") || tipo == QLatin1String("BIT")) {
        qint64 n = 0;
        if (clase == SQLITE_INTEGER) n = sqlite3_value_int64(v);
        else if (clase == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) { falla(tipo.toLower()); return; }
            n = static_cast<qint64>(std::trunc(d));
        } else {
            const QString t = Texto(v).trimmed();
            static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
            if (tipo == QLatin1String("BIT") && (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                                                 || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)) {
                n = t.size() == 4;
            } else if (!t.isEmpty()) {   // an empty text is 0
                if (!entero.match(t).hasMatch()) { falla(tipo.toLower()); return; }
                bool ok = false;
                n = t.toLongLong(&ok);
                if (!ok) { ErrorConversion(ctx, MensajeDesbordeDeTexto(Texto(v), tipo)); return; }
            }
        }
        if (tipo == QLatin1String("BIT")) n = n != 0;
        const qint64 maximo = tipo == QLatin1String("SMALLINT") ? 32767 : tipo == QLatin1String("TINYINT") ? 255
            : tipo == QLatin1String("BIGINT") || tipo == QLatin1String("BIT") ? std::numeric_limits<qint64>::max() : INT32_MAX;
        const qint64 minimo = tipo == QLatin1String("SMALLINT") ? -32768 : tipo == QLatin1String("TINYINT") ? 0
            : tipo == QLatin1String("BIGINT") || tipo == QLatin1String("BIT") ? std::numeric_limits<qint64>::min() : INT32_MIN;
        if ((n > maximo || n < minimo) && clase == SQLITE_TEXT) {
            ErrorConversion(ctx, MensajeDesbordeDeTexto(Texto(v), tipo));
            return;
        }
        // An int past a smaller integer type is 220, with its value; a value of another type 8115.
        if ((n > maximo || n < minimo) && clase == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) {
            ErrorConversion(ctx, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(tipo.toLower()).arg(n));
            return;
        }
        if (n > maximo || n < minimo) {
            ErrorConversion(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(tipo.toLower()));
            return;
        }
        sqlite3_result_int64(ctx, n);
        return;
    }
    if (tipo == QLatin1String("FLOAT") || tipo == QLatin1String("REAL") || tipo == QLatin1String("DECIMAL")
        || tipo == QLatin1String("NUMERIC") || tipo == QLatin1String("MONEY") || tipo == QLatin1String("SMALLMONEY")) {
        double d;
        qint64 n;
        bool e;
        static const QRegularExpression conComas(QStringLiteral("^\\s*[+-]?[\\d,]*,[\\d,]*(?:\\.\\d*)?\\s*$"));
        if (tipo.endsWith(QLatin1String("MONEY")) && clase == SQLITE_TEXT && conComas.match(Texto(v)).hasMatch()) {
            d = Texto(v).remove(QLatin1Char(',')).trimmed().toDouble();   // money takes commas as digit group marks
        } else if (!ANumero(v, d, n, e)
                   || (clase == SQLITE_TEXT && !tipo.startsWith(QLatin1String("FLOAT")) && tipo != QLatin1String("REAL")
                       && Texto(v).contains(QLatin1Char('e'), Qt::CaseInsensitive))) {   // an exponent reads only as a float
            ErrorConversion(ctx, QStringLiteral("Error converting data type varchar to %1.")
                                   .arg(tipo == QLatin1String("FLOAT") || tipo == QLatin1String("REAL") ? QStringLiteral("float")
                                                                                                         : QStringLiteral("numeric")));
            return;
        }
        if (tipo == QLatin1String("DECIMAL") || tipo == QLatin1String("NUMERIC")) {
            static const QRegularExpression escala(QStringLiteral(",\\s*(\\d+)\\s*\\)"));
            const auto m = escala.match(tipoTexto);
            const int s = m.hasMatch() ? m.captured(1).toInt() : 0;
            static const QRegularExpression precision(QStringLiteral("\\(\\s*(\\d+)"));
            const auto mp = precision.match(tipoTexto);
            const int p = mp.hasMatch() ? mp.captured(1).toInt() : 18;
            d = RedondeaDecimal(d, s);
            if (std::fabs(d) >= std::pow(10.0, p - s)) {
                ErrorConversion(ctx, QStringLiteral("Arithmetic overflow error converting numeric to data type numeric."));
                return;
            }
        } else if (tipo.endsWith(QLatin1String("MONEY"))) {
            d = std::round(d * 10000.0) / 10000.0;
            if (FueraDeDinero(d, tipo)) {
                ErrorConversion(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(tipo.toLower()));
                return;
            }
        }
        sqlite3_result_double(ctx, d);
        return;
    }
    if (tipo == QLatin1String("VARCHAR") || tipo == QLatin1String("NVARCHAR") || tipo == QLatin1String("CHAR")
        || tipo == QLatin1String("NCHAR") || tipo == QLatin1String("TEXT") || tipo == QLatin1String("NTEXT")) {
        QString r;
        QDateTime guardada;
        // The value's type as the translation tells it: a decimal keeps its scale, money two
        // places, float its six digits; a number of a type not told has them only when whole.
        const QString origen = argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT ? Texto(argv[3]).toLower() : QString();
        const bool conEscala = (clase == SQLITE_INTEGER || clase == SQLITE_FLOAT) && !origen.isEmpty()
                               && (origen.startsWith(QLatin1String("decimal")) || origen.startsWith(QLatin1String("numeric"))
                                   || origen.endsWith(QLatin1String("money")) || origen == QLatin1String("float")
                                   || origen == QLatin1String("real"));
        if (conEscala) {
            const bool dinero = origen.endsWith(QLatin1String("money"));
            if (estilo == 0) {
                if (!NumeroComoTexto(ctx, v, origen, r)) return;
            } else if (dinero && (estilo == 1 || estilo == 2 || estilo == 126)) {
                const double x = std::round(sqlite3_value_double(v) * 10000.0) / 10000.0;
                if (estilo == 1) {   // commas every three digits, two places
                    r = QLocale(QLocale::English).toString(RedondeaDecimal(x, 2), 'f', 2);
                } else {
                    r = QString::number(x, 'f', 4);
                }
                if (r.startsWith(QLatin1String("-0")) && r.toDouble() == 0) r.remove(0, 1);
            } else {
                DevuelveError(ctx, QStringLiteral("Estilo de CONVERT de un número %1 a texto no soportado: %2").arg(origen).arg(estilo));
                return;
            }
        } else if (clase == SQLITE_INTEGER && origen.startsWith(QLatin1Char('?'))) {
            // a column whose name has several types, one with places: whether this one has them is not known
            DevuelveError(ctx, QStringLiteral("número de tipo desconocido convertido a texto: conviértalo antes con CAST a int o a decimal(p,s)"));
            return;
        } else if (clase == SQLITE_INTEGER) {
            r = QString::number(sqlite3_value_int64(v));
        } else if (clase == SQLITE_FLOAT) {
            // decimal keeps its scale, float its six digits, money two: a value of a type not known
            // here, even a whole one (3.0), cannot be written as the server would
            DevuelveError(ctx, QStringLiteral("CONVERT de un número con decimales a texto no soportado: dé formato al número en el programa"));
            return;
        } else if (argc > 3 && FechaGuardada(v, guardada)) {   // a datetime2(n): n digits of a second
            if (!TextoDeDatetime2(guardada, LargoConversion(Texto(argv[3]), 7), estilo, r)) {
                DevuelveError(ctx, QStringLiteral("Estilo de CONVERT de un datetime2 no soportado: %1").arg(estilo));
                return;
            }
        } else {
            r = Texto(v);
            if (estilo == 0 && FechaGuardada(v, guardada)) {   // style 0 writes month names of the login's language
                DevuelveError(ctx, QStringLiteral("CONVERT de una fecha a texto sin estilo no soportado: indique el estilo (por ejemplo 103 o 120)"));
                return;
            }
            if (estilo != 0) {
                const QDateTime d = LeeFechaIso(r);
                if (d.isValid()) {
                    if (!EstiloConocido(estilo)) {
                        DevuelveError(ctx, QStringLiteral("Estilo de CONVERT no soportado: %1").arg(estilo));
                        return;
                    }
                    // A date has no time of day: the styles with one write the date alone.
                    const bool soloFecha = r.size() == 10 && d.time() == QTime(0, 0);
                    const QString formato = QLatin1String(FormatoEstilo(estilo));
                    if (soloFecha && formato.startsWith(QLatin1String("yyyy-MM-dd"))) r = d.toString(QStringLiteral("yyyy-MM-dd"));
                    else if (soloFecha && formato.startsWith(QLatin1String("HH"))) {
                        DevuelveError(ctx, QStringLiteral("Estilo de CONVERT de una fecha sin hora no soportado: %1").arg(estilo));
                        return;
                    } else r = FechaConEstilo(d, estilo);
                }
            }
        }
        const bool fijo = tipo == QLatin1String("CHAR") || tipo == QLatin1String("NCHAR");
        const int largo = LargoConversion(tipoTexto, tipo.endsWith(QLatin1String("TEXT")) ? -1 : 30);
        if (largo >= 0 && r.size() > largo && clase != SQLITE_TEXT) {
            // A number too long for the text: a whole number is '*' in char and varchar; anything
            // else fails.
            if (clase == SQLITE_INTEGER && !conEscala && !tipo.startsWith(QLatin1Char('N'))) {
                r = QStringLiteral("*");
            } else {
                ErrorConversion(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(tipo.toLower()));
                return;
            }
        }
        if (largo >= 0 && r.size() > largo) r.truncate(largo);
        if (fijo && largo > 0 && r.size() < largo) r = r.leftJustified(largo, QLatin1Char(' '));
        DevuelveTexto(ctx, r);
        return;
    }
    if (tipo == QLatin1String("DATETIME") || tipo == QLatin1String("SMALLDATETIME") || tipo == QLatin1String("DATE")
        || tipo == QLatin1String("DATETIME2")) {
        Destino d;
        d.clase = Destino::Fecha;
        d.forma = tipo == QLatin1String("SMALLDATETIME") ? 1 : tipo == QLatin1String("DATE") ? 2 : tipo == QLatin1String("DATETIME2") ? 3 : 0;
        if (d.forma == 3) d.decimales = LargoConversion(tipoTexto, 7);
        const bool fecha = d.forma >= 2;
        if (clase != SQLITE_TEXT && fecha) {
            DevuelveError(ctx, QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                                   .arg(clase == SQLITE_INTEGER ? QStringLiteral("int") : QStringLiteral("float"), tipo.toLower()));
            return;
        }
        if (clase != SQLITE_TEXT) {   // days since 1900-01-01
            DevuelveDiasComoFecha(ctx, sqlite3_value_double(v), d, t_intento);
            return;
        }
        const QString t = Texto(v);
        if (estilo == kDeUnDatetime && d.forma == 3 && d.decimales > 3 && MilesimasDeDatetime(v)) {
            DevuelveError(ctx, QStringLiteral("CONVERT de un datetime a %1 no soportado: sus milésimas .003 y .007 no son exactas").arg(tipoTexto));
            return;
        }
        if (estilo == 0 || estilo == kDeUnaFecha || estilo == kDeUnDatetime) {   // kDeUnaFecha: a date's own y-m-d
            DevuelveFechaLeida(ctx, LeeFecha(t, SesionDe(ctx), !fecha && estilo == 0, true), d, t, t_intento);
            return;
        }
        if (!EstiloConocido(estilo)) { DevuelveError(ctx, QStringLiteral("Estilo de CONVERT no soportado: %1").arg(estilo)); return; }
        const QDateTime leida = LeeFechaEstilo(t, estilo);
        QString r;
        const FechaDelTipo::Resultado res = leida.isValid()
            ? FechaDelTipo::De(leida.date(), static_cast<qint64>(leida.time().msecsSinceStartOfDay()) * 10000, d, r)
            : FechaDelTipo::FueraDeRango;
        if (!leida.isValid()) ErrorConversion(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        else if (res == FechaDelTipo::Bien) DevuelveTexto(ctx, r);
        else ErrorConversion(ctx, QStringLiteral("The conversion of a varchar data type to a %1 data type resulted in an out-of-range value.")
                                      .arg(FechaDelTipo::NombreTipo(d)));
        return;
    }
    if (tipo == QLatin1String("TIME")) {   // time(7): 'HH:mm:ss.fffffff', the time of the text
        if (clase != SQLITE_TEXT) {
            DevuelveError(ctx, QStringLiteral("Explicit conversion from data type %1 to time is not allowed.")
                                   .arg(clase == SQLITE_INTEGER ? QStringLiteral("int") : QStringLiteral("float")));
            return;
        }
        if (LargoConversion(tipoTexto, 7) != 7 || (estilo != 0 && estilo != kDeUnDatetime)) { DevuelveError(ctx, QStringLiteral("CONVERT a ") + tipoTexto + QStringLiteral(" no soportado")); return; }
        if (estilo == kDeUnDatetime && MilesimasDeDatetime(v)) {
            DevuelveError(ctx, QStringLiteral("CONVERT de un datetime a time no soportado: sus milésimas .003 y .007 no son exactas"));
            return;
        }
        DevuelveHora(ctx, Texto(v), t_intento);
        return;
    }
    DevuelveError(ctx, QStringLiteral("Tipo de dato no soportado en CONVERT: ") + tipoTexto);
}

// SQLSRV_TRY_CONVERT('type', value[, style]): TRY_CAST and TRY_CONVERT, NULL where CONVERT fails
// to convert the value; a conversion never allowed, or not carried out here, still fails.
void FnTryConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    t_intento = true;
    FnConvert(ctx, argc, argv);
    t_intento = false;
}

namespace {

constexpr qint64 kTicsPorDia = 864000000000;   // 100 ns units in a day

// A date argument of DATEPART, DATEDIFF, DATENAME, YEAR, MONTH and DAY: a number is days since
// 1 January 1900; a text is read as datetime2 reads it (datetimeoffset, with its offset), in the
// session's date format; a time alone is on 1 January 1900. False with the error given.
bool InstanteArgumento(sqlite3_context *ctx, sqlite3_value *v, FechaLeida &f, const char *funcion)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        const qint64 ms = std::llround(sqlite3_value_double(v) * 86400000.0);
        const qint64 dias = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
        if (dias > 3000000 || dias < -3000000) {
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type datetime."));
            return false;
        }
        f = FechaLeida();
        f.fecha = QDate(1900, 1, 1).addDays(dias);
        f.tics = (ms - dias * 86400000) * 10000;
        f.decimales = 3;
        f.conFecha = f.conHora = true;
        f.estado = FechaLeida::Valida;
        return true;
    }
    const QString t = Texto(v);
    f = LeeFecha(t, SesionDe(ctx), false, true);
    switch (f.estado) {
    case FechaLeida::Valida: return true;
    case FechaLeida::OrdenNoSoportado:
        DevuelveError(ctx, QStringLiteral("%1 de un texto con SET DATEFORMAT ydm no soportado (lo lee como datetime2): '%2'")
                               .arg(QLatin1String(funcion), t));
        return false;
    case FechaLeida::Desconocida: {
        bool cifras = false;
        for (const QChar c : t) cifras = cifras || c.isDigit();
        if (cifras) {
            DevuelveError(ctx, QStringLiteral("%1 de una fecha en una forma no soportada (nombres de mes, AM/PM ...): '%2'")
                                   .arg(QLatin1String(funcion), t));
            return false;
        }
        break;
    }
    default: break;
    }
    DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
    return false;
}

// The argument as a day and time to the millisecond (DATEADD keeps the engine's datetime).
QDateTime FechaArgumento(sqlite3_context *ctx, sqlite3_value *v, const char *funcion)
{
    FechaLeida f;
    if (!InstanteArgumento(ctx, v, f, funcion)) return QDateTime();
    return f.AlMilisegundo();
}

// A text in the form the engine keeps a time column ('HH:mm:ss.fffffff'), a date column
// ('yyyy-MM-dd') or a datetime ('yyyy-MM-dd HH:mm:ss.zzz'): the same text could be a literal.
bool FormaDeHora(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 16) return false;
    const auto *p = sqlite3_value_text(v);
    return p[2] == ':' && p[5] == ':' && p[8] == '.';
}
bool FormaDeDia(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 10) return false;
    const auto *p = sqlite3_value_text(v);
    return p[4] == '-' && p[7] == '-';
}

bool ParteDelDia(const QString &p)
{
    return p == QLatin1String("HOUR") || p == QLatin1String("MINUTE") || p == QLatin1String("SECOND")
        || p == QLatin1String("MILLISECOND") || p == QLatin1String("MICROSECOND") || p == QLatin1String("NANOSECOND");
}

} // namespace

QString Parte(const QString &p)
{
    if (p == QLatin1String("YY") || p == QLatin1String("YYYY")) return QStringLiteral("YEAR");
    if (p == QLatin1String("QQ") || p == QLatin1String("Q")) return QStringLiteral("QUARTER");
    if (p == QLatin1String("MM") || p == QLatin1String("M")) return QStringLiteral("MONTH");
    if (p == QLatin1String("DY") || p == QLatin1String("Y")) return QStringLiteral("DAYOFYEAR");
    if (p == QLatin1String("DD") || p == QLatin1String("D")) return QStringLiteral("DAY");
    if (p == QLatin1String("WK") || p == QLatin1String("WW")) return QStringLiteral("WEEK");
    if (p == QLatin1String("DW") || p == QLatin1String("W")) return QStringLiteral("WEEKDAY");
    if (p == QLatin1String("HH")) return QStringLiteral("HOUR");
    if (p == QLatin1String("MI") || p == QLatin1String("N")) return QStringLiteral("MINUTE");
    if (p == QLatin1String("SS") || p == QLatin1String("S")) return QStringLiteral("SECOND");
    if (p == QLatin1String("MS")) return QStringLiteral("MILLISECOND");
    if (p == QLatin1String("MCS")) return QStringLiteral("MICROSECOND");
    if (p == QLatin1String("NS")) return QStringLiteral("NANOSECOND");
    if (p == QLatin1String("TZ")) return QStringLiteral("TZOFFSET");
    if (p == QLatin1String("ISOWK") || p == QLatin1String("ISOWW")) return QStringLiteral("ISO_WEEK");
    return p;
}

void FnDateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString p = Parte(Texto(argv[0]));
    if (p == QLatin1String("MICROSECOND") || p == QLatin1String("NANOSECOND") || p == QLatin1String("TZOFFSET")
        || p == QLatin1String("ISO_WEEK")) {
        DevuelveError(ctx, QStringLiteral("DATEADD de %1 no soportado: el motor guarda la hora al milisegundo").arg(p.toLower()));
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QDateTime d = FechaArgumento(ctx, argv[2], "DATEADD");
    if (!d.isValid()) return;
    // A date (a date column's 'yyyy-MM-dd') gives a date, and takes no part of a day.
    const bool fecha = sqlite3_value_type(argv[2]) == SQLITE_TEXT && sqlite3_value_bytes(argv[2]) == 10 && d.time() == QTime(0, 0);
    if (fecha && ParteDelDia(p)) {
        DevuelveError(ctx, QStringLiteral("The datepart %1 is not supported by date function dateadd for data type date.").arg(p.toLower()));
        return;
    }
    QDateTime r;
    // Past these no datetime is reached (and Qt's int arithmetic would wrap).
    const qint64 limite = p == QLatin1String("YEAR") ? 9999 : p == QLatin1String("QUARTER") ? 40000 : p == QLatin1String("MONTH") ? 120000 : 4000000;
    const bool fechaSola = p == QLatin1String("YEAR") || p == QLatin1String("QUARTER") || p == QLatin1String("MONTH") || p == QLatin1String("DAY")
        || p == QLatin1String("DAYOFYEAR") || p == QLatin1String("WEEKDAY") || p == QLatin1String("WEEK");
    if (fechaSola && (n > limite || n < -limite)) {
        DevuelveError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    if (p == QLatin1String("YEAR")) r = d.addYears(static_cast<int>(n));
    else if (p == QLatin1String("QUARTER")) r = d.addMonths(static_cast<int>(3 * n));
    else if (p == QLatin1String("MONTH")) r = d.addMonths(static_cast<int>(n));
    else if (p == QLatin1String("DAY") || p == QLatin1String("DAYOFYEAR") || p == QLatin1String("WEEKDAY")) r = d.addDays(n);
    else if (p == QLatin1String("WEEK")) r = d.addDays(7 * n);
    else if (p == QLatin1String("HOUR")) r = d.addSecs(3600 * n);
    else if (p == QLatin1String("MINUTE")) r = d.addSecs(60 * n);
    else if (p == QLatin1String("SECOND")) r = d.addSecs(n);
    else r = d.addMSecs(n);
    // A date, or a datetime2 before 1753 (no datetime holds it), reaches back to year 1.
    const int primerAnio = fecha || d.date().year() < 1753 ? 1 : 1753;
    if (!r.isValid() || r.date().year() > 9999 || r.date().year() < primerAnio) {
        DevuelveError(ctx, QStringLiteral("Adding a value to a '%1' column caused an overflow.").arg(fecha ? QStringLiteral("date") : QStringLiteral("datetime")));
        return;
    }
    // A smalldatetime (fourth argument, from the translation): to the nearest minute, 1900 to 6 June 2079.
    if (argc > 3 && !fecha) {
        Destino pequenia;
        pequenia.clase = Destino::Fecha;
        pequenia.forma = 1;
        QString texto;
        const qint64 tics = static_cast<qint64>(r.time().msecsSinceStartOfDay()) * 10000;
        if (FechaDelTipo::De(r.date(), tics, pequenia, texto) != FechaDelTipo::Bien) {
            DevuelveError(ctx, QStringLiteral("Adding a value to a 'smalldatetime' column caused an overflow."));
            return;
        }
        DevuelveTexto(ctx, texto);
        return;
    }
    DevuelveTexto(ctx, fecha ? r.toString(QStringLiteral("yyyy-MM-dd")) : r.toString(kFormatoFecha));
}

// DATEDIFF: the boundaries of the part crossed from the first to the second, on their UTC time
// when they carry an offset; weeks start on Sunday whatever DATEFIRST says. 535 past an int.
void FnDatediff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(3, argv)) { sqlite3_result_null(ctx); return; }
    const QString p = Parte(Texto(argv[0]));
    if (p == QLatin1String("TZOFFSET") || p == QLatin1String("ISO_WEEK")) {
        DevuelveError(ctx, QStringLiteral("'%1' is not a recognized datediff option.").arg(Texto(argv[0]).toLower()));
        return;
    }
    const int literales = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
    if ((p == QLatin1String("MICROSECOND") || p == QLatin1String("NANOSECOND"))
        && ((!(literales & 1) && MilesimasDeDatetime(argv[1])) || (!(literales & 2) && MilesimasDeDatetime(argv[2])))) {
        DevuelveError(ctx, QStringLiteral("DATEDIFF de %1 de un datetime no soportado: sus milésimas .003 y .007 no son exactas").arg(p.toLower()));
        return;
    }
    FechaLeida a, b;
    if (!InstanteArgumento(ctx, argv[1], a, "DATEDIFF") || !InstanteArgumento(ctx, argv[2], b, "DATEDIFF")) return;
    auto utc = [](FechaLeida &f) {
        if (!f.conDesfase || f.desfase == 0) return;
        qint64 t = f.tics - static_cast<qint64>(f.desfase) * 600000000;
        qint64 dias = 0;
        while (t < 0) { t += kTicsPorDia; --dias; }
        while (t >= kTicsPorDia) { t -= kTicsPorDia; ++dias; }
        f.tics = t;
        f.fecha = f.fecha.addDays(dias);
    };
    utc(a);
    utc(b);
    const QDate da = a.fecha, db = b.fecha;
    const qint64 dias = da.daysTo(db);
    // Boundaries crossed, as the server counts them: the whole units since a common origin.
    auto unidades = [&](qint64 tics) { return dias * (kTicsPorDia / tics) + b.tics / tics - a.tics / tics; };
    qint64 r;
    if (p == QLatin1String("YEAR")) r = db.year() - da.year();
    else if (p == QLatin1String("QUARTER")) r = (db.year() - da.year()) * 4 + (db.month() - 1) / 3 - (da.month() - 1) / 3;
    else if (p == QLatin1String("MONTH")) r = (db.year() - da.year()) * 12 + db.month() - da.month();
    else if (p == QLatin1String("WEEK")) r = (dias + da.dayOfWeek() % 7 - db.dayOfWeek() % 7) / 7;
    else if (p == QLatin1String("HOUR")) r = unidades(36000000000);
    else if (p == QLatin1String("MINUTE")) r = unidades(600000000);
    else if (p == QLatin1String("SECOND")) r = unidades(10000000);
    else if (p == QLatin1String("MILLISECOND")) r = unidades(10000);
    else if (p == QLatin1String("MICROSECOND")) r = unidades(10);
    else if (p == QLatin1String("NANOSECOND")) {
        const qint64 x = dias * kTicsPorDia + b.tics - a.tics;   // in 100 ns: fits whatever the days
        r = x > INT32_MAX / 100 + 1 || x < INT32_MIN / 100 - 1 ? static_cast<qint64>(INT32_MAX) + 1 : x * 100;
    } else r = dias;
    if (r > INT32_MAX || r < INT32_MIN) {
        DevuelveError(ctx, QStringLiteral("The datediff function resulted in an overflow. The number of dateparts separating two "
                                          "date/time instances is too large. Try to use datediff with a less precise datepart."));
        return;
    }
    sqlite3_result_int64(ctx, r);
}

namespace {

// The day of the week counted from the session's first day (DATEFIRST): 1 to 7.
int DiaDeLaSemana(const QDate &d, int primerDia)
{
    return (d.dayOfWeek() - primerDia + 7) % 7 + 1;
}

// The week of the year as the server counts it: the first holds 1 January, each starts on the
// session's first day of the week.
int SemanaDelAnio(const QDate &d, int primerDia)
{
    const int primero = DiaDeLaSemana(QDate(d.year(), 1, 1), primerDia);
    return (d.dayOfYear() - 1 + primero - 1) / 7 + 1;
}

// The part of the value, or false with the error given for a part the value may not have.
// literal: the value is a text literal (a time alone takes 1 January 1900, a day alone midnight);
// else a text in the form of a time or date column is a value of that type (9810 for a part it
// has not).
bool ParteDeFecha(sqlite3_context *ctx, const QString &p, sqlite3_value *v, bool literal, const FechaLeida &f, const char *funcion,
                  qint64 &r)
{
    const QDate d = f.fecha;
    const bool delDia = ParteDelDia(p);
    if (!literal && ((!delDia && FormaDeHora(v)) || (delDia && FormaDeDia(v)))) {
        DevuelveError(ctx, QStringLiteral("The datepart %1 is not supported by date function %2 for data type %3.")
                               .arg(p.toLower(), QString::fromLatin1(funcion).toLower(),
                                    FormaDeHora(v) ? QStringLiteral("time") : QStringLiteral("date")));
        return false;
    }
    if ((p == QLatin1String("MICROSECOND") || p == QLatin1String("NANOSECOND")) && !literal && MilesimasDeDatetime(v)) {
        DevuelveError(ctx, QStringLiteral("%1 de %2 de un datetime no soportado: sus milésimas .003 y .007 no son exactas")
                               .arg(QLatin1String(funcion), p.toLower()));
        return false;
    }
    if (p == QLatin1String("TZOFFSET") && !f.conDesfase && !literal) {   // a datetime2 literal's is 0
        DevuelveError(ctx, QStringLiteral("%1 de tzoffset de un valor sin desfase no soportado: '%2'").arg(QLatin1String(funcion), Texto(v)));
        return false;
    }
    const int primerDia = SesionDe(ctx).primerDia;
    const qint64 segundos = f.tics / 10000000;
    if (p == QLatin1String("YEAR")) r = d.year();
    else if (p == QLatin1String("QUARTER")) r = (d.month() - 1) / 3 + 1;
    else if (p == QLatin1String("MONTH")) r = d.month();
    else if (p == QLatin1String("DAYOFYEAR")) r = d.dayOfYear();
    else if (p == QLatin1String("WEEK")) r = SemanaDelAnio(d, primerDia);
    else if (p == QLatin1String("WEEKDAY")) r = DiaDeLaSemana(d, primerDia);
    else if (p == QLatin1String("ISO_WEEK")) r = d.weekNumber();
    else if (p == QLatin1String("HOUR")) r = segundos / 3600;
    else if (p == QLatin1String("MINUTE")) r = segundos / 60 % 60;
    else if (p == QLatin1String("SECOND")) r = segundos % 60;
    else if (p == QLatin1String("MILLISECOND")) r = f.tics % 10000000 / 10000;
    else if (p == QLatin1String("MICROSECOND")) r = f.tics % 10000000 / 10;
    else if (p == QLatin1String("NANOSECOND")) r = f.tics % 10000000 * 100;
    else if (p == QLatin1String("TZOFFSET")) r = f.desfase;
    else r = d.day();
    return true;
}

} // namespace

void FnDatepart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(2, argv)) { sqlite3_result_null(ctx); return; }
    FechaLeida f;
    if (!InstanteArgumento(ctx, argv[1], f, "DATEPART")) return;
    const bool literal = argc > 2 && (sqlite3_value_int(argv[2]) & 1);
    qint64 r = 0;
    if (ParteDeFecha(ctx, Parte(Texto(argv[0])), argv[1], literal, f, "DATEPART", r)) sqlite3_result_int64(ctx, r);
}

template <int Campo>
void FnParteFecha(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    FechaLeida f;
    const char *funcion = Campo == 0 ? "YEAR" : (Campo == 1 ? "MONTH" : "DAY");
    if (!InstanteArgumento(ctx, argv[0], f, funcion)) return;   // a time alone is in 1900
    sqlite3_result_int(ctx, Campo == 0 ? f.fecha.year() : (Campo == 1 ? f.fecha.month() : f.fecha.day()));
}

template void FnParteFecha<0>(sqlite3_context *, int, sqlite3_value **);
template void FnParteFecha<1>(sqlite3_context *, int, sqlite3_value **);
template void FnParteFecha<2>(sqlite3_context *, int, sqlite3_value **);

// SQLSRV_DATENAME(part, date): the part as text; months and week days by the names of the
// session's language, the offset as +hh:mm.
void FnDatename(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(2, argv)) { sqlite3_result_null(ctx); return; }
    static const char *const meses[2][12] = {
        {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"}};
    static const char *const dias[2][7] = {
        {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"},
        {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}};
    const QString p = Parte(Texto(argv[0]));
    FechaLeida f;
    if (!InstanteArgumento(ctx, argv[1], f, "DATENAME")) return;
    const bool literal = argc > 2 && (sqlite3_value_int(argv[2]) & 1);
    qint64 r = 0;
    if (!ParteDeFecha(ctx, p, argv[1], literal, f, "DATENAME", r)) return;
    const int idioma = SesionDe(ctx).idioma == Sesion::Ingles ? 1 : 0;
    if (p == QLatin1String("MONTH")) { DevuelveTexto(ctx, QString::fromUtf8(meses[idioma][f.fecha.month() - 1])); return; }
    if (p == QLatin1String("WEEKDAY")) { DevuelveTexto(ctx, QString::fromUtf8(dias[idioma][f.fecha.dayOfWeek() - 1])); return; }
    if (p == QLatin1String("TZOFFSET")) {
        const qint64 m = r < 0 ? -r : r;
        DevuelveTexto(ctx, QStringLiteral("%1%2:%3").arg(r < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                               .arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0')));
        return;
    }
    DevuelveTexto(ctx, QString::number(r));
}

// A date argument read as the date type reads text: y-m-d year, month, day.
QDate DiaArgumento(sqlite3_context *ctx, sqlite3_value *v)
{
    QDateTime f;
    if (FechaGuardada(v, f)) return f.date();
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        DevuelveError(ctx, QStringLiteral("Explicit conversion from data type %1 to date is not allowed.")
                               .arg(sqlite3_value_type(v) == SQLITE_INTEGER ? QStringLiteral("int") : QStringLiteral("float")));
        return QDate();
    }
    Destino d;
    d.clase = Destino::Fecha;
    d.forma = 2;
    const QString t = Texto(v);
    const FechaLeida leida = LeeFecha(t, SesionDe(ctx), false, true);
    if (!leida.Bien()) {
        DevuelveFechaLeida(ctx, leida, d, t, false);
        return QDate();
    }
    return leida.fecha;
}

// EOMONTH(date[, months]): the last day of the month, as a date.
void FnEomonth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QDate d = DiaArgumento(ctx, argv[0]);
    if (!d.isValid()) return;
    if (argc > 1) {
        d = QDate(d.year(), d.month(), 1).addMonths(sqlite3_value_int(argv[1]));
        if (!d.isValid() || d.year() > 9999) { DevuelveError(ctx, QStringLiteral("Adding a value to a 'date' column caused an overflow.")); return; }
    }
    DevuelveTexto(ctx, QDate(d.year(), d.month(), d.daysInMonth()).toString(QStringLiteral("yyyy-MM-dd")));
}

// DATEFROMPARTS(year, month, day): a date; 289 for parts that name none.
void FnDatefromparts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 a = sqlite3_value_int64(argv[0]), m = sqlite3_value_int64(argv[1]), d = sqlite3_value_int64(argv[2]);
    const QDate f = a >= 1 && a <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31 ? QDate(static_cast<int>(a), static_cast<int>(m), static_cast<int>(d)) : QDate();
    if (!f.isValid()) {
        DevuelveError(ctx, QStringLiteral("Cannot construct data type date, some of the arguments have values which are not valid."));
        return;
    }
    DevuelveTexto(ctx, f.toString(QStringLiteral("yyyy-MM-dd")));
}

// ISDATE: 1 for a text the session reads as a datetime (1753 onwards, at most three digits of a
// second, no offset), 0 otherwise. A text with digits in a form not read here (month names,
// AM/PM ...) is refused.
void FnIsdate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime f;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_int(ctx, 0); return;
    case SQLITE_TEXT: break;
    default:
        DevuelveError(ctx, QStringLiteral("Argument data type %1 is invalid for argument 1 of isdate function.")
                               .arg(sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? QStringLiteral("int") : QStringLiteral("float")));
        return;
    }
    if (FechaGuardada(argv[0], f)) { sqlite3_result_int(ctx, 1); return; }
    const QString t = Texto(argv[0]);
    if (t.trimmed().isEmpty()) { sqlite3_result_int(ctx, 0); return; }   // converts, but is no date
    const FechaLeida leida = LeeFecha(t, SesionDe(ctx), true, false);
    if (leida.estado != FechaLeida::Desconocida) { sqlite3_result_int(ctx, leida.Bien() ? 1 : 0); return; }
    bool cifras = false;
    for (const QChar c : t) cifras = cifras || c.isDigit();
    if (!cifras) { sqlite3_result_int(ctx, 0); return; }
    DevuelveError(ctx, QStringLiteral("ISDATE de un texto en una forma de fecha no soportada: '%1'").arg(t));
}

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
