#pragma once
// The machine, the user and the shell as the program sees them; shared through gEntorno().
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace plataforma {

// Receives what EjecutaDocumento would start: program, arguments, working folder and the
// "NAME=value" entries added to its environment.
using Ejecutor = std::function<bool(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                                    const QStringList &variables)>;

class Entorno {
public:
    QString NombrePC() const;
    // Login name: USER, LOGNAME or USERNAME, else the account of the process.
    QString UsuarioSistema() const;
    // The temporary folder, ending in "/".
    QString CarpetaTemporal() const;
    // Common window style: nothing is relied on, so it does nothing.
    void EstiloFormulario(QObject *formulario) const;

    // Starts a file or a command without waiting and without a shell. archivo may be a whole
    // command line: a program followed by its arguments, with double quotes around parts
    // that hold blanks (a command wholly enclosed in quotes is unwrapped first). parametros
    // are further arguments, split the same way. The program is looked up without regard to
    // case in carpeta (else the program folder); "X.exe" also finds "X". A file that is not
    // a program is opened with the desktop's default application. ventana (the show-window
    // style) and operacion are accepted but have no meaning here. variables ("NAME=value")
    // are added to the started program's environment only, which no other user can read.
    // Returns whether it started.
    bool EjecutaDocumento(long ventana, const QString &operacion, const QString &archivo,
                          const QString &parametros = QString(), const QString &carpeta = QString(),
                          int estilo = 0, const QStringList &variables = QStringList()) const;
    // Tests record instead of starting processes; an empty function restores the default.
    void EstableceEjecutor(Ejecutor ejecutor);

private:
    Ejecutor mEjecutor;
};

Entorno &gEntorno();

} // namespace plataforma
