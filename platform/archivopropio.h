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

// Creates the folder and its missing parents; the new ones readable by the user only (0700).
bool CreaCarpetaPropia(const QString &carpeta);

} // namespace plataforma
