#pragma once
// A temporary folder that is the program folder, the temporary folder and the desktop; the
// fake dialog service; the "end the program" seam trapped; program starts recorded; the
// session globals and the gateway reset around each test.
#include "tests/soporte/entornocarpeta.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class frmAcceso;

// Readable failures.
inline void PrintTo(const QStringList &lista, std::ostream *os) { *os << '[' << lista.join("|").toStdString() << ']'; }

struct ProgramaIniciado {
    QString programa;
    QStringList argumentos;
    QStringList variables;   // "NAME=value" added to its environment
};

class EntornoAppUi : public EntornoCarpeta {
protected:
    void SetUp() override;
    void TearDown() override;

    void EscribeBytes(const QString &nombre, const QByteArray &bytes);
    QByteArray LeeBytes(const QString &nombre) const;
    // A demo database file in the folder; its path.
    QString CreaBase(const QString &nombre = "base.db");

    // Answers each login dialog that comes up modally, in order; a dialog beyond the list is
    // cancelled. Returns how many dialogs came up.
    void GuionAcceso(QList<std::function<void(frmAcceso &)>> pasos);
    int DialogosVistos() const { return *mVistos; }

    QList<ProgramaIniciado> mIniciados;

private:
    std::shared_ptr<int> mVistos = std::make_shared<int>(0);
    QObject *mGuion = nullptr;
    QByteArray mTmp, mTemp, mUser;
};
