#pragma once
// The error log KQERR.LOG: the format of one line and the appending of it. Both error
// dialogs of the program (the gateway's and the central handler) write this same line.
#include <QDateTime>
#include <QString>

class RegistroErrores {
public:
    // "Reintentar", "Ignorar", "Abortar", "Cancelar", "Sí", "No"; "" for any other answer.
    static QString PalabraRespuesta(int respuesta);

    // Month-day-year and time, " Rutina: " + rutina trimmed, " Mensaje " + mensaje trimmed,
    // " Respondió : " + the answer's word. No line end.
    static QString Linea(const QDateTime &momento, const QString &rutina, const QString &mensaje, int respuesta);

    // Appends the line (CR LF, code page 1252) to the file. When that file cannot be written,
    // the line goes to a file of the same name in the user's data folder. Returns the path
    // written, or "" when neither could be.
    static QString Agrega(const QString &ruta, const QString &linea);

    // The user's data folder used when the program folder cannot be written (ends in "/").
    static QString CarpetaAlternativa();
};
