#include "platform/archivopropio.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

bool AbreArchivoPropio(QFile &archivo, const QString &ruta, QIODevice::OpenMode modo)
{
    if (ruta.isEmpty())
        return false;
    int banderas = O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    banderas |= (modo & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (modo & QIODevice::Append)
        banderas |= O_APPEND;
    const QByteArray nombre = QFile::encodeName(ruta);
    int fd = -1;
    do {
        fd = ::open(nombre.constData(), banderas, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Another user's file, a device or a pipe in the place of ours is not written.
    struct stat datos {};
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode) || datos.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    if ((modo & QIODevice::Truncate) && !(modo & QIODevice::Append) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    if (!archivo.open(fd, modo & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

LecturaPropia AbreLecturaPropia(QFile &archivo, const QString &ruta)
{
    if (ruta.isEmpty())
        return LecturaPropia::NoExiste;
    const QByteArray nombre = QFile::encodeName(ruta);
    int fd = -1;
    do {
        // Non-blocking, so a pipe planted in the file's place does not hang the reader.
        fd = ::open(nombre.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return LecturaPropia::NoExiste;
        return errno == ELOOP ? LecturaPropia::Rechazado : LecturaPropia::Error;
    }
    struct stat datos {};
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode) || datos.st_uid != ::geteuid()) {
        ::close(fd);
        return LecturaPropia::Rechazado;
    }
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas >= 0)
        ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    if (!archivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return LecturaPropia::Error;
    }
    return LecturaPropia::Abierto;
}

bool CreaCarpetaPropia(const QString &carpeta)
{
    const QString limpia = QDir::cleanPath(carpeta);
    if (QFileInfo(limpia).isDir())
        return true;
    const QString padre = QFileInfo(limpia).path();
    if (padre != limpia && !CreaCarpetaPropia(padre))
        return false;
    if (::mkdir(QFile::encodeName(limpia).constData(), S_IRWXU) == 0)
        return true;
    return errno == EEXIST && QFileInfo(limpia).isDir();
}

} // namespace plataforma
