#pragma once
// What the pieces of the native extensions share: reading and answering SQLite values, the
// server's date reading, and the functions RegistraExtensiones puts on every handle.
#include <QByteArray>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <sqlite3.h>

#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include <mutex>
#include <unordered_map>

namespace ADODB {
namespace sqlite {
namespace nativo {

using Funcion = void (*)(sqlite3_context *, int, sqlite3_value **);

QString Texto(sqlite3_value *v);
void DevuelveTexto(sqlite3_context *ctx, const QString &s);
void DevuelveError(sqlite3_context *ctx, const QString &s);
bool AlgunNulo(int argc, sqlite3_value **argv);

// colacion.cpp
int CompararSqlsrv(void *, int n1, const void *v1, int n2, const void *v2);
bool EsFechaGuardada(const unsigned char *p, int n);
int SinBlancosFinales(const char *p, int n);
QCollator &Colador();   // Spanish, case ignored, accents counted
QString SinFinales(QString s);
bool EsAscii(const unsigned char *p, int n);

// funcionestexto.cpp
void FnLen(sqlite3_context *, int, sqlite3_value **);
void FnCharindex(sqlite3_context *, int, sqlite3_value **);
void FnSubstring(sqlite3_context *, int, sqlite3_value **);
void FnLeft(sqlite3_context *, int, sqlite3_value **);
void FnRight(sqlite3_context *, int, sqlite3_value **);
void FnReplace(sqlite3_context *, int, sqlite3_value **);
void FnUpper(sqlite3_context *, int, sqlite3_value **);
void FnLower(sqlite3_context *, int, sqlite3_value **);
void FnLike(sqlite3_context *, int, sqlite3_value **);
void FnReplicate(sqlite3_context *, int, sqlite3_value **);
void FnSpace(sqlite3_context *, int, sqlite3_value **);

void FnConcat(sqlite3_context *, int, sqlite3_value **);
void FnConcatConTope(sqlite3_context *, int, sqlite3_value **);
void FnReverse(sqlite3_context *, int, sqlite3_value **);
void FnStuff(sqlite3_context *, int, sqlite3_value **);
void FnAscii(sqlite3_context *, int, sqlite3_value **);
void FnChar(sqlite3_context *, int, sqlite3_value **);
void FnUnicode(sqlite3_context *, int, sqlite3_value **);
void FnNchar(sqlite3_context *, int, sqlite3_value **);
void FnQuotename(sqlite3_context *, int, sqlite3_value **);
void FnPatindex(sqlite3_context *, int, sqlite3_value **);
void FnDatalength(sqlite3_context *, int, sqlite3_value **);
void FnPrefijo(sqlite3_context *, int, sqlite3_value **);

// funcionesnumero.cpp
void FnFloor(sqlite3_context *, int, sqlite3_value **);
void FnCeiling(sqlite3_context *, int, sqlite3_value **);
void FnSign(sqlite3_context *, int, sqlite3_value **);
void FnAbs(sqlite3_context *, int, sqlite3_value **);
void FnSquare(sqlite3_context *, int, sqlite3_value **);
void FnSqrt(sqlite3_context *, int, sqlite3_value **);
void FnPower(sqlite3_context *, int, sqlite3_value **);
void FnIsnumeric(sqlite3_context *, int, sqlite3_value **);
void FnStr(sqlite3_context *, int, sqlite3_value **);
void FnTop(sqlite3_context *, int, sqlite3_value **);
void FnRoundDecimal(sqlite3_context *, int, sqlite3_value **);
double RedondeaDecimal(double x, int escala);   // conversionvalores.cpp: half away from zero on the decimal form
void FnRound(sqlite3_context *, int, sqlite3_value **);

// operadores.cpp
bool ANumero(sqlite3_value *v, double &d, qint64 &n, bool &entero);
void FnDivisor(sqlite3_context *, int, sqlite3_value **);
void FnCociente(sqlite3_context *, int, sqlite3_value **);
void FnEscala(sqlite3_context *, int, sqlite3_value **);
void Aritmetica(sqlite3_context *ctx, sqlite3_value **argv, bool resta);
void FnSuma(sqlite3_context *, int, sqlite3_value **);
// Up to this many characters no text the server makes is cut (4000 characters of nvarchar).
constexpr int kLargoSinCorte = 4000;
// The text t as the server cuts a result past kLargoSinCorte: at tope characters (the translation's
// cut of its type), not at all for -1 (varchar(max)); for 0 (a type not known) refused naming que.
bool CorteDeTexto(sqlite3_context *ctx, QString &t, int tope, const char *que);
void FnEntero(sqlite3_context *, int, sqlite3_value **);

// funcionesfecha.cpp
extern const QString kFormatoFecha;
bool FechaGuardada(sqlite3_value *v, QDateTime &f);
bool EsNumero(sqlite3_value *v);
void DevuelveFecha(sqlite3_context *ctx, const QDateTime &f);
QDateTime MasDias(const QDateTime &f, double dias);
QDateTime LeeFechaIso(const QString &t);
bool EstiloConocido(int estilo);
QString TextoDeFecha(QDateTime f, int forma);
// A datetime2(n) kept to the millisecond as CONVERT writes it with the style (121 its default);
// false for a style not carried out for it.
bool TextoDeDatetime2(const QDateTime &d, int digitos, int estilo, QString &r);
bool MilesimasDeDatetime(sqlite3_value *v);
QString NombreConversion(const QString &tipo);
int LargoConversion(const QString &tipo, int porDefecto);
void FnGetdate(sqlite3_context *, int, sqlite3_value **);
void FnRestaFecha(sqlite3_context *, int, sqlite3_value **);
void FnConvert(sqlite3_context *, int, sqlite3_value **);
void FnDateadd(sqlite3_context *, int, sqlite3_value **);
void FnDatediff(sqlite3_context *, int, sqlite3_value **);
void FnDatepart(sqlite3_context *, int, sqlite3_value **);
void FnTryConvert(sqlite3_context *, int, sqlite3_value **);
void FnDatename(sqlite3_context *, int, sqlite3_value **);
void FnEomonth(sqlite3_context *, int, sqlite3_value **);
void FnDatefromparts(sqlite3_context *, int, sqlite3_value **);
void FnIsdate(sqlite3_context *, int, sqlite3_value **);
template <int Campo> void FnParteFecha(sqlite3_context *, int, sqlite3_value **);

// The settings of the session that decide how a text is read as a date and how weeks and dates
// are named: SET DATEFORMAT, SET DATEFIRST and SET LANGUAGE, the login's (Spanish, dmy, Monday)
// until the session changes them.
struct Sesion {
    enum Idioma : char { Espanol, Ingles };
    char orden[4] = {'d', 'm', 'y', 0};   // DATEFORMAT
    int primerDia = 1;                    // DATEFIRST: 1 Monday ... 7 Sunday
    Idioma idioma = Espanol;
};
// The session of the connection the call runs on (the login's when it has none).
const Sesion &SesionDe(sqlite3_context *ctx);
const Sesion &SesionDelLogin();

// conversionvalores.cpp
// The type of the column a value is written into, read from its declared type.
struct Destino {
    enum Clase : char { Libre, Entero, Bit, Flotante, Decimal, Fecha, Caracter, Hora } clase = Libre;
    qint64 minimo = 0, maximo = 0;   // Entero
    int escala = 0;                  // Decimal: digits kept after the point
    int precision = 0;               // Decimal: digits in all (0: no limit here, as money)
    int forma = 0;                   // Fecha: 0 datetime, 1 smalldatetime, 2 date, 3 datetime2 (y-m-d read as such)
    int decimales = 7;               // Fecha datetime2: digits of a second it keeps
    int largo = 0;                   // Caracter: n of char(n); Libre: n of varchar(n) (-1 for max)
    QString nombre;                  // as the server names it in messages
    bool identidad = false;          // the table's identity column, named
};

// The types of the columns values are written into, per connection, by "table\0column" in lower
// case; forgotten when the schema may have changed (OlvidaTipos).
struct TiposColumnas {
    sqlite3 *db = nullptr;
    QHash<QByteArray, Destino> destinos;
    struct Familias {
        bool texto = false;   // a text column of the name
        bool otra = false;    // a column neither text nor of one datetime type
        int fecha = -1;       // Destino::forma of its datetime columns, -1 with none
        int horas = 0;        // its time columns
        bool numero = false;  // a number column of the name
        bool plazas = false;  // one written with places (decimal with a scale, money, float)
        int tipos = 0;        // declared types found
        int menorLargo = INT32_MAX;   // the shortest of its text columns
        bool fijo = false;    // a char(n) among them (pads)
        QString declarado;    // the last of them
        QString base;         // the name of their type (VARCHAR, INT, ...), "" when they differ
        Destino destino;      // of declarado, and its length for a conversion (-1: none)
        int largo = -1;
    };
    QHash<QByteArray, Familias> porNombre;      // the types of every column of a name
    int versionNombres = -1;                    // the schema version porNombre was read at
    bool todosLosNombres = false;               // porNombre holds every name of the schema
    unsigned versionDatos = 0;                  // the file's data version when the schema version was read
    bool conVersionDatos = false;
    bool revisaVersion = true;                  // a new batch: the schema may have changed
    Sesion sesion;                              // the connection's session settings
};

Destino DestinoDe(const QString &declarado);
// A text read as the server reads a date and time of a type: what it names.
struct FechaLeida {
    enum Estado : char {
        Valida,
        NoEsFecha,         // a form the server knows, broken: 241 (ISDATE 0)
        FueraDeRango,      // the form names no real day or time (31/02, 25:00): 242 for datetime
        Desconocida,       // a form not read here (month names, AM/PM ...): refused by name
        OrdenNoSoportado,  // DATEFORMAT ydm, which date, datetime2 and datetimeoffset do not take
    };
    Estado estado = NoEsFecha;
    QDate fecha{1900, 1, 1};   // 1 January 1900 when the text names no day
    qint64 tics = 0;           // time of day in units of 100 ns
    int decimales = 0;         // digits of a second written
    bool conFecha = false, conHora = false, conDesfase = false;
    int desfase = 0;           // minutes ahead of UTC
    bool Bien() const { return estado == Valida; }
    // The day and time to the millisecond, as the engine keeps a datetime (digits past it cut).
    QDateTime AlMilisegundo() const;
};
// datetime: as datetime and smalldatetime read a text (numeric y-m-d in the order of the date
// format, at most three digits of a second, no offset, 1753 onwards); else as date, datetime2 and
// datetimeoffset read it (y-m-d always year, month, day; seven digits; an offset; year 1 onwards).
// ISO 8601 with its T and the unseparated forms read alike under every date format.
// guardada: the 'yyyy-MM-dd HH:mm:ss.zzz' a datetime column holds is year, month, day.
FechaLeida LeeFecha(const QString &texto, const Sesion &sesion, bool datetime, bool guardada = false);
// The same as a day and time to the millisecond; invalid when it names none. fueraDeRango: it
// has a known form but names no real day or time (31/02). ordenLogin: read as datetime reads it.
QDateTime LeeFechaServidor(const QString &texto, bool *fueraDeRango = nullptr, bool ordenLogin = true, bool guardada = true,
                           const Sesion &sesion = SesionDelLogin());
// SQLSRV_CONVERT's style for a value that is a date already (a date or datetime2 kept as y-m-d text).
constexpr int kDeUnaFecha = -1;
// ... and for a datetime converted to datetime2 or time (its .003 and .007 are not exact there).
constexpr int kDeUnDatetime = -2;
bool EnteroSencillo(const unsigned char *p, int largo, qint64 &n);
void ConvierteEntero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d);
void ConvierteBit(sqlite3_context *ctx, sqlite3_value *v, const Destino &d);
void ConvierteNumero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d);
// Whether x lies outside what a money (or smallmoney) holds.
bool FueraDeDinero(double x, const QString &tipo);
void ConvierteFecha(sqlite3_context *ctx, sqlite3_value *v, const Destino &d, bool guardada = true);
// A day and time as the engine keeps it in a date type: date 'yyyy-MM-dd', the others
// 'yyyy-MM-dd HH:mm:ss.zzz' rounded as the type rounds (datetime to 1/300 s, smalldatetime to the
// minute, datetime2(n) to n digits), within the type's range.
struct FechaDelTipo {
    enum Resultado { Bien, FueraDeRango, DecimalesDeMas };   // DecimalesDeMas: datetime2 digits past the millisecond
    static Resultado De(QDate fecha, qint64 tics, const Destino &d, QString &texto);
    static QString NombreTipo(const Destino &d);
};
// Gives the value read as the type keeps it, or the server's error (NULL under TRY_CONVERT with
// intento); a form not read here is refused by name. texto: what was read, for the messages.
bool DevuelveFechaLeida(sqlite3_context *ctx, const FechaLeida &f, const Destino &d, const QString &texto, bool intento);
// A number of days since 1 January 1900 as the type keeps it; 8115 past the type's range.
bool DevuelveDiasComoFecha(sqlite3_context *ctx, double dias, const Destino &d, bool intento);
// A text longer than the column whose characters past its width are blanks: cut to the width, as the
// server cuts them without an error (anything else past it is 8152 by the column's width check).
bool SoloBlancosTras(const QString &t, int largo);
void ConvierteCaracter(sqlite3_context *ctx, sqlite3_value *v, const Destino &d);
// The same for a varchar or nvarchar column (Destino::Libre with its largo): any other value as it is.
void CortaBlancosDeMas(sqlite3_context *ctx, sqlite3_value *v, const Destino &d);
void ConvierteHora(sqlite3_context *ctx, sqlite3_value *v);
// The time of day of a text, as a time(7) column keeps it; false with the error given (NULL with intento).
bool DevuelveHora(sqlite3_context *ctx, const QString &t, bool intento);
// The server's message for a text whose number overflows an integer type (248, 244, 8114).
QString MensajeDesbordeDeTexto(const QString &texto, const QString &tipo);
// tiposcolumnas.cpp
std::mutex &MutexTipos();
std::unordered_map<sqlite3 *, TiposColumnas *> &RegistroTipos();
void BorraTipos(void *p);
const Destino &DestinoDeColumna(sqlite3_context *ctx, sqlite3_value *tabla, sqlite3_value *columna);
const TiposColumnas::Familias &FamiliasDeNombre(sqlite3_context *ctx, sqlite3_value *columna);
TipoDeNombre TipoDeColumna(sqlite3 *db, const QString &columna);
// funcionesconversion.cpp
void FnValor(sqlite3_context *, int, sqlite3_value **);
void FnValorCalculado(sqlite3_context *, int, sqlite3_value **);
void FnTextoComo(sqlite3_context *, int, sqlite3_value **);
void FnComoValor(sqlite3_context *, int, sqlite3_value **);
void FnLiteralFecha(sqlite3_context *, int, sqlite3_value **);
void FnLado(sqlite3_context *, int, sqlite3_value **);
void FnComo(sqlite3_context *, int, sqlite3_value **);
// The text a number of the type origen (as CONVERT names it, lower case) becomes with style 0: a
// decimal keeps its scale, money two decimals, float six digits; false with the error given when
// it cannot be told.
bool NumeroComoTexto(sqlite3_context *ctx, sqlite3_value *v, const QString &origen, QString &r);

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
