#pragma once
// An indexed array of boxes as the diagram windows use it: element 0 always exists, and a
// filled array ends with one hidden spare (ElementoReserva) at its upper bound.
#include <QtGlobal>
#include <vector>

template <class T>
class ArregloCajas {
public:
    explicit ArregloCajas(const T &disenio = T()) : mCajas{disenio} {}

    int LBound() const { return 0; }
    int UBound() const { return int(mCajas.size()) - 1; }
    int Cuenta() const { return int(mCajas.size()); }
    T &operator[](int i) { Q_ASSERT(i >= 0 && i < Cuenta()); return mCajas[size_t(i)]; }
    const T &operator[](int i) const { Q_ASSERT(i >= 0 && i < Cuenta()); return mCajas[size_t(i)]; }

    // The spare at the upper bound, filled by the next load or insertion.
    T &Reserva() { return mCajas.back(); }

    // Loads a new element at UBound + 1. As a loaded control it starts hidden and takes over
    // the size, place and colour of element 0, but none of its text, picture or frame.
    void CargaSiguiente()
    {
        T &nueva = mCajas.emplace_back();   // may move the boxes: element 0 is read after
        const T &base = mCajas.front();
        nueva.Left = base.Left;
        nueva.Top = base.Top;
        nueva.Width = base.Width;
        nueva.Height = base.Height;
        nueva.BackColor = base.BackColor;
        nueva.Visible = false;
    }

    // Room for this many boxes, so that loading them moves none.
    void Prepara(int cuantas)
    {
        if (cuantas > 0)
            mCajas.reserve(size_t(cuantas));
    }

    // Unloads the element at the upper bound (never element 0).
    void DescargaUltimo()
    {
        if (mCajas.size() > 1)
            mCajas.pop_back();
    }

    typename std::vector<T>::iterator begin() { return mCajas.begin(); }
    typename std::vector<T>::iterator end() { return mCajas.end(); }
    typename std::vector<T>::const_iterator begin() const { return mCajas.begin(); }
    typename std::vector<T>::const_iterator end() const { return mCajas.end(); }

private:
    std::vector<T> mCajas;
};
