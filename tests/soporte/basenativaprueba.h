#pragma once
// Native statements of a test on its database file: an error is the test's failure.
#include "tests/soporte/basenativa.h"

#include <gtest/gtest.h>

namespace soporte {

inline void EjecutaEnPrueba(const QString &archivo, const QString &sql)
{
    const QString error = BaseNativa(archivo).Ejecuta(sql);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

// Every row, columns joined by "|".
inline QStringList FilasEnPrueba(const QString &archivo, const QString &sql)
{
    QString error;
    const QStringList filas = BaseNativa(archivo).Filas(sql, &error);
    if (!error.isEmpty())
        ADD_FAILURE() << error.toStdString();
    return filas;
}

} // namespace soporte
