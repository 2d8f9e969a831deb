#include "entornoposicion.h"

#include "app/modglobal.h"
#include "app/qtr_rtlocator.h"
#include "database/sesion.h"
#include "position/frmverdatosposicion.h"

void EntornoPosicion::SetUp()
{
    EntornoDiagrama::SetUp();
    gIdSesion = 1;
    gClaveActual = QStringLiteral("demo");
    ModGlobal::gColorFondo = 0xFFFF00;
    ModGlobal::gColorLetra = 0x0000FF;
    mGuardaConsultas = std::make_unique<GuardaConsultas>(mConsultas);
    QTR_RTLocator::InicializaNiveles();
}

void EntornoPosicion::TearDown()
{
    mGuardaConsultas.reset();
    gIdSesion = 0;
    gClaveActual.clear();
    EntornoDiagrama::TearDown();
}

void EntornoPosicion::AnchosNiveles(int n1, int n2, int n3, int n4)
{
    const int n[] = {n1, n2, n3, n4};
    for (int i = 0; i < 4; ++i)
        Ejecuta(QStringLiteral("UPDATE TA_CONFIGURACION SET Valor='%1' WHERE Clave='LAYOUT_NIVEL%2'").arg(n[i]).arg(i + 1));
    QTR_RTLocator::InicializaNiveles();
}

std::unique_ptr<EditorPosicion> EntornoPosicion::AbreModelo(const QString &deposito, const QString &posicion)
{
    auto m = std::make_unique<EditorPosicion>();
    m->eIdDeposito = deposito;
    m->eIdPosicion = posicion;
    m->Inicializa();
    m->CargaRegistro();
    return m;
}

std::unique_ptr<frmVerDatosPosicion> EntornoPosicion::AbreVentana(const QString &deposito, const QString &posicion)
{
    auto v = std::make_unique<frmVerDatosPosicion>();
    v->eIdDeposito = deposito;
    v->eIdPosicion = posicion;
    v->eDepositoDescripcion = QStringLiteral("Deposito Central");
    EXPECT_TRUE(v->Form_Load());
    v->show();
    v->activateWindow();
    return v;
}

QStringList EntornoPosicion::Mensajes() const
{
    QStringList m;
    for (const plataforma::LlamadaDialogo &l : mDialogos.LlamadasDe(plataforma::TipoDialogo::MsgBox))
        m << l.titulo + QLatin1Char('|') + l.mensaje;
    return m;
}
