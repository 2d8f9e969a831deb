#include "app/menuexes.h"

#include "app/modglobal.h"
#include "app/parametrosinicio.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"
#include "platform/entorno.h"
#include "platform/errorvb.h"

#include <QFileInfo>

namespace ModGlobal {

namespace {

// The program's file: an exact path, or the name without regard to case, "X.exe" also as "X".
QString ResuelveArchivo(const QString &ruta)
{
    if (QFileInfo(ruta).isFile())
        return ruta;
    const QFileInfo info(ruta);
    const QString carpeta = info.path();
    QString hallado = plataforma::BuscaArchivoSinMayusculas(carpeta, info.fileName());
    if (QFileInfo(hallado).isFile())
        return hallado;
    if (info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0) {
        hallado = plataforma::BuscaArchivoSinMayusculas(carpeta, info.completeBaseName());
        if (QFileInfo(hallado).isFile())
            return hallado;
    }
    return QString();
}

} // namespace

QString ParametrosMenuExes(const QString &parametro)
{
    // Every value escaped: a ";" or "@" inside one can neither end it nor add an item.
    const DB_Dll &base = gBaseDatos();
    auto v = [](const QString &valor) { return ParametrosInicio::EscapaValor(valor); };
    return QStringLiteral(" ; @server=") + v(base.gServidor) + QStringLiteral("; @dbname=") + v(base.gDBName)
           + QStringLiteral("; @usuario=") + v(gUsuarioActual) + QStringLiteral("; @Password=") + v(gClaveActual)
           + QStringLiteral("; @ParametroAdicional=") + v(parametro) + QStringLiteral("; ruma@ ; @UsuarioLogeado = ")
           + v(gUsuarioActual) + QStringLiteral("; @Caja=") + v(gCaja) + QStringLiteral(";");
}

QString ProgramaMenuExes(const QString &programa)
{
    QString nombre = programa.trimmed();
    // "SHELL" and its one separator, only where they really stand.
    if (nombre.startsWith(QLatin1String("SHELL"), Qt::CaseInsensitive) && nombre.size() > 6)
        nombre = nombre.mid(6).trimmed();
    nombre = plataforma::NormalizaRuta(nombre);
    if (nombre.contains(QLatin1Char('/')))
        return nombre;
    return plataforma::CarpetaPrograma() + nombre;
}

void MenuExes(QString &programa, QString &parametro, long &idTarea)
{
    idTarea = 0;
    const qsizetype blanco = parametro.indexOf(QLatin1Char(' '));
    if (blanco >= 0)
        parametro = parametro.mid(blanco + 1);
    const QString parametros = ParametrosMenuExes(parametro);
    const QString ruta = ProgramaMenuExes(programa);

    // Find the file, start it; a failure is reported and may be retried.
    while (true) {
        try {
            const QString archivo = ResuelveArchivo(ruta);
            if (archivo.isEmpty())
                throw plataforma::ErrorVB(53, QStringLiteral("No se encontró el programa ") + ruta);
            // The items travel in the child's environment, never on its command line, where
            // every local user could read the password.
            if (!plataforma::gEntorno().EjecutaDocumento(
                    1, QString(), archivo, QString(), QString(), 1,
                    {QString::fromLatin1(kVariableParametros) + QLatin1Char('=') + parametros}))
                throw plataforma::ErrorVB(5, QStringLiteral("No se pudo iniciar el programa ") + archivo);
            idTarea = 1;
            return;
        } catch (const plataforma::ErrorVB &error) {
            // Whatever the answer, a start that failed ends in the notice below.
            if (TrataError(error, 18, QStringLiteral("MenuExes")) == plataforma::vbRetry)
                continue;
            break;
        }
    }
    plataforma::Dialogos().MsgBox(QStringLiteral("Opcion no Implementada!") + QLatin1Char('\r') +
                                      QStringLiteral("Comuniquese con su proveedor de sistemas"),
                                  plataforma::vbCritical, QStringLiteral("Atención"));
}

} // namespace ModGlobal
