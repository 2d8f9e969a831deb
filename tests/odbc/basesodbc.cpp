#include "tests/odbc/basesodbc.h"

#include "ado/odbc/odbcproveedor.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

namespace pruebasodbc {

void Prepara()
{
    static const bool hecho = [] {
        ADODB::RegistraProveedorOdbc();
        schema::RegistraProcedimientos();
        return true;
    }();
    (void)hecho;
}

void CreaBaseDemo(const QString &archivo)
{
    schema::CreaBaseDemo(archivo);
}

QString Cadena(const QString &archivo)
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=odbc-sqlite:%1;Database =DEMO;UId=DEMO;Pwd=DEMO;").arg(archivo);
}

} // namespace pruebasodbc
