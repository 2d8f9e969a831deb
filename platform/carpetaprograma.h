#pragma once
// The program folder (consultas.vrt, BASES.TXT, KQERR.LOG, icons, skins) and the file-name
// helpers that let Windows-style paths from settings and tables reach a case-sensitive disk.
#include <QString>

namespace plataforma {

// The executable's name as stored in session and error rows ("layoutdepositos").
QString NombrePrograma();

// The program folder, always ending in "/". In order of precedence: the folder set by
// EstableceCarpetaPrograma, the environment variable LD_CARPETA_PROGRAMA, the executable's
// folder (when a QCoreApplication exists), the current folder.
QString CarpetaPrograma();
// Moves the program folder (tests); an empty path goes back to the default.
void EstableceCarpetaPrograma(const QString &carpeta);
// Program folder + name, the name looked up without regard to case.
QString RutaPrograma(const QString &nombre);

// Backslashes become "/" and doubled separators are folded: "C:\\a\\\\b" -> "C:/a/b".
QString NormalizaRuta(const QString &ruta);
// Finds an existing file or folder whose name matches without regard to case, component by
// component ("Styles\\skin.ini" finds "styles/Skin.INI"). A relative name is taken inside the
// folder (or the current folder when the folder is empty). Returns the real path, or the
// plain joined path when no such file exists.
QString BuscaArchivoSinMayusculas(const QString &carpeta, const QString &nombre);
// Whether the path names an existing file or folder, letter case ignored.
bool ExisteArchivo(const QString &ruta);

} // namespace plataforma
