#include "diagram/lienzodiagrama.h"

#include "diagram/layout_diagrama.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

using Arreglo = DocumentoDiagrama::Arreglo;

namespace {

template <class T>
QRect GeometriaDe(const T &c)
{
    return QRect(qRound(c.Left), qRound(c.Top), qMax(0, qRound(c.Width)), qMax(0, qRound(c.Height)));
}

// Indices of an array in stacking order, bottom first; kept when still in order.
template <class T>
void OrdenaPorZ(std::vector<int> &orden, const ArregloCajas<T> &cajas)
{
    if (int(orden.size()) != cajas.Cuenta()) {
        orden.resize(size_t(cajas.Cuenta()));
        for (int i = 0; i < cajas.Cuenta(); ++i)
            orden[size_t(i)] = i;
    }
    auto menor = [&cajas](int a, int b) { return cajas[a].OrdenZ < cajas[b].OrdenZ; };
    const auto enOrden = std::is_sorted_until(orden.begin(), orden.end(), menor);
    if (enOrden == orden.end())
        return;
    // Usually only the last few are out of place (the spare, a box just added): each goes
    // to its place by a search; anything else is sorted whole.
    if (orden.end() - enOrden <= 8) {
        for (auto it = enOrden; it != orden.end(); ++it)
            std::rotate(std::upper_bound(orden.begin(), it, *it, menor), it, it + 1);
    } else {
        std::stable_sort(orden.begin(), orden.end(), menor);
    }
}

} // namespace

