/*
 * Keeps the text in a QString and tracks a separate logical capacity in whole chunks. Each change
 * that lengthens the text first calls Crece, so the capacity covers the new length.
 */
#include "json/cstringbuilder.h"
#include "json/errores.h"

void cStringBuilder::ChunkSize(int iChunkSize)
{
    if (iChunkSize < 1)
        JSON::LanzaError(JSON::errLlamadaNoValida);
    m_chunk = iChunkSize;
}

void cStringBuilder::Crece(qint64 necesario)
{
    if (necesario <= m_capacidad)
        return;
    // Rounds the shortfall up to whole chunks: with capacity 8192, chunk 8192 and 8193 needed, one
    // chunk is added, giving 16384.
    const qint64 chunks = (necesario - m_capacidad + m_chunk - 1) / m_chunk;
    m_capacidad += chunks * m_chunk;
}

void cStringBuilder::TheString(const QString &sThis)
{
    // Empty text resets the capacity to 0 through Clear instead of keeping it.
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    Crece(sThis.size());
    m_texto = sThis;
}

void cStringBuilder::Clear()
{
    m_texto = QString();
    m_capacidad = 0;
}

void cStringBuilder::AppendNL(const QString &sThis)
{
    Append(sThis);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Append(const QString &sThis)
{
    if (sThis.isEmpty())
        return;
    Crece(qint64(m_texto.size()) + sThis.size());
    m_texto.append(sThis);
}

void cStringBuilder::Append(QStringView sThis)
{
    if (sThis.isEmpty())
        return;
    Crece(qint64(m_texto.size()) + sThis.size());
    m_texto.append(sThis);
}

void cStringBuilder::Insert(int iIndex, const QString &sThis)
{
    if (iIndex < 0 || iIndex > m_texto.size())
        JSON::LanzaError(JSON::errSubindice);
    if (sThis.isEmpty())
        return;
    Crece(qint64(m_texto.size()) + sThis.size());
    m_texto.insert(iIndex, sThis);
}

void cStringBuilder::Remove(int iIndex, int lLen)
{
    // The sum is done in 64 bits so that a large iIndex plus lLen cannot wrap past the check.
    if (iIndex < 0 || lLen < 0 || qint64(iIndex) + lLen > m_texto.size())
        JSON::LanzaError(JSON::errSubindice);
    m_texto.remove(iIndex, lLen);
}

int cStringBuilder::Find(const QString &sToFind, int lStartIndex, int compare) const
{
    if (compare != 0 && compare != 1)
        JSON::LanzaError(JSON::errLlamadaNoValida);
    // Positions are 1-based to callers but 0-based in QString. A start of 0 or 1 searches from the
    // beginning, and indexOf's -1 for not found becomes 0.
    const int desde = lStartIndex < 1 ? 1 : lStartIndex;
    if (desde > m_texto.size())
        return 0;
    const auto sensible = compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return int(m_texto.indexOf(sToFind, desde - 1, sensible)) + 1;
}

void cStringBuilder::HeapMinimize()
{
    const qint64 libre = m_capacidad - m_texto.size();
    if (libre <= m_chunk)
        return;
    // Drops the free room above one chunk, rounded up to whole chunks. With capacity 24576, length
    // 100 and chunk 8192, libre is 24476, 16384 is removed and 8192 is left.
    m_capacidad -= (libre - m_chunk + m_chunk - 1) / m_chunk * m_chunk;
    m_texto.squeeze();
}
