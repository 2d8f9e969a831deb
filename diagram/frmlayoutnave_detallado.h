#pragma once
// The hall view: the aisles of one hall. The opener passes the hall's code, caption text,
// colour (decimal text) and picture path in the context (lgNave, lgNaveDescripcion,
// lgNaveColor, lgNaveImagen).
#include "diagram/frmlayout_detallado.h"

class frmLayoutNave_Detallado : public frmLayout_Detallado {
    Q_OBJECT
public:
    explicit frmLayoutNave_Detallado(const ContextoDiagrama &contexto, const NivelesDiagrama &niveles = NivelesActuales(),
                                     QWidget *padre = nullptr);
};
