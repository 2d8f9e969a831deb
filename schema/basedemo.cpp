#include "schema/basedemo.h"

#include "ado/sqlitenativo.h"
#include "platform/errorvb.h"
#include "schema/textosesquema.h"

#include <QFile>
#include <QFileInfo>

namespace schema {
namespace {

void CreaBase(const QString &archivo, const QString &script)
{
    if (archivo.trimmed().isEmpty())
        throw plataforma::ErrorVB(52, QStringLiteral("Nombre de archivo incorrecto"));
    if (QFileInfo::exists(archivo))
        throw plataforma::ErrorVB(58, QStringLiteral("El archivo ya existe: ") + archivo);
    try {
        ADODB::sqlite::EjecutaScriptNativo(archivo, script);
    } catch (...) {
        // A half-built database must not pass for a good one on the next run.
        QFile::remove(archivo);
        throw;
    }
}

} // namespace

QString ScriptBaseDemo()
{
    return QString::fromUtf8(texto_esquema) + QLatin1Char('\n') + QString::fromUtf8(texto_configuracion)
        + QLatin1Char('\n') + QString::fromUtf8(texto_demo);
}

void CreaBaseDemo(const QString &archivo)
{
    CreaBase(archivo, ScriptBaseDemo());
}

void CreaBaseVacia(const QString &archivo)
{
    CreaBase(archivo, QString::fromUtf8(texto_esquema) + QLatin1Char('\n') + QString::fromUtf8(texto_configuracion));
}

} // namespace schema
