#pragma once
// Diagnostic records of the ODBC driver turned into the program's error records, with the
// numbers the gateway branches on: a lost link is native 11 whatever the driver said, and
// the SQLite driver's messages get the SQL Server native numbers the embedded provider gives.
#include "ado/adodb.h"

#include <QString>

namespace ADODB {

struct RegistroOdbc {
    QString estado;     // SQLSTATE
    long nativo = 0;
    QString mensaje;
};

class OdbcDiagnostico {
public:
    // sqlite: the record comes from the SQLite driver. conexion: raised while connecting.
    static Error Convierte(const RegistroOdbc &registro, bool sqlite, bool conexion = false);
    // The message without the "[vendor][driver]" prefixes the driver manager adds.
    static QString SinPrefijos(const QString &mensaje);
    static bool EsEnlacePerdido(const QString &estado);
    // The text with every PWD=/Password= value and the password itself (4 characters or
    // more) masked: a driver's message may quote the connection string.
    static QString SinClave(QString texto, const QString &clave);
};

} // namespace ADODB
