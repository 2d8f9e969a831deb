/*
 * Reports the host name, login name and temporary folder, and starts external programs without
 * waiting for them. EjecutaDocumento splits a command line into a program and its arguments, then
 * resolves the program with ResuelvePrograma against the given folder or the program folder. A
 * non-executable file is opened through xdg-open instead. The result goes to the test function set
 * by EstableceEjecutor, or to EjecutorReal when none is set. gEntorno returns the single shared
 * instance.
 */
#include "platform/entorno.h"
#include "platform/carpetaprograma.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace plataforma {

namespace {

// Starts from the current process environment and adds each "NAME=value" entry. An entry with no
// '=', or with '=' as its first character, is ignored.
bool EjecutorReal(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                  const QStringList &variables)
{
    QProcess proceso;
    proceso.setProgram(programa);
    proceso.setArguments(argumentos);
    proceso.setWorkingDirectory(carpeta);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables) {
        const qsizetype igual = variable.indexOf(QLatin1Char('='));
        if (igual > 0)
            entorno.insert(variable.left(igual), variable.mid(igual + 1));
    }
    proceso.setProcessEnvironment(entorno);
    // startDetached does not wait, so the result says only whether the process started.
    return proceso.startDetached();
}

// The program as a real path: in the folder given (else the program folder), letter case
// ignored, and with a Windows ".exe" dropped when only the bare name exists.
QString ResuelvePrograma(const QString &programa, const QString &carpeta)
{
    const QString normal = NormalizaRuta(programa);
    const bool conCarpeta = normal.contains(QLatin1Char('/'));
    const QString base = carpeta.isEmpty() ? CarpetaPrograma() : NormalizaRuta(carpeta);
    // The name as given is tried first, then the name without ".exe". So "X.exe" resolves to
    // "X.exe" when that file exists and to "X" otherwise.
    QStringList candidatos{normal};
    if (normal.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidatos << normal.left(normal.size() - 4);
    for (const QString &candidato : candidatos) {
        const QString encontrado = BuscaArchivoSinMayusculas(base, candidato);
        if (QFileInfo(encontrado).isFile())
            return encontrado;
    }
    // Not in the folder: a bare name is left to the search path.
    return conCarpeta ? BuscaArchivoSinMayusculas(base, normal) : normal;
}

} // namespace

Entorno &gEntorno()
{
    static Entorno instancia;
    return instancia;
}

QString Entorno::NombrePC() const
{
    return QSysInfo::machineHostName();
}

QString Entorno::UsuarioSistema() const
{
    // The first non-blank variable wins. The account database is consulted only when all three are
    // blank or unset, and an empty string comes back if that lookup fails too.
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString valor = qEnvironmentVariable(variable).trimmed();
        if (!valor.isEmpty())
            return valor;
    }
    if (const passwd *cuenta = getpwuid(geteuid()))
        return QString::fromLocal8Bit(cuenta->pw_name);
    return QString();
}

QString Entorno::CarpetaTemporal() const
{
    const QString carpeta = QDir::tempPath();
    // A slash is added only when absent, so callers can append a file name directly.
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/');
}

void Entorno::EstiloFormulario(QObject *) const {}

bool Entorno::EjecutaDocumento(long, const QString &, const QString &archivo, const QString &parametros,
                               const QString &carpeta, int, const QStringList &variables) const
{
    QString comando = archivo.trimmed();
    // The quotes are unwrapped only when these two are the only ones. So "\"a b\" c" keeps its
    // quotes for splitCommand.
    if (comando.size() >= 2 && comando.startsWith(QLatin1Char('"')) && comando.endsWith(QLatin1Char('"'))
        && comando.count(QLatin1Char('"')) == 2)
        comando = comando.mid(1, comando.size() - 2).trimmed();
    if (comando.isEmpty())
        return false;

    const QString base = carpeta.isEmpty() ? CarpetaPrograma() : NormalizaRuta(carpeta);
    QString programa;
    QStringList argumentos;
    // First attempt: the whole command as one path, for program paths that contain blanks.
    if (QFileInfo(ResuelvePrograma(comando, carpeta)).isFile()) {
        programa = comando; // a whole path that holds blanks
    } else if (!comando.contains(QLatin1Char('"'))) {
        // Unquoted: the longest leading part that names an existing file is the program.
        for (qsizetype blanco = comando.lastIndexOf(QLatin1Char(' ')); blanco > 0;
             blanco = comando.lastIndexOf(QLatin1Char(' '), blanco - 1)) {
            const QString parte = comando.left(blanco).trimmed();
            if (QFileInfo(ResuelvePrograma(parte, carpeta)).isFile()) {
                programa = parte;
                argumentos = QProcess::splitCommand(comando.mid(blanco + 1));
                break;
            }
        }
    }
    // Fallback for a command with quotes, or one where no prefix is a file: shell-like splitting,
    // with the first word as the program.
    if (programa.isEmpty()) {
        const QStringList partes = QProcess::splitCommand(comando);
        if (partes.isEmpty())
            return false;
        programa = partes.first();
        argumentos = partes.mid(1);
    }
    // Extra parameters go after any arguments taken from archivo.
    argumentos += QProcess::splitCommand(parametros);

    // Resolution runs again on the chosen program; when nothing is found, the name goes on
    // unresolved.
    QString ruta = ResuelvePrograma(programa, carpeta);
    const QFileInfo info(ruta);
    if (info.isFile() && !info.isExecutable()) {
        // A document: the desktop opens it with its own application, which takes only the file.
        argumentos = QStringList{ruta};
        ruta = QStringLiteral("xdg-open");
    }
    // When the base folder does not exist, an empty working folder is passed on.
    const QString trabajo = QFileInfo(base).isDir() ? base : QString();
    return mEjecutor ? mEjecutor(ruta, argumentos, trabajo, variables) : EjecutorReal(ruta, argumentos, trabajo, variables);
}

void Entorno::EstableceEjecutor(Ejecutor ejecutor)
{
    // An empty function makes EjecutaDocumento fall back to EjecutorReal.
    mEjecutor = std::move(ejecutor);
}

} // namespace plataforma
