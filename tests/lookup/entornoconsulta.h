#pragma once
// A demo database in a temporary program folder with the lookup mask file, the gateway
// connected to it, the scripted dialog service, and the lookup dialogs driven by a function
// the test gives (instead of a modal loop).
#include "lookup/lib_clscons3.h"
#include "tests/soporte/entornocarpeta.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class Lib_FrmCons3;
class Lib_FrmCons3Tree;

class EntornoConsulta : public EntornoCarpeta {
protected:
    void SetUp() override;
    void TearDown() override;

    // Native statements on the file, outside the gateway.
    void Ejecuta(const QString &sql);
    QStringList Filas(const QString &sql);   // every row, columns joined by "|"
    // Three product groups (01 Alimentos, 02 Bebidas, 03 O'Brien Ltda) and five articles.
    void RubrosYArticulos();
    // A lookup of the product groups with the quantity keys, returning IdRubro and the
    // quantity column "**Cantidad**".
    void ConsultaConCantidades();
    // A setting of the configuration table (before gConsultas() is first used).
    void Ajuste(const QString &clave, const QString &valor);

    // What the next list or tree dialog does while it is shown; the dialog seen is kept.
    void AlMostrarLista(std::function<void(Lib_FrmCons3 &)> accion);
    void AlMostrarArbol(std::function<void(Lib_FrmCons3Tree &)> accion);
    int mostrados = 0;
    QString sqlMostrado;   // the list's first statement, or the tree's statement, as shown

    QString mArchivo;
};

// Key presses as the user makes them (press and release through the event system).
void Tecla(QWidget *w, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Escribe(QWidget *w, const QString &texto);
// A real click at a point of w (its middle when none is given); the keys that follow go to
// the widget that then has the focus, as the user's keys do.
void Clic(QWidget *w, QPoint punto = QPoint(-1, -1));
QWidget *Foco();
void TeclaAlFoco(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier);
void EscribeAlFoco(const QString &texto);
// Tab until w has the focus (false when it never gets it).
bool TabHasta(QWidget *w);
