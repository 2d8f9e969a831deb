#include "ado/odbc/odbcsentencia.h"

#include "ado/sqlite/proveedorsqlite.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <string>

namespace ADODB {
namespace odbc {

SQLWCHAR *Ancho(const QString &s)
{
    return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(s.utf16()));
}

QString DeAncho(const SQLWCHAR *p, qsizetype caracteres)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), caracteres);
}

// Drivers with wide calls get UTF-16; the SQLite driver has narrow calls only (the driver
// manager would squeeze wide text into Latin-1) and takes UTF-8, which is what it stores.

SQLRETURN EjecutaDirecto(SQLHSTMT h, const QString &sql, bool utf8)
{
    TextoOdbc t(sql, utf8);
    return utf8 ? SQLExecDirect(h, t.C(), SQL_NTS) : SQLExecDirectW(h, t.W(), SQL_NTS);
}

// A name or text attribute of a column, in either width.
QString AtributoColumna(SQLHSTMT h, SQLUSMALLINT c, SQLUSMALLINT campo, bool utf8)
{
    SQLSMALLINT largo = 0;
    if (utf8) {
        char texto[512] = {};
        if (!SQL_SUCCEEDED(SQLColAttribute(h, c, campo, texto, sizeof texto, &largo, nullptr)))
            return QString();
        return QString::fromUtf8(texto, std::clamp<qsizetype>(largo, 0, sizeof texto - 1));
    }
    SQLWCHAR texto[512] = {};
    if (!SQL_SUCCEEDED(SQLColAttributeW(h, c, campo, texto, sizeof texto, &largo, nullptr)))
        return QString();
    return DeAncho(texto, std::clamp<qsizetype>(largo / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), 0, 511));
}

std::vector<RegistroOdbc> LeeDiagnosticos(SQLSMALLINT tipo, SQLHANDLE h, bool utf8)
{
    std::vector<RegistroOdbc> registros;
    if (!h)
        return registros;
    for (SQLSMALLINT i = 1; utf8; ++i) {
        SQLCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLCHAR> mensaje(2048);
        SQLSMALLINT largo = 0;
        const SQLRETURN r = SQLGetDiagRec(tipo, h, i, estado, &nativo, mensaje.data(),
                                          static_cast<SQLSMALLINT>(mensaje.size()), &largo);
        if (!SQL_SUCCEEDED(r))
            return registros;
        const qsizetype n = std::min<qsizetype>(largo, static_cast<qsizetype>(mensaje.size()) - 1);
        registros.push_back(RegistroOdbc{QString::fromLatin1(reinterpret_cast<const char *>(estado), 5), static_cast<long>(nativo),
                                         QString::fromUtf8(reinterpret_cast<const char *>(mensaje.data()), n)});
    }
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> mensaje(1024);
        SQLSMALLINT largo = 0;
        SQLRETURN r = SQLGetDiagRecW(tipo, h, i, estado, &nativo, mensaje.data(),
                                     static_cast<SQLSMALLINT>(mensaje.size()), &largo);
        if (r == SQL_SUCCESS_WITH_INFO && largo >= static_cast<SQLSMALLINT>(mensaje.size())) {
            mensaje.resize(static_cast<size_t>(largo) + 1);
            r = SQLGetDiagRecW(tipo, h, i, estado, &nativo, mensaje.data(),
                               static_cast<SQLSMALLINT>(mensaje.size()), &largo);
        }
        if (!SQL_SUCCEEDED(r))
            break;
        const qsizetype n = std::min<qsizetype>(largo, static_cast<qsizetype>(mensaje.size()) - 1);
        registros.push_back(RegistroOdbc{DeAncho(estado, 5), static_cast<long>(nativo), DeAncho(mensaje.data(), n)});
    }
    return registros;
}

std::vector<Error> Convierte(const std::vector<RegistroOdbc> &registros, bool sqlite, bool conexion)
{
    std::vector<Error> errores;
    for (const RegistroOdbc &r : registros)
        errores.push_back(OdbcDiagnostico::Convierte(r, sqlite, conexion));
    if (errores.empty())
        errores.push_back(CreaError(conexion ? adErrProvider : adErrSyntax,
                                    QStringLiteral("El controlador ODBC informó un error sin detalle"), 0,
                                    QStringLiteral("HY000"), QStringLiteral("odbc")));
    return errores;
}

// ADO type and DefinedSize of a column, from the type name the driver reports (the declared
// type on SQLite, the server's type on SQL Server) and, failing that, from its ODBC type.

