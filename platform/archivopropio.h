#pragma once
// Files the program writes for itself (error log, known connections, lookup masks): opened
// without following a symbolic link planted in their place, and created readable by the
// user only.
#include <QFile>
#include <QString>

namespace plataforma {

// Opens ruta for writing (WriteOnly or ReadWrite, with Append or Truncate). A symbolic link
// at the last component is not followed; an existing file must be a regular file owned by
// the user; a new one is created with mode 0600. False when it cannot be opened so.
bool AbreArchivoPropio(QFile &archivo, const QString &ruta, QIODevice::OpenMode modo);

// How a file of the program's own opened for reading.
enum class LecturaPropia {
    Abierto,     // opened, read-only
    NoExiste,    // nothing at that place
    Rechazado,   // a symbolic link, not a regular file, or another user's file: not read
    Error        // there, but it could not be opened
};
// Opens ruta for reading with the same checks as AbreArchivoPropio: no symbolic link at the
// last component followed, only a regular file owned by the user.
LecturaPropia AbreLecturaPropia(QFile &archivo, const QString &ruta);

// Creates the folder and its missing parents; the new ones readable by the user only (0700).
bool CreaCarpetaPropia(const QString &carpeta);

} // namespace plataforma
