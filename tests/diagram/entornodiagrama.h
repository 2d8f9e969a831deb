#pragma once
// A demo database in a temporary program folder, the gateway connected to it, the scripted
// dialog service, a fixed random sequence and helpers to read and change the file directly.
#include "diagram/frmlayout_detallado.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "tests/soporte/entornocarpeta.h"

#include <QEvent>
#include <QPoint>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace soporte {
class BloqueoAjeno;
}

class EntornoDiagrama : public EntornoCarpeta {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the depot's temporary rows as "Ver Diagrama" does.
    void PreparaDeposito(const QString &deposito);
    // Native statements on the file, outside the gateway.
    void Ejecuta(const QString &sql);
    QVariant Valor(const QString &sql);
    QStringList Filas(const QString &sql);   // every row, columns joined by "|"

    static NivelesDiagrama Niveles();
    // Depot 0001's temporary rows filled, and what its view passes to the view of one of its halls.
    ContextoDiagrama PreparaNave(const QString &nave = "A", const QString &color = "8454143");
    // The hall view of a hall of depot 0001, loaded and shown.
    std::unique_ptr<frmLayoutNave_Detallado> AbreNave(const QString &nave = "A", const QString &color = "8454143");
    // The view of depot 0001, its temporary rows filled, loaded and shown.
    std::unique_ptr<frmLayoutDeposito_Detallado> AbreDeposito();
    // Closes with an answer to the save question; returns whether the window closed.
    bool Cierra(frmLayout_Detallado &v, int respuesta);
    // A save answered "Si", then "Reintentar" and "Cancelar" under a lock: three message boxes,
    // the second and third the lock's warning aviso, offering to try again.
    void AvisosDeReintento(const QString &aviso);
    // The next save under otra's lock answered "Si" then "Reintentar", otra letting go at its
    // first wait (while the message is up); message boxes and waits counted from here.
    void ReintentaYSuelta(soporte::BloqueoAjeno &otra);
    // How many times texto stands in the program folder's error log.
    int EnLogErrores(const QString &texto) const;
    // The popup entry the user chooses in the next popup shown ("" = dismiss with Esc): the
    // real menu, walked with the arrow keys and entered with Return. The offered entries of
    // every popup are recorded in mMenus.
    void EligeEnMenu(const QString &entrada);

    QString mArchivo;
    QStringList mEntradas;                 // entries to choose, in order
    QList<QMap<QString, bool>> mMenus;     // offered state of each entry, per popup

private:
    void AtiendeMenu();
    QTimer *mVigiaMenu = nullptr;
};

// A box of a view's drawing as the pointer finds it.
struct Caja {
    frmLayout_Detallado *vista;
    CajaEnLienzo caja;
};
Caja Elemento(frmLayout_Detallado &v, int indice);
Caja Nota(frmLayout_Detallado &v, int indice);
Caja Contorno(frmLayout_Detallado &v);
Caja Fondo(frmLayout_Detallado &v);
QRect Geometria(const Caja &c);   // in its holder
bool Mostrada(const Caja &c);
QString Ayuda(const Caja &c);

// Pointer events sent to the view's drawing at a point inside the box (for the background,
// a point of the drawing); the point must show that box on top.
void Raton(const Caja &c, QEvent::Type tipo, QPoint p, Qt::MouseButton boton, Qt::MouseButtons botones);
// Presses the left button at desde, moves by delta and releases.
void Arrastra(const Caja &c, QPoint desde, QPoint delta);
// A right click (press and release).
void Derecho(const Caja &c, QPoint p = QPoint(5, 5));
