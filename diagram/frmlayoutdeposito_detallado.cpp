#include "diagram/frmlayoutdeposito_detallado.h"

namespace {
ContextoDiagrama ContextoDeposito(const QString &deposito, const QString &descripcion)
{
    ContextoDiagrama c;
    c.lgDeposito = deposito;
    c.lgDepositoDescripcion = descripcion;
    c.Descripcion = descripcion;
    return c;
}
} // namespace

frmLayoutDeposito_Detallado::frmLayoutDeposito_Detallado(const QString &lgDeposito, const QString &lgDepositoDescripcion,
                                                         const NivelesDiagrama &niveles, QWidget *padre)
    : frmLayout_Detallado(ParametrosDiagrama::Deposito(niveles), ContextoDeposito(lgDeposito, lgDepositoDescripcion), padre)
{
}
