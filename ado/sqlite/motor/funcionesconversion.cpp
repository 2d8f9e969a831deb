// The SQL functions that give a value the type the server gives it: a literal compared with a
// column, the second argument of ISNULL, a value written into a column and a text converted.
#include "ado/sqlite/motor/nativo.h"
#include "ado/sqlite/motor/sqlitenativo.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <cmath>

namespace ADODB {
namespace sqlite {
namespace nativo {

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
    if (f.fecha < 0) {
        if (f.horas > 0 && f.horas == f.tipos) ConvierteHora(ctx, v);   // a time column: the text as a time of day
        else sqlite3_result_value(ctx, v);
        return;
    }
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

namespace {
bool EsDeTexto(const Destino &d)
{
    return d.clase == Destino::Caracter
        || (d.clase == Destino::Libre && (d.nombre.contains(QLatin1String("char")) || d.nombre.contains(QLatin1String("text"))));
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
            if (!origen.startsWith(QLatin1String("datetime2")) || !fechaHora) return false;
            TextoDeDatetime2(LeeFechaIso(Texto(v)), LargoConversion(origen, 7), 121, r);   // datetime2(n): n digits of a second
        } else {
            return false;
        }
        if (d.clase == Destino::Caracter && r.size() < d.largo) r = r.leftJustified(d.largo, QLatin1Char(' '));
        DevuelveTexto(ctx, r);
        return true;
    }
    if (d.clase == Destino::Hora && origen == QLatin1String("date")) {   // a date has no time of day
        DevuelveError(ctx, QStringLiteral("Operand type clash: date is incompatible with time"));
        return true;
    }
    if (d.clase == Destino::Fecha && clase == SQLITE_TEXT) {
        const QString t = Texto(v);
        static const QRegularExpression anioMesDia(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        if (origen == QLatin1String("date")) {   // a date value: year, month, day whatever the login
            const QDate f = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
            if (!f.isValid()) return false;
            QString r;
            if (FechaDelTipo::De(f, 0, d, r) == FechaDelTipo::FueraDeRango) {
                DevuelveError(ctx, QStringLiteral("The conversion of a date data type to a %1 data type resulted in an out-of-range value.")
                                       .arg(FechaDelTipo::NombreTipo(d)));
                return true;
            }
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
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        // The identity column is named only under IDENTITY_INSERT ON, which takes no NULL.
        if (d.identidad) {
            DevuelveError(ctx, TextoDeFalla(339, QStringLiteral("DEFAULT or NULL are not allowed as explicit identity values.")));
            return;
        }
        sqlite3_result_null(ctx);
        return;
    }
    if (d.nombre == QLatin1String("datetimeoffset")) {   // kept with its offset, compared on its UTC time
        DevuelveError(ctx, QStringLiteral("valor escrito en la columna datetimeoffset %1 no soportado").arg(Texto(argv[1])));
        return;
    }
    if (argc > 3 && ConTipoDeOrigen(ctx, v, d, Texto(argv[3]))) return;
    switch (d.clase) {
    case Destino::Entero: ConvierteEntero(ctx, v, d); return;
    case Destino::Bit: ConvierteBit(ctx, v, d); return;
    case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, d); return;
    case Destino::Fecha: ConvierteFecha(ctx, v, d, guardada); return;
    case Destino::Caracter: ConvierteCaracter(ctx, v, d); return;
    case Destino::Hora: ConvierteHora(ctx, v); return;
    case Destino::Libre: CortaBlancosDeMas(ctx, v, d); return;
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

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
