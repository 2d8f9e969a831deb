#pragma once
// ODBC connection strings built from the program's own connection strings.
//
// Which server a connection reaches:
//  - Server "odbc-sqlite:<file>": a SQLite file through the SQLite ODBC driver (used by the
//    tests; the driver also loads the module that adds collation SQLSRV and the SQL Server
//    functions, so the translated text behaves as it does on the embedded provider);
//  - Provider "OraOLEDB..." or a Server holding "#": Oracle, Data Source as the TNS name;
//  - anything else: SQL Server through FreeTDS.
// Driver names are settings: LD_ODBC_DRIVER_SQLSERVER (default "FreeTDS"),
// LD_ODBC_DRIVER_ORACLE (default "Oracle"), LD_ODBC_DRIVER_SQLITE (default "SQLite3").
// The SQLite module comes from LD_ODBC_SQLITE_EXT, else libld_sqlite_ext.so beside the
// program, else the one of the build tree.
//
// Only the known keys are carried over and every value is quoted, so no typed value can
// add an attribute of its own; a value holding ";", "{", "}" or a control character is
// refused, since drivers do not agree on how to read it.
//
// SQL Server links ask for encryption: "Encryption=require" with FreeTDS, "Encrypt=yes" with
// any other driver. LD_ODBC_CIFRADO=no (for old servers that cannot encrypt) asks for it
// only where the server offers it ("request" / "no").
#include "ado/conexionparametros.h"

#include <QString>

namespace ADODB {

enum class DestinoOdbc { SqlServer, Oracle, Sqlite };

class OdbcCadena {
public:
    explicit OdbcCadena(const ConexionParametros &parametros);

    DestinoOdbc Destino() const { return m_destino; }
    // The string handed to the driver manager, and the same with the password masked.
    QString Texto() const { return m_texto; }
    QString TextoSeguro() const { return m_seguro; }
    QString BaseDatos() const { return m_baseDatos; }

    // "value" as is when plain; "{value}" with "}" doubled when it holds ; { } = or blanks at
    // either end. Throws ErrorProveedor for a value holding a NUL.
    static QString CitaValor(const QString &valor);
    static QString Driver(DestinoOdbc destino);
    // Encryption is required (LD_ODBC_CIFRADO is not "no").
    static bool CifradoExigido();
    static bool EsFreeTds(const QString &driver);
    // Whether what such parameters send can only travel encrypted (or does not travel at
    // all: a local file). A password of the application is sent nowhere else.
    static bool EnlaceCifrado(const ConexionParametros &parametros);
    static QString ModuloSqlite();
    static const QString &PrefijoSqlite();   // "odbc-sqlite:"

private:
    void Agrega(const QString &clave, const QString &valor, bool secreto = false);
    void AgregaLiteral(const QString &clave, const QString &valor);

    DestinoOdbc m_destino = DestinoOdbc::SqlServer;
    QString m_texto;
    QString m_seguro;
    QString m_baseDatos;
};

} // namespace ADODB
