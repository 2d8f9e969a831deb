#include "database/registroerrores.h"

#include "platform/archivopropio.h"
#include "platform/carpetaprograma.h"
#include "platform/cp1252.h"
#include "platform/dialogos.h"
#include "platform/vb.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString RegistroErrores::PalabraRespuesta(int respuesta)
{
    switch (respuesta) {
    case plataforma::vbRetry: return QStringLiteral("Reintentar");
    case plataforma::vbIgnore: return QStringLiteral("Ignorar");
    case plataforma::vbAbort: return QStringLiteral("Abortar");
    case plataforma::vbCancel: return QStringLiteral("Cancelar");
    case plataforma::vbYes: return QStringLiteral("Sí");
    case plataforma::vbNo: return QStringLiteral("No");
    default: return QString();
    }
}

QString RegistroErrores::Linea(const QDateTime &momento, const QString &rutina, const QString &mensaje, int respuesta)
{
    return vb::Format(momento, QStringLiteral("mm-dd-yyyy")) + QLatin1Char(' ')
           + vb::Format(momento, QStringLiteral("hh:mm:ss")) + QStringLiteral(" Rutina: ") + vb::Trim(rutina)
           + QStringLiteral(" Mensaje ") + vb::Trim(mensaje) + QStringLiteral(" Respondió : ")
           + PalabraRespuesta(respuesta);
}

QString RegistroErrores::CarpetaAlternativa()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir::cleanPath(base + QLatin1Char('/') + plataforma::NombrePrograma()) + QLatin1Char('/');
}

QString RegistroErrores::Agrega(const QString &ruta, const QString &linea)
{
    const QString texto = linea + QStringLiteral("\r\n");
    const QString rutaNormal = plataforma::NormalizaRuta(ruta);
    if (plataforma::EscribeArchivoTexto1252(rutaNormal, texto, true))
        return rutaNormal;
    const QString carpeta = CarpetaAlternativa();
    plataforma::CreaCarpetaPropia(carpeta);
    const QString alternativa = carpeta + QFileInfo(rutaNormal).fileName();
    if (alternativa != rutaNormal && plataforma::EscribeArchivoTexto1252(alternativa, texto, true))
        return alternativa;
    return QString();
}
