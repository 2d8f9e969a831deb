#pragma once
// An insertion-ordered dictionary with exact (case-sensitive) keys. Reading an absent key
// through Item adds it with the Empty value; adding a key that is present raises 457.
#include "json/variante.h"
#include <QHash>
#include <QStringList>
#include <memory>

namespace JSON {

class Diccionario {
    struct Miembro {
        QString clave;
        Variante item;
    };

public:
    // Small dictionaries are searched in order; the index by key is built once they grow past this.
    static constexpr int HastaSinIndice = 32;

    Diccionario() : m_capacidad(0), m_propios(0) {}
    ~Diccionario();
    Diccionario(const Diccionario &) = delete;
    Diccionario &operator=(const Diccionario &) = delete;

    // A dictionary of n members of distinct keys, moved into room allocated with the dictionary
    // itself: one allocation for the object, its reference count and its members.
    static std::shared_ptr<Diccionario> CreaConMiembros(QString *claves, Variante *items, int n);

    void Add(const QString &clave, const Variante &item) { Add(clave, Variante(item)); }
    void Add(const QString &clave, Variante &&item);
    bool Exists(const QString &clave) const { return Indice(clave) >= 0; }
    int Count() const { return m_cuantos; }

    // Adds the key with Empty when absent. The reference lasts until the next addition.
    Variante &Item(const QString &clave);
    // Without adding: nullptr when absent.
    const Variante *Busca(const QString &clave) const;

    // Entries by 0-based index, in order of insertion; out of range raises 9.
    const QString &ClaveEn(int indice) const;
    const Variante &ItemEn(int indice) const;

    QStringList Keys() const;

    // The items in order of insertion, for range-for.
    class Items_ {
    public:
        class const_iterator {
        public:
            explicit const_iterator(const Miembro *m) : m_m(m) {}
            const Variante &operator*() const { return m_m->item; }
            const Variante *operator->() const { return &m_m->item; }
            const_iterator &operator++()
            {
                ++m_m;
                return *this;
            }
            bool operator==(const const_iterator &o) const { return m_m == o.m_m; }
            bool operator!=(const const_iterator &o) const { return m_m != o.m_m; }

        private:
            const Miembro *m_m;
        };
        Items_(const Miembro *desde, const Miembro *hasta) : m_desde(desde), m_hasta(hasta) {}
        const_iterator begin() const { return const_iterator(m_desde); }
        const_iterator end() const { return const_iterator(m_hasta); }

    private:
        const Miembro *m_desde, *m_hasta;
    };
    Items_ Items() const { return Items_(m_miembros, m_miembros + m_cuantos); }

private:
    // 0-based index of the key, or -1.
    int Indice(const QString &clave) const;
    void Reserva(int cuantos);
    void IndexaDesde(int primero);

    Miembro *m_miembros = nullptr;
    int m_cuantos = 0;
    unsigned m_capacidad : 31;
    unsigned m_propios : 1;        // m_miembros is a block of its own (else the room after the object)
    QHash<QString, int> m_indices; // empty while Count() <= HastaSinIndice
};

} // namespace JSON
