#pragma once
// The aisle view: the positions of one aisle. The hall view passes the aisle's code, short
// code, colour (decimal text) and picture path in the context (lgCalle, lgCalleDescripcion,
// lgCalleColor, lgCalleImagen); lgNave and lgNaveDescripcion come from the hall view.
#include "diagram/frmlayout_detallado.h"

class frmLayoutCalle_Detallado : public frmLayout_Detallado {
    Q_OBJECT
public:
    explicit frmLayoutCalle_Detallado(const ContextoDiagrama &contexto, const NivelesDiagrama &niveles = NivelesActuales(),
                                      QWidget *padre = nullptr);
};
