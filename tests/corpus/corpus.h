#pragma once
// Reader of the SQL corpus file (format described at the top of sentencias.corpus).
#include <QString>
#include <QStringList>
#include <vector>

namespace ADODB { class Connection; }

namespace corpus {

struct Paso {
    enum Esperado { Ninguno, Filas, Cantidad, Afectados, Error, Correcto };
    QString sql;
    Esperado esperado = Ninguno;
    bool desordenado = false;           // rows may come in any order
    QStringList columnas;               // Filas: the columns compared
    std::vector<QStringList> filas;     // Filas: the expected cells ("{null}" for NULL)
    long numero = 0;                    // Cantidad, Afectados, Error (native number)
    bool cualquierError = false;        // Error: any failure will do
};

struct Entrada {
    QString nombre;
    QString omitir;                     // reason to skip; empty when the entry runs
    QString rechazo;                    // the embedded engine refuses it with an error naming this
    std::vector<Paso> pasos;
};

// Reads every entry of the file; throws std::runtime_error on a malformed file.
std::vector<Entrada> LeeCorpus(const QString &archivo);

// Replaces {sp}, {cr} and {lf} by a blank, a carriage return and a line feed.
QString Desescapa(const QString &texto);

// Runs the entry's steps in order on the connection and checks each outcome (gtest assertions).
// embebido: the embedded engine, which refuses an entry marked "refused" by name.
void CompruebaEntrada(ADODB::Connection &cnn, const Entrada &entrada, bool embebido = true);

} // namespace corpus
