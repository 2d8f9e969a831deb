#pragma once
// The controls both lookup dialogs have: the bottom buttons, the search box and the popup
// menu that is never opened.
#include <QString>

class QComboBox;
class QFrame;
class QMenu;
class QPushButton;
class QWidget;

namespace ControlesConsulta {

struct Botones {
    QPushButton *cmdAceptar;    // "&Aceptar", the default button
    QPushButton *cmdCancelar;   // "&Cancelar"
    QPushButton *CmdNueva;      // "&Nueva Busqueda"
};
Botones CreaBotones(QFrame *marco);

// An editable box named CmbSearch_<indice> with the F5 tip; typing adds no items.
QComboBox *CreaCajaBusqueda(QWidget *padre, int indice);

// MNU_Emergente with MNU_Llena, MNU_Separador and MNU_Cancelar.
QMenu *CreaMenuEmergente(QWidget *ventana);

} // namespace ControlesConsulta
