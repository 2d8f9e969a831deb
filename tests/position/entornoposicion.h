#pragma once
// The diagram tests' demo database and gateway, with what the position editor adds: a
// running session, the focus colours, scripted lookups, and an editor opened on a position.
#include "../diagram/entornodiagrama.h"

#include "position/consultasposicion.h"
#include "position/editorposicion.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

class frmVerDatosPosicion;

class EntornoPosicion : public EntornoDiagrama {
protected:
    void SetUp() override;
    void TearDown() override;

    // Level widths 1 to 4 as the globals and the configuration hold them.
    void AnchosNiveles(int n1, int n2, int n3, int n4);
    // A model opened as the window opens it, on a depot and a code.
    std::unique_ptr<EditorPosicion> AbreModelo(const QString &deposito, const QString &posicion);
    // The window loaded and shown (not modal).
    std::unique_ptr<frmVerDatosPosicion> AbreVentana(const QString &deposito, const QString &posicion);
    // Message boxes shown so far, "title|text" each.
    QStringList Mensajes() const;

    ConsultasPosicionFalsas mConsultas;
    std::unique_ptr<GuardaConsultas> mGuardaConsultas;
};

// Runs accion on the window of class T once it is the modal one (a modal loop runs queued
// timers), then closes it if it is still open; gives up after a few seconds, closing what is
// modal.
template <class T, class Accion>
void CuandoSeAbra(Accion accion, int intentos = 400)
{
    QTimer::singleShot(5, [accion, intentos] {
        auto *ventana = qobject_cast<T *>(QApplication::activeModalWidget());
        // Keys reach the focus widget only once the window is active: wait for that too.
        if (ventana && QApplication::activeWindow() == ventana) {
            accion(*ventana);
            if (ventana->isVisible())
                ventana->close();
        } else if (intentos > 0) {
            CuandoSeAbra<T>(accion, intentos - 1);
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
}
