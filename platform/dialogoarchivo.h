#pragma once
// The open-file dialog as a small object: set Titulo and Filtro, call MuestraAbrir, read
// NombreArchivo. It goes through the dialog service, so tests answer it with the fake.
#include <QString>

namespace plataforma {

class DialogoArchivo {
public:
    QString Titulo;
    QString Filtro;          // "Description|*.ext|Description 2|*.a;*.b"
    QString CarpetaInicial;

    // Shows the dialog; true when a file was chosen.
    bool MuestraAbrir();
    // The file chosen by the last MuestraAbrir; "" after a cancel.
    QString NombreArchivo() const { return mNombreArchivo; }

private:
    QString mNombreArchivo;
};

} // namespace plataforma
