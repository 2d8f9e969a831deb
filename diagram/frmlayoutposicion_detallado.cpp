#include "diagram/frmlayoutposicion_detallado.h"

frmLayoutPosicion_Detallado::frmLayoutPosicion_Detallado(const ContextoDiagrama &contexto, const NivelesDiagrama &niveles,
                                                         QWidget *padre)
    : frmLayout_Detallado(ParametrosDiagrama::Posicion(niveles), contexto, padre)
{
}
