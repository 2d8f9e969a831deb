#include "bloqueoajeno.h"

#include "ado/adodb.h"

namespace soporte {

BloqueoAjeno::BloqueoAjeno(const QString &archivo) : mBase(archivo)
{
    ADODB::EstableceAvisoEspera([this](qint64 ms) {
        if (ms >= 0)
            return;
        ++esperas;
        if (suelta)
            mBase.Ejecuta(QStringLiteral("ROLLBACK"));
    });
}

BloqueoAjeno::~BloqueoAjeno() { ADODB::EstableceAvisoEspera(nullptr); }

} // namespace soporte
