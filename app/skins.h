#pragma once
// The common look of the product family's windows: the skin chosen per system user and
// database in qz410mv.ini (a Qt style sheet), and the window icon and common style.
#include <QString>

class QIcon;
class QWidget;

namespace ModGlobal {

// The skin number read last by AplicaSkin.
extern int gTema;

// Section "USER_DATABASEStyles", key "Styles" of qz410mv.ini (default "4"): the skin number
// (leading number of the value) selects the style sheet given to the window.
void AplicaSkin(QWidget *ventana);
// The window's icon and common style; toolbars named UtilNet1, TBarRep1 or Util0011 that
// have a "StyleBar" property get gBarrasPlanas.
void PreparaFormulario(QWidget *ventana);

// The skin file of a skin number (relative to the program folder, Windows separators) and
// its ini argument, as the skin table names them.
QString ArchivoSkin(int tema);
QString IniSkin(int tema);
// The style sheet of a skin number: a ".qss" file with the skin's name in the program's
// Styles folder when there is one, else the built-in sheet of that skin.
QString HojaEstiloSkin(int tema);
// The program's icon: "vortane.ico" from the current or the program folder, else a drawn one.
QIcon IconoPrograma();

} // namespace ModGlobal
