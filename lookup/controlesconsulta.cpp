/*
 * Builds the controls both lookup dialogs share. Each widget is created with the given parent,
 * which owns it, and gets a fixed object name.
 */
#include "lookup/controlesconsulta.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>

namespace ControlesConsulta {

Botones CreaBotones(QFrame *marco)
{
    auto boton = [marco](const QString &texto, const QString &nombre) {
        auto *b = new QPushButton(texto, marco);
        b->setObjectName(nombre);
        // Enter on a focused button presses it; elsewhere it presses the default button.
        b->setAutoDefault(true);
        return b;
    };
    Botones b{boton(QStringLiteral("&Aceptar"), QStringLiteral("cmdAceptar")),
              boton(QStringLiteral("&Cancelar"), QStringLiteral("cmdCancelar")),
              boton(QStringLiteral("&Nueva Busqueda"), QStringLiteral("CmdNueva"))};
    // Only Aceptar is the default, so Enter pressed away from any button accepts the lookup.
    b.cmdAceptar->setDefault(true);
    return b;
}

QComboBox *CreaCajaBusqueda(QWidget *padre, int indice)
{
    auto *caja = new QComboBox(padre);
    // The index keeps the names distinct when a dialog has several boxes, e.g. CmbSearch_0 and
    // CmbSearch_1.
    caja->setObjectName(QStringLiteral("CmbSearch_%1").arg(indice));
    caja->setEditable(true);
    // NoInsert keeps what the user types out of the list, so the box holds only the items the
    // dialog puts there.
    caja->setInsertPolicy(QComboBox::NoInsert);
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    return caja;
}

QMenu *CreaMenuEmergente(QWidget *ventana)
{
    auto *menu = new QMenu(QStringLiteral("MNU_Emergente"), ventana);
    menu->setObjectName(QStringLiteral("MNU_Emergente"));
    menu->addAction(QStringLiteral("Llenar Con Posibles Valores"))->setObjectName(QStringLiteral("MNU_Llena"));
    menu->addSeparator()->setObjectName(QStringLiteral("MNU_Separador"));
    menu->addAction(QStringLiteral("Cancelar"))->setObjectName(QStringLiteral("MNU_Cancelar"));
    return menu;
}

} // namespace ControlesConsulta
