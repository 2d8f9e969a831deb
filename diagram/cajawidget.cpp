#include "diagram/cajawidget.h"

#include "diagram/layout_diagrama.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

CajaWidget::CajaWidget(QWidget *padre) : QWidget(padre)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor CajaWidget::ColorQt(long colorVB)
{
    if (colorVB < 0)   // a system colour
        return QColor(Qt::white);
    return QColor(int(colorVB & 0xFF), int((colorVB >> 8) & 0xFF), int((colorVB >> 16) & 0xFF));
}

void CajaWidget::Muestra(long color, const QString &texto, const QImage &imagen, bool marcoGrueso, bool bordeEstatico,
                         const QString &ayuda, const QFont &fuente)
{
    mColor = color;
    mTexto = texto;
    mImagen = imagen;
    mMarcoGrueso = marcoGrueso;
    mBordeEstatico = bordeEstatico;
    mFuente = fuente;
    if (toolTip() != ayuda)
        setToolTip(ayuda);
    update();
}

void CajaWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor fondo = ColorQt(mColor);
    p.fillRect(rect(), fondo);
    if (!mImagen.isNull())
        p.drawImage(QPoint(0, 0), mImagen);   // at its own size, from the corner
    if (!mTexto.isEmpty()) {
        p.setFont(mFuente);
        const QFontMetricsF m(mFuente, this);
        const double ancho = m.horizontalAdvance(mTexto);
        const double alto = m.height();
        const QPointF origen = Layout_Diagrama::OrigenTextoCentrado(width(), height(), ancho, alto);
        p.fillRect(QRectF(origen, QSizeF(ancho, alto)), fondo);   // plain patch behind the text
        p.setPen(Qt::black);
        p.drawText(QPointF(origen.x(), origen.y() + m.ascent()), mTexto);
    }
    if (mMarcoGrueso) {
        p.setPen(QPen(fondo.darker(130), BandaMarco));
        p.drawRect(QRectF(rect()).adjusted(BandaMarco / 2.0, BandaMarco / 2.0, -BandaMarco / 2.0, -BandaMarco / 2.0));
    }
    if (mBordeEstatico || mMarcoGrueso) {
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
}

int CajaWidget::BordeEn(const QPoint &p) const
{
    if (!mMarcoGrueso)
        return Ninguno;
    int b = Ninguno;
    if (p.x() < BandaMarco)
        b |= Izquierdo;
    else if (p.x() >= width() - BandaMarco)
        b |= Derecho;
    if (p.y() < BandaMarco)
        b |= Superior;
    else if (p.y() >= height() - BandaMarco)
        b |= Inferior;
    return b;
}

void CajaWidget::ActualizaCursor(const QPoint &p)
{
    const int b = BordeEn(p);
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

void CajaWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        emit Presionada(e->button());
        return;
    }
    mArrastrando = true;
    mBordes = BordeEn(e->position().toPoint());
    mInicioEnPadre = mapToParent(e->position().toPoint());
    mGeometriaInicial = geometry();
}

void CajaWidget::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint local = e->position().toPoint();
    if (!mArrastrando || !(e->buttons() & Qt::LeftButton)) {
        ActualizaCursor(local);
        emit PunteroMovido(local);
        return;
    }
    // The box moves under the pointer, so the pointer is mapped with the current geometry.
    const QPoint d = mapToParent(local) - mInicioEnPadre;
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
    if (g != geometry()) {
        setGeometry(g);
        emit GeometriaCambiada(g, mBordes != Ninguno);
    }
}

void CajaWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !mArrastrando)
        return;
    mArrastrando = false;
    mBordes = Ninguno;
    emit Presionada(Qt::LeftButton);
}

void CajaWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit DobleClic();
}

void CajaWidget::leaveEvent(QEvent *e)
{
    emit Salida();
    QWidget::leaveEvent(e);
}
