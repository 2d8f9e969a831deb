#include "diagram/frmlayoutcalle_detallado.h"

frmLayoutCalle_Detallado::frmLayoutCalle_Detallado(const ContextoDiagrama &contexto, const NivelesDiagrama &niveles,
                                                   QWidget *padre)
    : frmLayout_Detallado(ParametrosDiagrama::Calle(niveles), contexto, padre)
{
}
