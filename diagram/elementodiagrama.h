#pragma once
// One box of a diagram window: an element standing for one child position, or the depot's
// outline. The box keeps all of its state here; the canvas only draws it.
#include <QImage>
#include <QString>

// A stored row's values as the window read them (or last stored them): a save writes over the
// row only while it still holds these.
struct FilaGuardada {
    double PosX = 0, PosY = 0, Width = 0, Height = 0, Color = 0;
    QString Imagen;
};

struct ElementoDiagrama {
    double Left = 0, Top = 0, Width = 0, Height = 0;  // pixels of the holder's client area
    long BackColor = 0;         // colour value, red in the low byte
    bool Visible = false;       // hidden = deleted since loading, or the spare
    QString Tag;                // the child's whole IDPOSICION
    QString Descripcion;        // the stored description, shown in the tooltip
    QString Texto;              // text drawn centred (the label)
    QString RutaImagen;         // picture file path; "" = none
    QImage Imagen;              // the picture loaded from RutaImagen (null when none)
    bool MarcoGrueso = false;   // sizing frame: the user resizes the box by its edges
    bool BordeEstatico = false; // sunken edge
    long OrdenZ = 0;            // stacking: higher is nearer the front
    bool Insertado = false;     // inserted in this opening: no stored row of its own yet
    FilaGuardada Guardada;      // its stored row (when not Insertado)
    FilaGuardada Cargada;       // the same row as shown once loaded (defaults, widths applied)
};
