#include "instalacionprograma.h"

#include "app/frmacceso.h"
#include "diagram/vistasdiagrama.h"
#include "platform/dialogos.h"
#include "position/consultasposicionreales.h"
#include "position/frmverdatosposicion.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>

InstalacionPrograma::InstalacionPrograma(QApplication &aplicacion)
{
    if (mTraduccionQt.load(QLocale(QStringLiteral("es")), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        aplicacion.installTranslator(&mTraduccionQt);
    plataforma::EstableceDialogos(&mDialogos);
    schema::RegistraProcedimientos();
    VistasDiagrama::InstalaVistasDiagrama();
    frmVerDatosPosicion::Instala();
    ConsultasPosicionReales::Instala();
    frmAcceso::Instala();
}

InstalacionPrograma::~InstalacionPrograma()
{
    plataforma::EstableceDialogos(nullptr);
}