LienzoDiagrama::LienzoDiagrama(DocumentoDiagrama &documento, QWidget *padre)
    : QWidget(padre), mDoc(documento), mFuenteElemento(Layout_Diagrama::FuenteElemento()),
      mFuenteNota(Layout_Diagrama::FuenteNota()), mFuenteStock(Layout_Diagrama::FuenteStock())
{
    setObjectName(QStringLiteral("Lienzo"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);   // the background is painted here
    auto reordena = [this] {
        mOrdenSucio = true;
        update();
    };
    connect(&mDoc, &DocumentoDiagrama::CajasAgregadas, this, reordena);
    connect(&mDoc, &DocumentoDiagrama::OrdenCambiado, this, reordena);
    connect(&mDoc, &DocumentoDiagrama::CajaCambiada, this, [this] { update(); });
}

QColor LienzoDiagrama::ColorQt(long colorVB)
{
    if (colorVB < 0)   // a system colour
        return QColor(Qt::white);
    return QColor(int(colorVB & 0xFF), int((colorVB >> 8) & 0xFF), int((colorVB >> 16) & 0xFF));
}

// ---- reading ----

void LienzoDiagrama::Ordena() const
{
    if (!mOrdenSucio && int(mOrdenElementos.size()) == mDoc.Elementos.Cuenta() &&
        int(mOrdenNotas.size()) == mDoc.Notas.Cuenta())
        return;
    OrdenaPorZ(mOrdenElementos, mDoc.Elementos);
    OrdenaPorZ(mOrdenNotas, mDoc.Notas);
    mOrdenSucio = false;
}

QPoint LienzoDiagrama::OrigenDe(const CajaEnLienzo &caja) const
{
    if (caja.arreglo == Arreglo::Elementos && mDoc.Parametros.ConContorno)
        return GeometriaDe(mDoc.Contorno).topLeft();
    return QPoint(0, 0);
}

QRect LienzoDiagrama::Geometria(const CajaEnLienzo &caja) const
{
    if (caja.EsFondo())
        return rect();
    switch (caja.arreglo) {
    case Arreglo::Elementos:
        return caja.indice < mDoc.Elementos.Cuenta() ? GeometriaDe(mDoc.Elementos[caja.indice]) : QRect();
    case Arreglo::Notas:
        return caja.indice < mDoc.Notas.Cuenta() ? GeometriaDe(mDoc.Notas[caja.indice]) : QRect();
    case Arreglo::Contorno:
        return GeometriaDe(mDoc.Contorno);
    }
    return QRect();
}

QRect LienzoDiagrama::Rectangulo(const CajaEnLienzo &caja) const
{
    return Geometria(caja).translated(OrigenDe(caja));
}

bool LienzoDiagrama::Mostrada(const CajaEnLienzo &caja) const
{
    if (caja.EsFondo())
        return true;
    switch (caja.arreglo) {
    case Arreglo::Elementos:
        return caja.indice < mDoc.Elementos.Cuenta() && mDoc.Elementos[caja.indice].Visible &&
               (!mDoc.Parametros.ConContorno || mDoc.Contorno.Visible);
    case Arreglo::Notas:
        return caja.indice < mDoc.Notas.Cuenta() && mDoc.Notas[caja.indice].Visible;
    case Arreglo::Contorno:
        return mDoc.Parametros.ConContorno && mDoc.Contorno.Visible;
    }
    return false;
}

QString LienzoDiagrama::Ayuda(const CajaEnLienzo &caja) const
{
    if (caja.EsFondo() || !Mostrada(caja))
        return QString();
    if (caja.arreglo == Arreglo::Elementos)
        return mDoc.Ayuda(mDoc.Elementos[caja.indice]);
    if (caja.arreglo == Arreglo::Notas)
        return mDoc.Notas[caja.indice].ToolTipText;
    return QString();
}

CajaEnLienzo LienzoDiagrama::CajaEn(const QPoint &punto) const
{
    Ordena();
    const ArregloCajas<ElementoDiagrama> &el = mDoc.Elementos;
    const ArregloCajas<NotaDiagrama> &no = mDoc.Notas;
    auto tocaElemento = [&](int i, const QPoint &enPortador) { return el[i].Visible && GeometriaDe(el[i]).contains(enPortador); };
    auto tocaNota = [&](int i) { return no[i].Visible && GeometriaDe(no[i]).contains(punto); };
    if (mDoc.Parametros.ConContorno) {
        for (auto it = mOrdenNotas.crbegin(); it != mOrdenNotas.crend(); ++it)
            if (tocaNota(*it))
                return CajaEnLienzo::Nota(*it);
        const QRect contorno = GeometriaDe(mDoc.Contorno);
        if (!mDoc.Contorno.Visible || !contorno.contains(punto))
            return CajaEnLienzo::Fondo();
        const QPoint enContorno = punto - contorno.topLeft();
        for (auto it = mOrdenElementos.crbegin(); it != mOrdenElementos.crend(); ++it)
            if (tocaElemento(*it, enContorno))
                return CajaEnLienzo::Elemento(*it);
        return CajaEnLienzo::Contorno();
    }
    // Elements and notes share the window: the higher stacking number is met first.
    auto e = mOrdenElementos.crbegin();
    auto n = mOrdenNotas.crbegin();
    while (e != mOrdenElementos.crend() || n != mOrdenNotas.crend()) {
        const bool nota = e == mOrdenElementos.crend() || (n != mOrdenNotas.crend() && no[*n].OrdenZ >= el[*e].OrdenZ);
        if (nota) {
            if (tocaNota(*n))
                return CajaEnLienzo::Nota(*n);
            ++n;
        } else {
            if (tocaElemento(*e, punto))
                return CajaEnLienzo::Elemento(*e);
            ++e;
        }
    }
    return CajaEnLienzo::Fondo();
}

int LienzoDiagrama::Apilado(const CajaEnLienzo &caja) const
{
    if (caja.EsFondo() || !Mostrada(caja))
        return -1;
    Ordena();
    // The painting order: outline, its elements, notes (depot view); else elements and notes
    // merged by stacking number.
    int lugar = 0;
    auto cuenta = [&](const CajaEnLienzo &c) {
        if (!Mostrada(c))
            return false;
        if (c == caja)
            return true;
        ++lugar;
        return false;
    };
    if (mDoc.Parametros.ConContorno) {
        if (cuenta(CajaEnLienzo::Contorno()))
            return lugar;
        for (int i : mOrdenElementos)
            if (cuenta(CajaEnLienzo::Elemento(i)))
                return lugar;
        for (int i : mOrdenNotas)
            if (cuenta(CajaEnLienzo::Nota(i)))
                return lugar;
        return -1;
    }
    size_t e = 0, n = 0;
    while (e < mOrdenElementos.size() || n < mOrdenNotas.size()) {
        const bool nota = e == mOrdenElementos.size() ||
                          (n < mOrdenNotas.size() && mDoc.Notas[mOrdenNotas[n]].OrdenZ < mDoc.Elementos[mOrdenElementos[e]].OrdenZ);
        const CajaEnLienzo c = nota ? CajaEnLienzo::Nota(mOrdenNotas[n++]) : CajaEnLienzo::Elemento(mOrdenElementos[e++]);
        if (cuenta(c))
            return lugar;
    }
    return -1;
}

// ---- the stock box ----

void LienzoDiagrama::MuestraStock(const QRect &geometria, const QString &texto)
{
    if (mStockVisible)
        update(RectanguloStock());
    mStock = geometria;
    mTextoStock = texto;
    mStockVisible = true;
    update(RectanguloStock());
}

void LienzoDiagrama::OcultaStock()
{
    if (!mStockVisible)
        return;
    mStockVisible = false;
    update(RectanguloStock());
}

QRect LienzoDiagrama::RectanguloStock() const
{
    return mStock.translated(OrigenDe(CajaEnLienzo::Elemento(0)));
}

// ---- painting ----

LienzoDiagrama::Aspecto LienzoDiagrama::AspectoDe(const CajaEnLienzo &caja) const
{
    static const QString sinTexto;
    static const QImage sinImagen;
    switch (caja.arreglo) {
    case Arreglo::Elementos: {
        const ElementoDiagrama &e = mDoc.Elementos[caja.indice];
        return {e.BackColor, &e.Texto, &e.Imagen, e.MarcoGrueso, e.BordeEstatico};
    }
    case Arreglo::Notas: {
        const NotaDiagrama &n = mDoc.Notas[caja.indice];
        return {n.BackColor, &n.Texto, &sinImagen, false, n.BordeEstatico};
    }
    case Arreglo::Contorno:
        return {mDoc.Contorno.BackColor, &sinTexto, &mDoc.Contorno.Imagen, mDoc.Contorno.MarcoGrueso, false};
    }
    return {0, &sinTexto, &sinImagen, false, false};
}

void LienzoDiagrama::PintaCaja(QPainter &p, const QRect &r, const Aspecto &a, const QFont &fuente,
                               const QFontMetricsF &m) const
{
    const QColor fondo = ColorQt(a.color);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.fillRect(r, fondo);
    if (!a.imagen->isNull())
        p.drawImage(r.topLeft(), *a.imagen);   // at its own size, from the corner
    if (!a.texto->isEmpty()) {
        p.setFont(fuente);
        const double ancho = m.horizontalAdvance(*a.texto);
        const double alto = m.height();
        const QPointF origen = QPointF(r.topLeft()) + Layout_Diagrama::OrigenTextoCentrado(r.width(), r.height(), ancho, alto);
        p.fillRect(QRectF(origen, QSizeF(ancho, alto)), fondo);   // plain patch behind the text
        p.setPen(Qt::black);
        p.drawText(QPointF(origen.x(), origen.y() + m.ascent()), *a.texto);
    }
    if (a.marcoGrueso) {   // the sizing band, as four filled strips
        const QColor marco = fondo.darker(130);
        const int b = qMin(BandaMarco, qMin(r.width(), r.height()) / 2);
        p.fillRect(QRect(r.left(), r.top(), r.width(), b), marco);
        p.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), marco);
        p.fillRect(QRect(r.left(), r.top() + b, b, r.height() - 2 * b), marco);
        p.fillRect(QRect(r.right() - b + 1, r.top() + b, b, r.height() - 2 * b), marco);
    }
    if (a.bordeEstatico || a.marcoGrueso) {
        const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(x1, y1, x2, y1);
        p.drawLine(x1, y1, x1, y2);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(x2, y1, x2, y2);
        p.drawLine(x1, y2, x2, y2);
    }
    p.restore();
}

