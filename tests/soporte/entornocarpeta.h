#pragma once
// A test in a temporary program folder of its own, with the scripted dialog service and "end
// the program" turned into an exception; the fixtures derived from it add their databases
// and services.
#include "platform/dialogosfalsos.h"
#include "platform/finprograma.h"
#include "tests/soporte/imprimeqt.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class EntornoCarpeta : public ::testing::Test {
protected:
    // Derived fixtures call these first in their SetUp (through ASSERT_NO_FATAL_FAILURE) and
    // last in their TearDown.
    void SetUp() override;
    void TearDown() override;

    QString Ruta(const QString &nombre) const { return mDir.filePath(nombre); }

    QTemporaryDir mDir;
    plataforma::DialogosFalsos mDialogos;
    std::unique_ptr<plataforma::GuardaDialogos> mGuardaDialogos;
    std::unique_ptr<plataforma::GuardaFinPrograma> mGuardaFin;
};
