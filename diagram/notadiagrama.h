#pragma once
// A free-text note box of a diagram window. Its text lives in the tooltip and is also drawn
// centred in the box. A note has no code and no picture and is never resized by the user.
#include "diagram/elementodiagrama.h"

#include <QString>

struct NotaDiagrama {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    long BackColor = 0;
    bool Visible = false;
    QString ToolTipText;        // the note's text
    QString Texto;              // text drawn centred
    bool MarcoGrueso = false;   // never set for notes
    bool BordeEstatico = false;
    long OrdenZ = 0;
    bool Guardada = false;      // read from a stored row (or stored by the last save)
    FilaGuardada Fila;          // that row's values
    FilaGuardada Cargada;       // ... as shown once loaded (defaults, widening to the text)
    QString NotaGuardada;       // ... and its text
    bool NotaNula = false;      // the stored text was NULL
};