TipoColumna TipoDe(const QString &nombreTipo, SQLSMALLINT tipoOdbc, SQLULEN tamano, bool sqlite)
{
    const long largo = tamano > 0x7fffffff ? 0x7fffffffL : static_cast<long>(tamano);
    if (sqlite && !nombreTipo.isEmpty()) {
        // The declared type, read as the embedded provider reads it.
        TipoColumna t;
        ProveedorSqlite::TipoAdo(nombreTipo.contains(QLatin1Char('('))
                                     ? nombreTipo : nombreTipo + QStringLiteral("(%1)").arg(largo),
                                 t.tipo, t.tamano);
        if (t.tipo != adEmpty)
            return t;
    }
    QString n = nombreTipo.trimmed().toLower();
    n = n.section(QLatin1Char('('), 0, 0).trimmed();
    n.remove(QLatin1String(" identity"));
    struct Fijo { const char *nombre; int tipo; long tamano; };
    static const Fijo fijos[] = {
        {"int", adInteger, 4}, {"integer", adInteger, 4}, {"smallint", adSmallInt, 2},
        {"tinyint", adUnsignedTinyInt, 1}, {"bigint", adBigInt, 8}, {"bit", adBoolean, 2},
        {"float", adDouble, 8}, {"double", adDouble, 8}, {"real", adSingle, 4},
        {"money", adCurrency, 8}, {"smallmoney", adCurrency, 8}, {"decimal", adNumeric, 19},
        {"numeric", adNumeric, 19}, {"datetime", adDBTimeStamp, 16}, {"smalldatetime", adDBTimeStamp, 16},
        {"datetime2", adDBTimeStamp, 16}, {"date", adDBDate, 6}, {"time", adDBTime, 6},
        {"uniqueidentifier", adGUID, 16}, {"text", adLongVarChar, 2147483647},
        {"ntext", adLongVarWChar, 1073741823}, {"image", adLongVarBinary, 2147483647},
    };
    for (const Fijo &f : fijos)
        if (n == QLatin1String(f.nombre))
            return {f.tipo, f.tamano};
    if (n == QLatin1String("char")) return {adChar, largo};
    if (n == QLatin1String("nchar")) return {adWChar, largo};
    if (n == QLatin1String("varchar")) return {adVarChar, largo};
    if (n == QLatin1String("nvarchar")) return {adVarWChar, largo};
    if (n == QLatin1String("binary")) return {adBinary, largo};
    if (n == QLatin1String("varbinary")) return {adVarBinary, largo};

    switch (tipoOdbc) {
    case SQL_INTEGER: return {adInteger, 4};
    case SQL_SMALLINT: return {adSmallInt, 2};
    case SQL_TINYINT: return {adUnsignedTinyInt, 1};
    case SQL_BIGINT: return {adBigInt, 8};
    case SQL_BIT: return {adBoolean, 2};
    case SQL_REAL: return {adSingle, 4};
    case SQL_FLOAT: case SQL_DOUBLE: return {adDouble, 8};
    case SQL_DECIMAL: case SQL_NUMERIC: return {adNumeric, 19};
    case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: return {adDBTimeStamp, 16};
    case SQL_TYPE_DATE: return {adDBDate, 6};
    case SQL_TYPE_TIME: return {adDBTime, 6};
    case SQL_GUID: return {adGUID, 16};
    case SQL_CHAR: return {adChar, largo};
    case SQL_VARCHAR: return {adVarChar, largo};
    case SQL_LONGVARCHAR: return {adLongVarChar, 2147483647};
    case SQL_WCHAR: return {adWChar, largo};
    case SQL_WLONGVARCHAR: return {adLongVarWChar, 1073741823};
    case SQL_BINARY: return {adBinary, largo};
    case SQL_VARBINARY: return {adVarBinary, largo};
    case SQL_LONGVARBINARY: return {adLongVarBinary, 2147483647};
    default: return {adVarWChar, largo};
    }
}

bool EsEntero(int tipo)
{
    return tipo == adInteger || tipo == adSmallInt || tipo == adTinyInt || tipo == adUnsignedTinyInt
        || tipo == adBigInt || tipo == adBoolean;
}

bool EsReal(int tipo)
{
    return tipo == adDouble || tipo == adSingle || tipo == adNumeric || tipo == adDecimal || tipo == adCurrency;
}

bool EsFecha(int tipo)
{
    return tipo == adDBTimeStamp || tipo == adDBDate || tipo == adDBTime || tipo == adDate;
}

// A date read as text (SQLite keeps dates as text): ISO forms become dates, anything else
// stays the text it is.
QVariant FechaDeTexto(const QString &texto)
{
    static const char *const formatos[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                           "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char *f : formatos) {
        const QDateTime d = QDateTime::fromString(texto, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return texto;
}

} // namespace odbc
} // namespace ADODB