void LienzoDiagrama::paintEvent(QPaintEvent *evento)
{
    QPainter p(this);
    const QRect expuesto = evento->rect();
    p.fillRect(expuesto, mDoc.TieneFondo ? ColorQt(mDoc.ColorFondo) : palette().window().color());
    if (!mDoc.ImagenFondo.isNull())
        p.drawImage(QPoint(0, 0), mDoc.ImagenFondo);
    Ordena();
    const QFontMetricsF me(mFuenteElemento, this), mn(mFuenteNota, this);
    auto pinta = [&](const CajaEnLienzo &c, const QRect &limite) {
        if (!Mostrada(c))
            return;
        const QRect r = Rectangulo(c);
        if (!r.intersects(limite))
            return;
        const bool nota = c.arreglo == Arreglo::Notas;
        PintaCaja(p, r, AspectoDe(c), nota ? mFuenteNota : mFuenteElemento, nota ? mn : me);
    };
    QRect portador = rect();
    if (mDoc.Parametros.ConContorno) {
        pinta(CajaEnLienzo::Contorno(), expuesto);
        portador = GeometriaDe(mDoc.Contorno);
        if (mDoc.Contorno.Visible) {
            // The halls lie inside the outline and are cut at its edges.
            p.save();
            p.setClipRect(portador);
            const QRect limite = expuesto & portador;
            for (int i : mOrdenElementos)
                pinta(CajaEnLienzo::Elemento(i), limite);
            p.restore();
        }
        for (int i : mOrdenNotas)
            pinta(CajaEnLienzo::Nota(i), expuesto);
    } else {
        size_t e = 0, n = 0;
        while (e < mOrdenElementos.size() || n < mOrdenNotas.size()) {
            const bool nota = e == mOrdenElementos.size() ||
                              (n < mOrdenNotas.size() && mDoc.Notas[mOrdenNotas[n]].OrdenZ < mDoc.Elementos[mOrdenElementos[e]].OrdenZ);
            pinta(nota ? CajaEnLienzo::Nota(mOrdenNotas[n++]) : CajaEnLienzo::Elemento(mOrdenElementos[e++]), expuesto);
        }
    }
    if (mStockVisible && RectanguloStock().intersects(expuesto)) {
        p.setClipRect(portador);
        static const QImage sinImagen;
        const QFontMetricsF ms(mFuenteStock, this);
        PintaCaja(p, RectanguloStock(), Aspecto{0xC0FFFF, &mTextoStock, &sinImagen, false, false}, mFuenteStock, ms);
    }
}

