#include "app/ejecutarcmdregdb.h"

#include <QCoreApplication>
#include <QProcess>

bool EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto)
{
    const auto falla = [&ErrDevuelto] {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    };
    QStringList partes = QProcess::splitCommand(Archivo);
    if (partes.isEmpty())
        return falla();
    QProcess proceso;
    proceso.setProgram(partes.takeFirst());
    proceso.setArguments(partes);
    proceso.setStandardInputFile(QProcess::nullDevice());
    proceso.start();
    if (!proceso.waitForStarted())
        return falla();
    while (proceso.state() != QProcess::NotRunning) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        proceso.waitForFinished(50);
    }
    if (proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() != 0)
        return falla();
    return true;
}
