#pragma once
// A fresh demo database in a temporary folder that is also the program folder and the
// temporary folder (its "datos" the user's data folder), the fake dialog service, the "end the program" seam trapped, and the
// session globals reset around each test.
#include "database/db_dll.h"
#include "tests/soporte/entornocarpeta.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class EntornoApp : public EntornoCarpeta {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the database (demo data or schema only) as base.db in the folder.
    void CreaBase(bool demo = true);
    // Parameter text for the database with this user and password.
    QString Parametros(const QString &usuario, const QString &clave, const QString &baseDatos = "LAYOUT") const;
    // Connects the gateway as the DEMO user (no validation, no session row).
    void Conecta();
    // A statement on a connection of its own; the first column of the first row.
    QVariant Valor(const QString &sql);
    void Ejecuta(const QString &sql);
    // Adds a user with a hashed password.
    void CreaUsuario(const QString &nombre, const QString &clave, const QString &sistema = "qz410mv");

    QString mBase;
    QByteArray mTmpAnterior, mTempAnterior, mDatosAnterior;
};
