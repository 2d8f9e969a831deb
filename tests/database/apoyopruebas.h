#pragma once
// Shared set-up of the database tests: a demo SQLite file in a temporary program folder, the
// scripted dialog service, "end the program" turned into an exception, and a fresh gateway
// connected to the file.
#include "ado/adodb.h"
#include "platform/dialogosfalsos.h"
#include "platform/finprograma.h"
#include "tests/soporte/imprimeqt.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class BaseDemoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Server value that selects the demo file.
    QString ServidorDemo() const { return QStringLiteral("sqlite:") + archivo; }
    // Connects the shared gateway to the demo file as the start-up sequence would.
    void Conecta(bool validaAdmin = false);
    // Records every statement that reaches the connection (Execute and recordset opens).
    void RegistraSentencias();
    // From now on every statement whose text contains `marca` fails like a lost link, `veces` times
    // (-1: always). With `sinRetorno`, every reconnection fails too.
    void PierdeEnlace(const QString &marca, int veces, bool sinRetorno = false);
    // Runs a query and returns the first column of each row as text.
    QStringList Columna(const QString &sql);

    QTemporaryDir carpeta;
    QString archivo;
    plataforma::DialogosFalsos dialogos;
    std::unique_ptr<plataforma::GuardaDialogos> guardaDialogos;
    std::unique_ptr<plataforma::GuardaFinPrograma> guardaFin;
    QStringList sentencias;     // what RegistraSentencias saw
    int fallosProvocados = 0;   // how many lost links PierdeEnlace produced
    int reconexiones = 0;       // connection opens seen by PierdeEnlace
};
