#include "ado/provider.h"

#include "ado/odbc/odbcproveedor.h"
#include "ado/sqlite/proveedorsqlite.h"

#include <QHash>
#include <QMutex>

namespace ADODB {

namespace {

struct Registro {
    QMutex mutex;
    QHash<QString, FabricaProveedor> fabricas;
    Registro()
    {
        fabricas.insert(QStringLiteral("sqlite"), [] { return std::unique_ptr<Provider>(new ProveedorSqlite()); });
        fabricas.insert(QStringLiteral("odbc"), [] { return std::unique_ptr<Provider>(new OdbcProveedor()); });
    }
};

Registro &ElRegistro()
{
    static Registro r;
    return r;
}

QString ValorServidor(const ConexionParametros &p) { return p.Servidor().trimmed(); }

} // namespace

void RegistraProveedor(const QString &nombre, FabricaProveedor fabrica)
{
    Registro &r = ElRegistro();
    QMutexLocker bloqueo(&r.mutex);
    r.fabricas.insert(nombre.toLower(), std::move(fabrica));
}

std::unique_ptr<Provider> CreaProveedor(const QString &nombre)
{
    FabricaProveedor f;
    {
        Registro &r = ElRegistro();
        QMutexLocker bloqueo(&r.mutex);
        f = r.fabricas.value(nombre.toLower());
    }
    return f ? f() : nullptr;
}

QString EligeProveedor(const ConexionParametros &parametros)
{
    const QString s = ValorServidor(parametros);
    if (s.startsWith(QLatin1String("odbc-sqlite:"), Qt::CaseInsensitive))
        return QStringLiteral("odbc");
    if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive) || s.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)
        || s.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive) || s.endsWith(QLatin1String(".sqlite3"), Qt::CaseInsensitive))
        return QStringLiteral("sqlite");
    return QStringLiteral("odbc");
}

QString ArchivoSqlite(const ConexionParametros &parametros)
{
    QString s = ValorServidor(parametros);
    if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) s = s.mid(7);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

Error CreaError(long numero, const QString &descripcion, long nativo, const QString &sqlState, const QString &origen)
{
    Error e;
    e.Number = numero;
    e.Description = descripcion;
    e.NativeError = nativo;
    e.SQLState = sqlState;
    e.Source = origen;
    return e;
}

QString MarcaDeValorSqlite(const QString &tabla, const QString &columna)
{
    auto literal = [](QString t) { return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    // A bound date is given as the engine keeps a datetime, not as a literal the login reads.
    return QStringLiteral("SQLSRV_VALORCALCULADO(%1, %2, ?)").arg(literal(tabla), literal(columna));
}

Error ErrorDeTraduccion(const ErrorTraduccion &e, const QString &origen)
{
    if (e.Nativo == 102)
        return CreaError(adErrSyntax, QStringLiteral("Incorrect syntax near '%1'.").arg(e.Construccion), 102,
                         QStringLiteral("42000"), origen);
    if (e.Nativo != 0)   // the server refuses it too: its own message
        return CreaError(adErrSyntax, e.Construccion, e.Nativo, QStringLiteral("42000"), origen);
    return CreaError(adErrSyntax, QStringLiteral("Construcción de SQL Server no traducible para SQLite: ") + e.Construccion,
                     e.Nativo, QStringLiteral("42000"), origen);
}

std::vector<Error> ConTerminacion(std::vector<Error> errores)
{
    if (errores.empty()) return errores;
    switch (errores.front().NativeError) {
    case nativeDuplicateKey: case 2601: case nativeConstraint: case 515: case nativeTruncation:
        break;
    default:
        return errores;
    }
    for (const Error &e : errores)
        if (e.NativeError == 3621) return errores;
    Error fin = errores.front();
    fin.NativeError = 3621;
    fin.SQLState = QStringLiteral("01000");
    fin.Description = QStringLiteral("The statement has been terminated.");
    errores.push_back(fin);
    return errores;
}

bool TerminaSoloLaSentencia(const Error &e)
{
    switch (e.NativeError) {
    case nativeDuplicateKey: case 2601: case nativeConstraint: case 515: case nativeTruncation: case 8134:
    case 220: case 8115: case 8114:
        return true;
    default:
        return false;
    }
}

} // namespace ADODB
