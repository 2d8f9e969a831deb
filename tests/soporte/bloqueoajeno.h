#pragma once
// Another program holding the database file for writing while the gateway waits on it.
#include "tests/soporte/basenativa.h"

#include <QString>

namespace soporte {

// A connection of its own on the file. While it lives it counts the waits the gateway gives up
// (the wait notice's -1); with suelta set it lets go at the end of the next one, as when the other
// program ends while the message is up. The wait notice is taken off on destruction.
class BloqueoAjeno {
public:
    explicit BloqueoAjeno(const QString &archivo);
    ~BloqueoAjeno();
    BloqueoAjeno(const BloqueoAjeno &) = delete;
    BloqueoAjeno &operator=(const BloqueoAjeno &) = delete;

    // Runs sql (BEGIN IMMEDIATE, BEGIN EXCLUSIVE...) on the other connection; the error text,
    // empty when it ran.
    QString Ejecuta(const QString &sql) { return mBase.Ejecuta(sql); }

    int esperas = 0;
    bool suelta = false;

private:
    BaseNativa mBase;
};

} // namespace soporte
