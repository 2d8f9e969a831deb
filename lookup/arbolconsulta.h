#pragma once
// The nodes of the tree lookup dialog, without widgets: the root "A" ("Consulta..."), one
// node per row keyed "A" + code, the parent of each node, the search by code or description
// and the spreading of a tick. Lib_FrmCons3Tree shows it.
#include <QHash>
#include <QString>
#include <vector>

struct NodoArbol {
    QString Clave;
    QString Texto;
    int Padre = -1;
    std::vector<int> Hijos;
    bool Marcado = false;
};

class ArbolConsulta {
public:
    ArbolConsulta() { Limpia(); }

    // Only the root remains.
    void Limpia();
    // A node under the node keyed clavePadre (the root when there is no such node). Throws
    // ErrorVB 35602 when the key is already in the tree (keys compare ignoring case).
    int Agrega(const QString &clave, const QString &texto, const QString &clavePadre);
    // A row of any statement: code and description under the node whose key is the longest
    // that the new key begins with (letter case ignored; the root always qualifies).
    int AgregaAutomatico(const QString &codigo, const QString &descripcion);
    // The parent AgregaAutomatico would choose; found through the keys' prefixes, not by
    // comparing every node.
    int PadreAutomatico(const QString &clave) const;

    // The parent of each family of a list read in ascending code order: the greatest earlier
    // code whose length without surrounding blanks is smaller (-1: none, the root). One pass,
    // the last code of each length at hand.
    static std::vector<int> PadresFamilias(const std::vector<QString> &codigos);

    int Cantidad() const { return int(mNodos.size()); }
    const NodoArbol &Nodo(int i) const { return mNodos[size_t(i)]; }
    // The node's code: its key without the first character.
    QString Codigo(int i) const { return mNodos[size_t(i)].Clave.mid(1); }
    int Busca(const QString &clave) const;

    // First node, in node order, whose code part (text before the first "-") or description
    // part (after it), both trimmed, begins with the text as typed; -1 when none.
    int BuscaTexto(const QString &texto) const;

    // Ticks or unticks a node; its descendants down to the sixth generation take the same
    // state. Returns the nodes visited, the node itself first.
    std::vector<int> Marca(int i, bool marcado);

private:
    std::vector<NodoArbol> mNodos;
    QHash<QString, int> mPorClave;   // key in lower case -> node
};
