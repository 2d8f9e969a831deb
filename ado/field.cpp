#include "ado/adodb.h"
#include "ado/erroresado.h"
#include "ado/recordsetdata.h"

namespace ADODB {

QVariant Field::Value() const
{
    const RecordsetData *d = m_owner;
    if (!d || !d->abierto) LanzaErrorAdo(adErrObjectClosed, QStringLiteral("ADODB.Field"));
    if (d->editMode != 0) return d->buffer[static_cast<size_t>(m_index)];
    if (d->filas == 0 || d->posicion < 0 || d->posicion >= d->filas) LanzaErrorAdo(adErrNoCurrentRecord, QStringLiteral("ADODB.Field"));
    return d->Celda(d->posicion, m_index);
}

bool Field::ValorNumerico(double &v) const
{
    const RecordsetData *d = m_owner;
    if (!d || !d->abierto || d->editMode != 0 || !d->crudas || d->posicion < 0 || d->posicion >= d->filas) return false;
    return d->crudas->Numero(static_cast<size_t>(d->posicion) * d->campos.size() + static_cast<size_t>(m_index), m_index, v);
}

void Field::setValue(const QVariant &v)
{
    RecordsetData *d = m_owner;
    if (!d || !d->abierto) LanzaErrorAdo(adErrObjectClosed, QStringLiteral("ADODB.Field"));
    if (d->lockType == adLockReadOnly || d->lockType == adLockUnspecified)
        LanzaErrorAdo(adErrFeatureNotAvailable, QStringLiteral("ADODB.Field"));
    if (d->editMode == 0) {
        // Writing a field starts editing the current row.
        if (d->filas == 0 || d->posicion < 0 || d->posicion >= d->filas) LanzaErrorAdo(adErrNoCurrentRecord, QStringLiteral("ADODB.Field"));
        d->Materializa();
        const size_t n = d->campos.size();
        const size_t inicio = static_cast<size_t>(d->posicion) * n;
        d->buffer.resize(n);
        for (size_t c = 0; c < n; ++c) d->buffer[c] = d->celdas[inicio + c];
        d->cambiados.assign(n, 0);
        d->editMode = 1;
    }
    d->buffer[static_cast<size_t>(m_index)] = v;
    d->cambiados[static_cast<size_t>(m_index)] = 1;
}

} // namespace ADODB
