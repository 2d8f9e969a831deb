#pragma once
// What the position record editor asks of the lookups, behind one small interface, so the
// editor does not depend on how the lookup dialogs are built. The program installs the real
// lookups (the lookup definitions by view and the shared lookup driver); tests install the
// scriptable fake below. With nothing installed a lookup does nothing.
#include <QList>
#include <QQueue>
#include <QString>

class ConsultasPosicion {
public:
    virtual ~ConsultasPosicion() = default;

    // The list lookup of a view through its lookup definition, run at once:
    // Def_QConsulta::CamposConsulta(tabla, descripcion, codigo, extra, True, ""). Returns the
    // key of the row chosen (the code argument after the call), "" when the user cancelled.
    virtual QString CamposConsulta(const QString &tabla) = 0;

    // A tree lookup straight through the shared driver: CampoDevuelto := campoDevuelto, then
    // ConsultaSearch(sql, no returned columns, "", "", "", "", TreeView True, ""). Returns
    // ValorDevuelto, "" when the user cancelled.
    virtual QString ConsultaSearchArbol(const QString &sql, const QString &campoDevuelto) = 0;
};

// The lookups in use; nullptr while none is installed.
ConsultasPosicion *ConsultasInstaladas();
// Installs the lookups (not owned); nullptr removes them.
void EstableceConsultas(ConsultasPosicion *consultas);

// Scripted lookups for tests: each call takes the next answer of its queue ("" = cancelled
// when the queue is empty) and is recorded.
class ConsultasPosicionFalsas : public ConsultasPosicion {
public:
    struct Llamada {
        bool arbol = false;      // tree lookup (else list lookup)
        QString tabla;           // list lookup: the view
        QString sql;             // tree lookup: the statement
        QString campoDevuelto;   // tree lookup: the column returned
    };

    void EncolaCodigo(const QString &codigo) { mRespuestas.enqueue(codigo); }
    const QList<Llamada> &Llamadas() const { return mLlamadas; }

    QString CamposConsulta(const QString &tabla) override;
    QString ConsultaSearchArbol(const QString &sql, const QString &campoDevuelto) override;

private:
    QQueue<QString> mRespuestas;
    QList<Llamada> mLlamadas;
};

// Installs lookups for the life of the scope and puts the previous ones back.
class GuardaConsultas {
public:
    explicit GuardaConsultas(ConsultasPosicion &consultas) : mAnterior(ConsultasInstaladas())
    {
        EstableceConsultas(&consultas);
    }
    ~GuardaConsultas() { EstableceConsultas(mAnterior); }
    GuardaConsultas(const GuardaConsultas &) = delete;
    GuardaConsultas &operator=(const GuardaConsultas &) = delete;

private:
    ConsultasPosicion *mAnterior;
};
