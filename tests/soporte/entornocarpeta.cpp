#include "entornocarpeta.h"

#include "platform/carpetaprograma.h"

void EntornoCarpeta::SetUp()
{
    ASSERT_TRUE(mDir.isValid());
    plataforma::EstableceCarpetaPrograma(mDir.path());
    mGuardaDialogos = std::make_unique<plataforma::GuardaDialogos>(mDialogos);
    mGuardaFin = std::make_unique<plataforma::GuardaFinPrograma>();
}

void EntornoCarpeta::TearDown()
{
    mGuardaFin.reset();
    mGuardaDialogos.reset();
    plataforma::EstableceCarpetaPrograma(QString());
}
