#include "diagram/vistasdiagrama.h"

#include "app/frmquivera.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutcalle_detallado.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "diagram/frmlayoutposicion_detallado.h"

namespace VistasDiagrama {

namespace {
// A view built on the context given, loaded and shown modally.
template <class Vista>
void AbreVistaModal(const ContextoDiagrama &contexto)
{
    Vista vista(contexto);
    vista.Form_Load();
    vista.MuestraModal();
}
} // namespace

void AbreDeposito(const QString &deposito, const QString &descripcion)
{
    frmLayoutDeposito_Detallado vista(deposito, descripcion);
    vista.Form_Load();
    vista.MuestraModal();
}

void InstalaVistasDiagrama()
{
    FrmQuivera::EstableceAbridorDeposito(&AbreDeposito);
    AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutNave_Detallado"), &AbreVistaModal<frmLayoutNave_Detallado>);
    AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutCalle_Detallado"), &AbreVistaModal<frmLayoutCalle_Detallado>);
    AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutPosicion_Detallado"),
                                      &AbreVistaModal<frmLayoutPosicion_Detallado>);
}

} // namespace VistasDiagrama
