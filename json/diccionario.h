#pragma once
// An insertion-ordered dictionary with exact (case-sensitive) keys. Reading an absent key
// through Item adds it with the Empty value; adding a key that is present raises 457.
#include "json/variante.h"
#include <QHash>
#include <QStringList>
#include <QVector>

namespace JSON {

class Diccionario {
public:
    // Small dictionaries are searched in order; the index by key is built once they grow past this.
    static constexpr int HastaSinIndice = 32;

    // Appends n members of distinct keys, not in the dictionary yet, moving them; room is made
    // once for all of them.
    void TomaMiembros(QString *claves, Variante *items, int n);

    void Add(const QString &clave, const Variante &item) { Add(clave, Variante(item)); }
    void Add(const QString &clave, Variante &&item);
    bool Exists(const QString &clave) const { return Indice(clave) >= 0; }
    int Count() const { return m_claves.size(); }

    // Adds the key with Empty when absent. The reference lasts until the next addition.
    Variante &Item(const QString &clave);
    // Without adding: nullptr when absent.
    const Variante *Busca(const QString &clave) const;

    // Entries by 0-based index, in order of insertion; out of range raises 9.
    const QString &ClaveEn(int indice) const;
    const Variante &ItemEn(int indice) const;

    const QStringList &Keys() const { return m_claves; }
    const QVector<Variante> &Items() const { return m_items; }

private:
    void IndexaDesde(int primero);

    // 0-based index of the key, or -1.
    int Indice(const QString &clave) const;

    QStringList m_claves;
    QVector<Variante> m_items;
    QHash<QString, int> m_indices; // empty while Count() <= HastaSinIndice
};

} // namespace JSON
