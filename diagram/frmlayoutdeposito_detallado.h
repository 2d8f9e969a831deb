#pragma once
// The depot view: the halls of one depot inside the depot's outline box, and its notes.
#include "diagram/frmlayout_detallado.h"

class frmLayoutDeposito_Detallado : public frmLayout_Detallado {
    Q_OBJECT
public:
    // The depot's code and description, as the start-up window holds them.
    frmLayoutDeposito_Detallado(const QString &lgDeposito, const QString &lgDepositoDescripcion,
                                const NivelesDiagrama &niveles = NivelesActuales(), QWidget *padre = nullptr);
};
