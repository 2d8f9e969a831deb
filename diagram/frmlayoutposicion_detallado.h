#pragma once
// The position view: the levels of one position, the bottom of the drill-down (no Explorar,
// no double-click). The aisle view passes lgPosicion, lgPosicionDescripcion,
// lgPosicionColor and lgPosicionImagen; the hall and aisle views underneath give lgNave and
// lgCalle with their descriptions.
#include "diagram/frmlayout_detallado.h"

class frmLayoutPosicion_Detallado : public frmLayout_Detallado {
    Q_OBJECT
public:
    explicit frmLayoutPosicion_Detallado(const ContextoDiagrama &contexto,
                                         const NivelesDiagrama &niveles = NivelesActuales(), QWidget *padre = nullptr);
};
