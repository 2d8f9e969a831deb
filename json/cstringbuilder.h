#pragma once
// A growable text buffer. Sizes are reported in characters; capacity grows by whole chunks
// (8192 characters by default), so Capacity() always reads as a multiple of the chunk in use.
// The memory underneath is a QString that grows geometrically, so appending stays cheap.
#include <QString>
#include <QStringView>

class cStringBuilder {
public:
    cStringBuilder() = default;

    int Length() const { return int(m_texto.size()); }
    int Capacity() const { return int(m_capacidad); }
    int ChunkSize() const { return int(m_chunk); }
    // Below 1 raises 5 (invalid argument) and keeps the chunk.
    void ChunkSize(int iChunkSize);

    QString toString() const { return m_texto; }
    // Replaces the whole content; the capacity only grows (empty text: capacity 0).
    void TheString(const QString &sThis);

    void Clear();
    void AppendNL(const QString &sThis);
    void Append(const QString &sThis);
    void Append(QStringView sThis);
    void Append(QChar c)
    {
        if (m_texto.size() >= m_capacidad)
            Crece(qint64(m_texto.size()) + 1);
        m_texto.append(c);
    }
    void AppendByVal(QString sThis) { Append(sThis); }
    // Inserts before character iIndex (0-based); iIndex outside 0..Length raises 9.
    void Insert(int iIndex, const QString &sThis);
    void InsertByVal(int iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Removes lLen characters from iIndex on; a range outside the text raises 9.
    void Remove(int iIndex, int lLen);
    // 1-based position of sToFind from lStartIndex on (1 when below 1), or 0.
    // compare: 0 exact, 1 ignoring case; any other value raises 5.
    int Find(const QString &sToFind, int lStartIndex = 1, int compare = 0) const;
    // Gives back whole chunks of free room, so that at most one chunk stays free.
    void HeapMinimize();

private:
    void Crece(qint64 necesario);

    QString m_texto;         // the text held (Length characters)
    qint64 m_capacidad = 0;  // characters, a whole number of chunks
    qint64 m_chunk = 8192;   // characters
};
