#pragma once
// One ODBC statement handle and the helpers that read its columns and diagnostics.
#include "ado/odbc/odbcproveedor.h"
#include "ado/odbc/odbcdiagnostico.h"

#include <QDateTime>
#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

namespace ADODB {
namespace odbc {

SQLWCHAR *Ancho(const QString &s);

struct TextoOdbc {
    QString ancho;
    QByteArray utf8;
    TextoOdbc(const QString &s, bool enUtf8) : ancho(s), utf8(enUtf8 ? s.toUtf8() : QByteArray()) {}
    SQLWCHAR *W() { return Ancho(ancho); }
    SQLCHAR *C() { return reinterpret_cast<SQLCHAR *>(utf8.data()); }
};

struct TipoColumna {
    int tipo = adVarWChar;
    long tamano = 0;
};

QString DeAncho(const SQLWCHAR *p, qsizetype caracteres);
SQLRETURN EjecutaDirecto(SQLHSTMT h, const QString &sql, bool utf8);
QString AtributoColumna(SQLHSTMT h, SQLUSMALLINT c, SQLUSMALLINT campo, bool utf8);
std::vector<RegistroOdbc> LeeDiagnosticos(SQLSMALLINT tipo, SQLHANDLE h, bool utf8);
std::vector<Error> Convierte(const std::vector<RegistroOdbc> &registros, bool sqlite, bool conexion);
TipoColumna TipoDe(const QString &nombreTipo, SQLSMALLINT tipoOdbc, SQLULEN tamano, bool sqlite);
bool EsEntero(int tipo);
bool EsReal(int tipo);
bool EsFecha(int tipo);
QVariant FechaDeTexto(const QString &texto);

} // namespace odbc

using namespace odbc;

// One statement handle, freed on every path.
struct OdbcProveedor::Sentencia {
    SQLHSTMT h = SQL_NULL_HSTMT;
    bool sqlite = false;
    Sentencia(void *dbc, bool esSqlite, int espera) : sqlite(esSqlite)
    {
        const SQLRETURN r = SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc), &h);
        if (!SQL_SUCCEEDED(r))
            throw ErrorProveedor(Convierte(LeeDiagnosticos(SQL_HANDLE_DBC, dbc, sqlite), sqlite, false));
        if (espera > 0)
            SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(espera)), 0);
    }
    ~Sentencia()
    {
        if (h) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;

    std::vector<Error> Errores() const { return Convierte(LeeDiagnosticos(SQL_HANDLE_STMT, h, sqlite), sqlite, false); }
    void Comprueba(SQLRETURN r) const
    {
        if (r == SQL_ERROR || r == SQL_INVALID_HANDLE)
            throw ErrorProveedor(Errores());
    }

    QVariant LeeTexto(SQLUSMALLINT c)
    {
        if (sqlite) {
            // UTF-8 bytes gathered whole before decoding: a piece may end inside a character.
            QByteArray bytes("");
            std::vector<char> buf(4096);
            const SQLLEN capacidad = static_cast<SQLLEN>(buf.size());
            for (;;) {
                SQLLEN ind = 0;
                const SQLRETURN r = SQLGetData(h, c, SQL_C_CHAR, buf.data(), capacidad, &ind);
                if (r == SQL_NO_DATA)
                    break;
                Comprueba(r);
                if (ind == SQL_NULL_DATA)
                    return QVariant();
                const bool cortado = r == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= capacidad);
                bytes.append(buf.data(), cortado ? capacidad - 1 : static_cast<qsizetype>(ind));
                if (!cortado)
                    break;
            }
            return QString::fromUtf8(bytes);
        }
        QString texto(QLatin1String(""));
        std::vector<SQLWCHAR> buf(2048);
        const SQLLEN capacidad = static_cast<SQLLEN>(buf.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN r = SQLGetData(h, c, SQL_C_WCHAR, buf.data(), capacidad, &ind);
            if (r == SQL_NO_DATA)
                break;
            Comprueba(r);
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const bool cortado = r == SQL_SUCCESS_WITH_INFO
                && (ind == SQL_NO_TOTAL || ind >= capacidad - static_cast<SQLLEN>(sizeof(SQLWCHAR)));
            const qsizetype n = cortado ? static_cast<qsizetype>(buf.size()) - 1
                                        : static_cast<qsizetype>(ind / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
            texto += DeAncho(buf.data(), n);
            if (!cortado)
                break;
        }
        return texto;
    }

    QVariant LeeBinario(SQLUSMALLINT c)
    {
        QByteArray datos;
        std::vector<char> buf(8192);
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN r = SQLGetData(h, c, SQL_C_BINARY, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
            if (r == SQL_NO_DATA)
                break;
            Comprueba(r);
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const bool cortado = r == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(buf.size()));
            datos.append(buf.data(), cortado ? static_cast<qsizetype>(buf.size()) : static_cast<qsizetype>(ind));
            if (!cortado)
                break;
        }
        return datos;
    }

    QVariant LeeValor(SQLUSMALLINT c, int tipo)
    {
        SQLLEN ind = 0;
        if (EsEntero(tipo)) {
            SQLBIGINT v = 0;
            Comprueba(SQLGetData(h, c, SQL_C_SBIGINT, &v, sizeof v, &ind));
            if (ind == SQL_NULL_DATA)
                return QVariant();
            if (tipo == adBigInt)
                return static_cast<qlonglong>(v);
            return static_cast<int>(v);
        }
        if (EsReal(tipo)) {
            double v = 0;
            Comprueba(SQLGetData(h, c, SQL_C_DOUBLE, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        if (EsFecha(tipo)) {
            if (sqlite) {
                const QVariant t = LeeTexto(c);
                return t.isNull() ? t : FechaDeTexto(t.toString());
            }
            SQL_TIMESTAMP_STRUCT ts = {};
            Comprueba(SQLGetData(h, c, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const QDate fecha(ts.year, ts.month, ts.day);
            const QTime hora(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000));
            if (tipo == adDBDate)
                return fecha;
            if (tipo == adDBTime)
                return hora;
            return QDateTime(fecha, hora);
        }
        if (tipo == adBinary || tipo == adVarBinary || tipo == adLongVarBinary)
            return LeeBinario(c);
        return LeeTexto(c);
    }

    // The open result set of the statement, every row read.
    std::shared_ptr<RecordsetData> LeeConjunto(SQLSMALLINT columnas)
    {
        auto d = std::make_shared<RecordsetData>();
        std::vector<int> tipos;
        QString tablaComun;
        bool unaTabla = true;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columnas); ++c) {
            SQLSMALLINT largoNombre = 0, tipoOdbc = 0, decimales = 0, nulos = 0;
            SQLULEN tamano = 0;
            QString nombreColumna;
            if (sqlite) {
                SQLCHAR nombre[1024] = {};
                Comprueba(SQLDescribeCol(h, c, nombre, sizeof nombre, &largoNombre, &tipoOdbc, &tamano, &decimales, &nulos));
                nombreColumna = QString::fromUtf8(reinterpret_cast<const char *>(nombre),
                                                  std::clamp<qsizetype>(largoNombre, 0, sizeof nombre - 1));
            } else {
                SQLWCHAR nombre[512] = {};
                Comprueba(SQLDescribeColW(h, c, nombre, 512, &largoNombre, &tipoOdbc, &tamano, &decimales, &nulos));
                nombreColumna = DeAncho(nombre, std::clamp<qsizetype>(largoNombre, 0, 511));
            }
            const QString nombreTipo = AtributoColumna(h, c, SQL_DESC_TYPE_NAME, sqlite);
            const QString base = AtributoColumna(h, c, SQL_DESC_BASE_COLUMN_NAME, sqlite);
            const QString tabla = AtributoColumna(h, c, SQL_DESC_BASE_TABLE_NAME, sqlite);
            if (tabla.isEmpty() || (c > 1 && tabla.compare(tablaComun, Qt::CaseInsensitive) != 0))
                unaTabla = false;
            if (c == 1)
                tablaComun = tabla;
            const TipoColumna t = TipoDe(nombreTipo, tipoOdbc, tamano, sqlite);
            d->AgregaColumna(nombreColumna, t.tipo, t.tamano, nombreTipo, base);
            tipos.push_back(t.tipo);
        }
        d->EnlazaCampos();
        if (unaTabla)
            d->tablaBase = tablaComun;
        for (;;) {
            const SQLRETURN r = SQLFetch(h);
            if (r == SQL_NO_DATA)
                break;
            Comprueba(r);
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columnas); ++c)
                d->celdas.push_back(LeeValor(c, tipos[c - 1]));
            ++d->filas;
        }
        return d;
    }
};

} // namespace ADODB
