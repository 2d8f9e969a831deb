#include "diagram/frmlayoutnave_detallado.h"

frmLayoutNave_Detallado::frmLayoutNave_Detallado(const ContextoDiagrama &contexto, const NivelesDiagrama &niveles,
                                                 QWidget *padre)
    : frmLayout_Detallado(ParametrosDiagrama::Nave(niveles), contexto, padre)
{
}
