#pragma once
// Small helpers shared by the gateway's source files; not part of its interface.
#include "ado/adodb.h"
#include "platform/errorvb.h"
#include "platform/vb.h"

#include <QVariant>
#include <exception>

namespace dbinterno {

// Any exception as a run-time error: provider failures keep their number.
inline plataforma::ErrorVB ComoErrorVB(const std::exception &e)
{
    if (const auto *vbe = dynamic_cast<const plataforma::ErrorVB *>(&e))
        return *vbe;
    return plataforma::ErrorVB(ADODB::adErrProvider, QString::fromLocal8Bit(e.what()));
}

// An ADO type code held as a number or its text; -1 when it is neither.
inline int CodigoTipo(const QVariant &tipo)
{
    bool ok = false;
    const int codigo = vb::Trim(tipo.toString()).toInt(&ok);
    return ok ? codigo : -1;
}

} // namespace dbinterno
