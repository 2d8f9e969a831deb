/*
 * Opens a help file when F1 is pressed anywhere in the application. The constructor installs the
 * object as an application-wide event filter if a QCoreApplication already exists, and the
 * destructor removes it. F1 presses then reach eventFilter, which calls Muestra. Muestra takes the
 * path from the global override or a default under the program folder, checks that it is a file,
 * and opens it with the desktop's default viewer, showing a warning dialog on failure.
 */
#include "app/ayudaprograma.h"

#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

namespace ModGlobal {
// Help file path override; when empty, Muestra uses ArchivoPredeterminado.
QString gArchivoAyuda;
}

AyudaPrograma::AyudaPrograma(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *aplicacion = QCoreApplication::instance())
        aplicacion->installEventFilter(this);
}

AyudaPrograma::~AyudaPrograma()
{
    if (QCoreApplication *aplicacion = QCoreApplication::instance())
        aplicacion->removeEventFilter(this);
}

QString AyudaPrograma::ArchivoPredeterminado()
{
    return plataforma::CarpetaPrograma() + QStringLiteral("htmlhelp\\rumavelxtra.chm");
}

bool AyudaPrograma::Muestra()
{
    const QString indicado = ModGlobal::gArchivoAyuda.isEmpty() ? ArchivoPredeterminado() : ModGlobal::gArchivoAyuda;
    const QString ruta = plataforma::BuscaArchivoSinMayusculas(QString(), plataforma::NormalizaRuta(indicado));
    if (!QFileInfo(ruta).isFile()) {
        plataforma::Dialogos().MsgBox(QStringLiteral("No se encontro el archivo de ayuda ") + ruta,
                                      plataforma::vbExclamation, QStringLiteral("Atencion"));
        return false;
    }
    // The path is made absolute so that fromLocalFile builds a full file URL.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath()))) {
        plataforma::Dialogos().MsgBox(QStringLiteral("No se pudo abrir el archivo de ayuda ") + ruta,
                                      plataforma::vbExclamation, QStringLiteral("Atencion"));
        return false;
    }
    return true;
}

bool AyudaPrograma::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only the key press sent to a window's widget counts, once: not its repetitions, nor
    // the same press passed on to the parents.
    if (evento->type() == QEvent::KeyPress && objeto->isWidgetType()) {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() == Qt::Key_F1 && tecla->modifiers() == Qt::NoModifier) {
            if (!tecla->isAutoRepeat())
                Muestra();
            // Auto-repeated F1 presses are also consumed, so they never reach widgets, but they
            // open nothing.
            return true;
        }
    }
    return QObject::eventFilter(objeto, evento);
}
