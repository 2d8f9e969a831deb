// Central error handler and the date and time patterns.
#include "app/modglobal.h"

#include "database/registroerrores.h"
#include "platform/archivopropio.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"
#include "platform/entorno.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

#include <QDateTime>
#include <QFile>

namespace ModGlobal {

QString FormatoFechaHora() { return QStringLiteral("dd/mm/yy hh:mm"); }
QString FormatoFecha() { return QStringLiteral("dd/mm/yy"); }
QString FormatoHora() { return QStringLiteral("hh:mm"); }

QString RutaLogTrataError()
{
    // TEMP is only tested; the folder itself comes from TMP.
    QString carpeta;
    if (!qEnvironmentVariable("temp").isEmpty() || !qEnvironmentVariable("TEMP").isEmpty())
        carpeta = qEnvironmentVariable("tmp", qEnvironmentVariable("TMP"));
    carpeta = vb::Trim(carpeta);
    // Without a folder of the user's own choosing, the log stays in the user's data folder,
    // never in the temporary folder every user shares.
    if (carpeta.isEmpty()) {
        carpeta = RegistroErrores::CarpetaAlternativa();
        plataforma::CreaCarpetaPropia(carpeta);
    }
    carpeta = plataforma::NormalizaRuta(plataforma::gUtilidades().AgregaBarra(carpeta));
    if (!carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta + QStringLiteral("KQERR.LOG");
}

int TrataError(const plataforma::ErrorVB &error, int botones, const QString &rutina)
{
    const QString ruta = RutaLogTrataError();
    if (error.Number == 0) {
        // The log is opened before the number is looked at: an absent one is left created.
        QFile archivo;
        if (plataforma::AbreArchivoPropio(archivo, ruta, QIODevice::WriteOnly | QIODevice::Append))
            archivo.close();
        return 0;
    }
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(error.Number) +
                            QStringLiteral(") ") + vb::Trim(error.Description);
    const QString textoRutina = rutina.isEmpty() ? QString() : QStringLiteral(" - ") + rutina;
    const QString titulo = error.Source + textoRutina + QStringLiteral(" Aviso al operador!!! - 2 ");
    const int respuesta = plataforma::Dialogos().MsgBox(mensaje, botones, titulo);
    RegistroErrores::Agrega(ruta, RegistroErrores::Linea(QDateTime::currentDateTime(), textoRutina, mensaje, respuesta));
    return respuesta;
}

int TrataError(const std::exception &error, int botones, const QString &rutina)
{
    if (const auto *vbError = dynamic_cast<const plataforma::ErrorVB *>(&error))
        return TrataError(*vbError, botones, rutina);
    return TrataError(plataforma::ErrorVB(-1, QString::fromLocal8Bit(error.what()), plataforma::NombrePrograma()),
                      botones, rutina);
}

} // namespace ModGlobal
