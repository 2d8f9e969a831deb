#include "ado/adodb.h"
#include "ado/erroresado.h"
#include "ado/mensajesespanol.h"

namespace ADODB {

QString TextoErrorAdo(long numero)
{
    switch (numero) {
    case adErrObjectClosed: return QStringLiteral("Operation is not allowed when the object is closed.");
    case adErrObjectOpen: return QStringLiteral("Operation is not allowed when the object is open.");
    case adErrInvalidConnection:
        return QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    case adErrIllegalOperation: return QStringLiteral("Operation is not allowed in this context.");
    case adErrNoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
    case adErrItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    case adErrFeatureNotAvailable:
        return QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.");
    case adErrRowNotFound:
        return QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read.");
    default: return QStringLiteral("Unspecified error");
    }
}

void LanzaErrorAdo(long numero, const QString &origen)
{
    throw plataforma::ErrorVB(numero, DescripcionEnEspanol(numero, 0, TextoErrorAdo(numero)), origen);
}

const Error &Errors::Item(int index) const
{
    if (index < 0 || index >= Count()) LanzaErrorAdo(adErrItemNotFound, QStringLiteral("ADODB.Errors"));
    return m_items[static_cast<size_t>(index)];
}

} // namespace ADODB
