#include "ado/odbc/odbcdiagnostico.h"

#include <QRegularExpression>

namespace ADODB {

namespace {

// The SQL Server number for what the SQLite driver reports ("UNIQUE constraint failed: ...").
long NativoSqlite(const QString &mensaje, long nativo)
{
    struct Regla { const char *texto; long numero; };
    static const Regla reglas[] = {
        {"CHECK constraint failed: trunc_", nativeTruncation},
        {"UNIQUE constraint failed", nativeDuplicateKey},
        {"PRIMARY KEY must be unique", nativeDuplicateKey},
        {"is not unique", nativeDuplicateKey},
        {"NOT NULL constraint failed", 515},
        {"FOREIGN KEY constraint failed", nativeConstraint},
        {"CHECK constraint failed", nativeConstraint},
        {"no such table", 208},
        {"no such column", 207},
        {"syntax error", 102},
        {"incomplete input", 102},
        {"no such function", 195},
        {"already exists", 2714},
        {"Conversion failed", 245},
        {"database is locked", 1222},
    };
    for (const Regla &r : reglas)
        if (mensaje.contains(QLatin1String(r.texto), Qt::CaseInsensitive))
            return r.numero;
    return nativo;
}

} // namespace

bool OdbcDiagnostico::EsEnlacePerdido(const QString &estado)
{
    return estado == QLatin1String("08S01") || estado == QLatin1String("08001");
}

QString OdbcDiagnostico::SinClave(QString texto, const QString &clave)
{
    static const QRegularExpression pwd(QStringLiteral("\\b(PWD|Password)\\s*=\\s*(\\{([^}]|\\}\\})*\\}|[^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    texto.replace(pwd, QStringLiteral("\\1=****"));
    if (clave.size() >= 4)
        texto.replace(clave, QStringLiteral("****"));
    return texto;
}

QString OdbcDiagnostico::SinPrefijos(const QString &mensaje)
{
    int i = 0;
    while (i < mensaje.size() && mensaje[i] == QLatin1Char('[')) {
        const int fin = mensaje.indexOf(QLatin1Char(']'), i);
        if (fin < 0)
            break;
        i = fin + 1;
    }
    return mensaje.mid(i).trimmed();
}

Error OdbcDiagnostico::Convierte(const RegistroOdbc &r, bool sqlite, bool conexion)
{
    Error e;
    e.SQLState = r.estado;
    e.Description = SinPrefijos(r.mensaje);
    e.Source = QStringLiteral("odbc");
    e.NativeError = sqlite ? NativoSqlite(e.Description, r.nativo) : r.nativo;

    if (EsEnlacePerdido(r.estado)) {
        e.NativeError = nativeLostLink;
        e.Number = adErrProvider;
    } else if (r.estado.startsWith(QLatin1String("HYT"))) {
        e.Number = adErrTimeout;
    } else if (e.NativeError == nativeTruncation || r.estado == QLatin1String("22001")) {
        e.Number = adErrTruncation;
    } else if (e.NativeError == nativeDuplicateKey || e.NativeError == nativeConstraint || e.NativeError == 515
               || r.estado.startsWith(QLatin1String("23"))) {
        e.Number = adErrConstraint;
    } else if (e.NativeError == 208 || r.estado == QLatin1String("42S02")) {
        e.Number = adErrNoObject;
    } else if (e.NativeError == 245 || r.estado == QLatin1String("22018")) {
        e.Number = adErrConversion;
    } else if (e.NativeError == 1222) {
        e.Number = adErrTimeout;
    } else {
        e.Number = conexion ? adErrProvider : adErrSyntax;
    }
    return e;
}

} // namespace ADODB
