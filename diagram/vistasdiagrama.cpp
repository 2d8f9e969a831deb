#include "diagram/vistasdiagrama.h"

#include "app/frmquivera.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"

namespace VistasDiagrama {

void AbreDeposito(const QString &deposito, const QString &descripcion)
{
    frmLayoutDeposito_Detallado vista(deposito, descripcion);
    vista.Form_Load();
    vista.MuestraModal();
}

void InstalaVistasDiagrama()
{
    FrmQuivera::EstableceAbridorDeposito(&AbreDeposito);
    AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutNave_Detallado"), [](const ContextoDiagrama &contexto) {
        frmLayoutNave_Detallado vista(contexto);
        vista.Form_Load();
        vista.MuestraModal();
    });
}

} // namespace VistasDiagrama
