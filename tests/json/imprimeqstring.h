#pragma once
// Lets GoogleTest print QString values in failure messages.
#include <QString>
#include <ostream>

inline void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}
