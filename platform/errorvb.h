#pragma once
// A run-time error as the rest of the program sees it: number, description and source.
// Every layer throws this where the original runtime raised an error in the caller.
#include <QString>
#include <stdexcept>

namespace plataforma {

class ErrorVB : public std::runtime_error {
public:
    ErrorVB(long numero, const QString &descripcion, const QString &origen = QString())
        : std::runtime_error(descripcion.toStdString()), Number(numero), Description(descripcion), Source(origen) {}
    long Number;
    QString Description;
    QString Source;
};

// Thrown by the "end the program" seam when a test replaces it; see finprograma.h.
class FinPrograma : public std::runtime_error {
public:
    explicit FinPrograma(int codigo) : std::runtime_error("fin del programa"), Codigo(codigo) {}
    int Codigo;
};

} // namespace plataforma
