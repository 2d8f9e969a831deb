#pragma once
// The boxes of one array found by region without visiting all of them: a grid of square cells
// over the boxes' extent, each cell listing the boxes that meet it. A box that spans many cells
// is kept in a short list of its own, read by every query; a place outside the grid counts in
// its nearest cell, so a box moved anywhere is still found.
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <vector>

class IndiceCajas {
public:
    // Builds the grid for these rectangles (one per box, an empty one for a box never met).
    void Construye(std::vector<QRect> rects)
    {
        mRects = std::move(rects);
        mMarca.assign(mRects.size(), 0);
        mVuelta = 0;
        mGrandes.clear();
        QRect extension;
        double anchos = 0, altos = 0;
        long cuantas = 0;
        for (const QRect &r : mRects) {
            if (r.isEmpty())
                continue;
            extension |= r;
            anchos += r.width();
            altos += r.height();
            ++cuantas;
        }
        mOrigen = extension.topLeft();
        mCelda = 64;
        if (cuantas > 0)   // about a box's size, and no more cells than a few per box
            mCelda = std::max(16, int(std::max(anchos, altos) / double(cuantas)));
        const double area = double(extension.width()) * extension.height();
        const double maximo = 4.0 * double(cuantas) + 64;
        if (area / (double(mCelda) * mCelda) > maximo)
            mCelda = int(std::ceil(std::sqrt(area / maximo)));
        mColumnas = std::max(1, (extension.width() + mCelda - 1) / mCelda);
        mFilas = std::max(1, (extension.height() + mCelda - 1) / mCelda);
        mCeldas.assign(size_t(mColumnas) * size_t(mFilas), {});
        for (int i = 0; i < int(mRects.size()); ++i)
            Agrega(i);
    }

    int Cuenta() const { return int(mRects.size()); }
    const QRect &Rect(int i) const { return mRects[size_t(i)]; }

    // A box's new place.
    void Cambia(int i, const QRect &r)
    {
        if (mRects[size_t(i)] == r)
            return;
        Quita(i);
        mRects[size_t(i)] = r;
        Agrega(i);
    }

    // Calls f(i) once for each box whose rectangle meets the region.
    template <class F>
    void EnRegion(const QRegion &region, F f) const
    {
        if (++mVuelta == 0) {   // the marks wrapped: start them again
            std::fill(mMarca.begin(), mMarca.end(), 0u);
            mVuelta = 1;
        }
        auto visita = [&](int i, const QRect &zona) {
            if (mMarca[size_t(i)] == mVuelta)
                return;
            if (!mRects[size_t(i)].intersects(zona))
                return;
            if (region.rectCount() > 1 && !region.intersects(mRects[size_t(i)]))
                return;
            mMarca[size_t(i)] = mVuelta;
            f(i);
        };
        for (const QRect &zona : region) {
            for (int i : mGrandes)
                visita(i, zona);
            int c0, f0, c1, f1;
            Celdas(zona, c0, f0, c1, f1);
            for (int fi = f0; fi <= f1; ++fi)
                for (int co = c0; co <= c1; ++co)
                    for (int i : mCeldas[size_t(fi) * size_t(mColumnas) + size_t(co)])
                        visita(i, zona);
        }
    }

    // Calls f(i) for each box whose rectangle holds the point (once each).
    template <class F>
    void EnPunto(const QPoint &p, F f) const
    {
        for (int i : mGrandes)
            if (mRects[size_t(i)].contains(p))
                f(i);
        int c0, f0, c1, f1;
        Celdas(QRect(p, QSize(1, 1)), c0, f0, c1, f1);
        for (int i : mCeldas[size_t(f0) * size_t(mColumnas) + size_t(c0)])
            if (mRects[size_t(i)].contains(p))
                f(i);
    }

private:
    static constexpr int CeldasGrande = 64;   // a box over more cells goes to the list of large ones

    void Celdas(const QRect &r, int &c0, int &f0, int &c1, int &f1) const
    {
        auto celda = [this](int v, int origen, int cuenta) {
            const double c = std::floor((double(v) - origen) / mCelda);
            return int(std::clamp(c, 0.0, double(cuenta - 1)));
        };
        c0 = celda(r.left(), mOrigen.x(), mColumnas);
        c1 = celda(r.right(), mOrigen.x(), mColumnas);
        f0 = celda(r.top(), mOrigen.y(), mFilas);
        f1 = celda(r.bottom(), mOrigen.y(), mFilas);
    }

    bool EsGrande(int c0, int f0, int c1, int f1) const
    {
        return (long long)(c1 - c0 + 1) * (f1 - f0 + 1) > CeldasGrande;
    }

    void Agrega(int i)
    {
        const QRect &r = mRects[size_t(i)];
        if (r.isEmpty())
            return;
        int c0, f0, c1, f1;
        Celdas(r, c0, f0, c1, f1);
        if (EsGrande(c0, f0, c1, f1)) {
            mGrandes.push_back(i);
            return;
        }
        for (int fi = f0; fi <= f1; ++fi)
            for (int co = c0; co <= c1; ++co)
                mCeldas[size_t(fi) * size_t(mColumnas) + size_t(co)].push_back(i);
    }

    void Quita(int i)
    {
        const QRect &r = mRects[size_t(i)];
        if (r.isEmpty())
            return;
        auto borra = [i](std::vector<int> &v) {
            const auto it = std::find(v.begin(), v.end(), i);
            if (it != v.end())
                v.erase(it);
        };
        int c0, f0, c1, f1;
        Celdas(r, c0, f0, c1, f1);
        if (EsGrande(c0, f0, c1, f1)) {
            borra(mGrandes);
            return;
        }
        for (int fi = f0; fi <= f1; ++fi)
            for (int co = c0; co <= c1; ++co)
                borra(mCeldas[size_t(fi) * size_t(mColumnas) + size_t(co)]);
    }

    std::vector<QRect> mRects;
    std::vector<std::vector<int>> mCeldas;
    std::vector<int> mGrandes;
    QPoint mOrigen;
    int mCelda = 64, mColumnas = 1, mFilas = 1;
    mutable std::vector<unsigned> mMarca;
    mutable unsigned mVuelta = 0;
};
