#include "lookup/arbolconsulta.h"

#include "platform/errorvb.h"
#include "platform/vb.h"

#include <algorithm>

void ArbolConsulta::Limpia()
{
    mNodos.clear();
    mPorClave.clear();
    NodoArbol raiz;
    raiz.Clave = QStringLiteral("A");
    raiz.Texto = QStringLiteral("Consulta...");
    mNodos.push_back(raiz);
    mPorClave.insert(QStringLiteral("a"), 0);
}

int ArbolConsulta::Busca(const QString &clave) const
{
    return mPorClave.value(clave.toLower(), -1);
}

int ArbolConsulta::Agrega(const QString &clave, const QString &texto, const QString &clavePadre)
{
    const QString llave = clave.toLower();
    if (mPorClave.contains(llave))
        throw plataforma::ErrorVB(35602, QStringLiteral("Key is not unique in collection"));
    int padre = Busca(clavePadre);
    if (padre < 0)
        padre = 0;
    NodoArbol n;
    n.Clave = clave;
    n.Texto = texto;
    n.Padre = padre;
    const int indice = int(mNodos.size());
    mNodos.push_back(std::move(n));
    mNodos[size_t(padre)].Hijos.push_back(indice);
    mPorClave.insert(llave, indice);
    return indice;
}

int ArbolConsulta::PadreAutomatico(const QString &clave) const
{
    const QString llave = clave.toLower();
    for (qsizetype largo = llave.size() - 1; largo >= 1; --largo) {
        const auto it = mPorClave.constFind(llave.left(largo));
        if (it != mPorClave.constEnd())
            return it.value();
    }
    return 0;
}

int ArbolConsulta::AgregaAutomatico(const QString &codigo, const QString &descripcion)
{
    const QString clave = QStringLiteral("A") + codigo;
    const int padre = PadreAutomatico(clave);
    return Agrega(clave, codigo + QStringLiteral(" - ") + descripcion, mNodos[size_t(padre)].Clave);
}

int ArbolConsulta::BuscaTexto(const QString &texto) const
{
    for (size_t i = 0; i < mNodos.size(); ++i) {
        const QString &t = mNodos[i].Texto;
        const qsizetype guion = t.indexOf(QLatin1Char('-'));
        const QString codigo = guion < 0 ? QString() : vb::Trim(t.left(guion));
        const QString descripcion = guion < 0 ? vb::Trim(t) : vb::Trim(t.mid(guion + 1));
        if (codigo.startsWith(texto, Qt::CaseInsensitive) || descripcion.startsWith(texto, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

std::vector<int> ArbolConsulta::Marca(int i, bool marcado)
{
    std::vector<int> visitados{i};
    mNodos[size_t(i)].Marcado = marcado;
    // Depth-first, parents before children, six generations down.
    struct Paso {
        int nodo;
        int generacion;
    };
    std::vector<Paso> pila;
    const auto &hijos = mNodos[size_t(i)].Hijos;
    for (auto it = hijos.rbegin(); it != hijos.rend(); ++it)
        pila.push_back({*it, 1});
    while (!pila.empty()) {
        const Paso p = pila.back();
        pila.pop_back();
        mNodos[size_t(p.nodo)].Marcado = marcado;
        visitados.push_back(p.nodo);
        if (p.generacion >= 6)
            continue;
        const auto &h = mNodos[size_t(p.nodo)].Hijos;
        for (auto it = h.rbegin(); it != h.rend(); ++it)
            pila.push_back({*it, p.generacion + 1});
    }
    return visitados;
}

std::vector<int> ArbolConsulta::PadresFamilias(const std::vector<QString> &codigos)
{
    std::vector<int> padres(codigos.size(), -1);
    std::vector<int> ultimoPorLargo;   // trimmed length -> last row of that length so far
    for (size_t i = 0; i < codigos.size(); ++i) {
        const QString &c = codigos[i];
        qsizetype desde = 0, hasta = c.size();
        while (desde < hasta && c[desde] == QLatin1Char(' '))
            ++desde;
        while (hasta > desde && c[hasta - 1] == QLatin1Char(' '))
            --hasta;
        const size_t largo = size_t(hasta - desde);
        // Rows come in ascending order: the latest shorter one is the greatest.
        int padre = -1;
        for (size_t l = 0; l < largo && l < ultimoPorLargo.size(); ++l)
            padre = std::max(padre, ultimoPorLargo[l]);
        padres[i] = padre;
        if (ultimoPorLargo.size() <= largo)
            ultimoPorLargo.resize(largo + 1, -1);
        ultimoPorLargo[largo] = int(i);
    }
    return padres;
}