// ---- pointer ----

int LienzoDiagrama::BordeEn(const CajaEnLienzo &caja, const QPoint &p) const
{
    if (caja.EsFondo() || !AspectoDe(caja).marcoGrueso)
        return Ninguno;
    const QRect g = Geometria(caja);
    int b = Ninguno;
    if (p.x() < BandaMarco)
        b |= Izquierdo;
    else if (p.x() >= g.width() - BandaMarco)
        b |= Derecho;
    if (p.y() < BandaMarco)
        b |= Superior;
    else if (p.y() >= g.height() - BandaMarco)
        b |= Inferior;
    return b;
}

void LienzoDiagrama::ActualizaCursor(int b)
{
    if ((b & (Izquierdo | Superior)) == (Izquierdo | Superior) || (b & (Derecho | Inferior)) == (Derecho | Inferior))
        setCursor(Qt::SizeFDiagCursor);
    else if ((b & (Derecho | Superior)) == (Derecho | Superior) || (b & (Izquierdo | Inferior)) == (Izquierdo | Inferior))
        setCursor(Qt::SizeBDiagCursor);
    else if (b & (Izquierdo | Derecho))
        setCursor(Qt::SizeHorCursor);
    else if (b & (Superior | Inferior))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void LienzoDiagrama::Sobre(const CajaEnLienzo &caja)
{
    if (caja == mSobre)
        return;
    const CajaEnLienzo anterior = mSobre;
    mSobre = caja;
    if (!anterior.EsFondo())
        emit Salida(anterior);
}

void LienzoDiagrama::mousePressEvent(QMouseEvent *e)
{
    const QPoint punto = e->position().toPoint();
    const CajaEnLienzo caja = CajaEn(punto);
    if (e->button() != Qt::LeftButton) {
        emit Presionada(caja, e->button());
        return;
    }
    if (caja.EsFondo())
        return;   // a left click on the background does nothing
    mArrastrada = caja;
    mBordes = BordeEn(caja, punto - Rectangulo(caja).topLeft());
    mInicio = punto;
    mGeometriaInicial = Geometria(caja);
}

void LienzoDiagrama::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint punto = e->position().toPoint();
    if (mArrastrada.EsFondo() || !(e->buttons() & Qt::LeftButton)) {
        const CajaEnLienzo caja = CajaEn(punto);
        Sobre(caja);
        const QPoint enCaja = punto - Rectangulo(caja).topLeft();
        ActualizaCursor(BordeEn(caja, enCaja));
        emit PunteroMovido(caja, caja.EsFondo() ? punto : enCaja);
        return;
    }
    const QPoint d = punto - mInicio;
    QRect g = mGeometriaInicial;
    if (mBordes == Ninguno) {
        g.moveTopLeft(g.topLeft() + d);
    } else {
        if (mBordes & Izquierdo)
            g.setLeft(qMin(g.left() + d.x(), g.right()));
        if (mBordes & Derecho)
            g.setRight(qMax(g.right() + d.x(), g.left()));
        if (mBordes & Superior)
            g.setTop(qMin(g.top() + d.y(), g.bottom()));
        if (mBordes & Inferior)
            g.setBottom(qMax(g.bottom() + d.y(), g.top()));
    }
    if (g != Geometria(mArrastrada))
        emit GeometriaCambiada(mArrastrada, g, mBordes != Ninguno);
}

void LienzoDiagrama::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || mArrastrada.EsFondo())
        return;
    const CajaEnLienzo caja = mArrastrada;
    mArrastrada = CajaEnLienzo::Fondo();
    mBordes = Ninguno;
    emit Presionada(caja, Qt::LeftButton);
}

void LienzoDiagrama::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit DobleClic(CajaEn(e->position().toPoint()));
}

void LienzoDiagrama::leaveEvent(QEvent *e)
{
    Sobre(CajaEnLienzo::Fondo());
    QWidget::leaveEvent(e);
}

bool LienzoDiagrama::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *ayuda = static_cast<QHelpEvent *>(e);
        const CajaEnLienzo caja = CajaEn(ayuda->pos());
        const QString texto = Ayuda(caja);
        if (texto.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ayuda->globalPos(), texto, this, Rectangulo(caja));
        return true;
    }
    return QWidget::event(e);
}
