#pragma once
// The editor's lookups as the program runs them: the list lookups through the lookup
// definitions by view, the family tree straight through the shared lookup driver.
#include "position/consultasposicion.h"

class ConsultasPosicionReales : public ConsultasPosicion {
public:
    QString CamposConsulta(const QString &tabla) override;
    QString ConsultaSearchArbol(const QString &sql, const QString &campoDevuelto) override;

    // Installs the one shared instance (the program's start, or an editor started alone).
    static void Instala();
};
