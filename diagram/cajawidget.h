#pragma once
// A box of a diagram window on screen: an element, a note, the depot's outline or the stock
// hover box. It shows what the window gives it and reports the pointer; the left button
// drags it, or resizes it from its frame band when it has a sizing frame.
#include <QImage>
#include <QWidget>

class CajaWidget : public QWidget {
    Q_OBJECT
public:
    explicit CajaWidget(QWidget *padre = nullptr);

    // What is shown. Colours are colour values with red in the low byte. The text's font is
    // kept for painting only: setting a widget font on every box costs a font resolution each.
    void Muestra(long color, const QString &texto, const QImage &imagen, bool marcoGrueso, bool bordeEstatico,
                 const QString &ayuda, const QFont &fuente);

    static QColor ColorQt(long colorVB);
    // Width of the band along the edges that resizes a box with a sizing frame.
    static constexpr int BandaMarco = 4;

signals:
    // A button went down; for the left button after the drag or resize it started has ended.
    void Presionada(Qt::MouseButton boton);
    void DobleClic();
    // The pointer moved over the box with no drag going on (position inside the box).
    void PunteroMovido(QPoint posicion);
    // The box was moved or resized by the pointer (geometry in the holder's coordinates).
    void GeometriaCambiada(QRect geometria, bool redimensionada);
    // The pointer left the box.
    void Salida();

protected:
    void paintEvent(QPaintEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void leaveEvent(QEvent *evento) override;

private:
    enum Borde { Ninguno = 0, Izquierdo = 1, Derecho = 2, Superior = 4, Inferior = 8 };
    int BordeEn(const QPoint &p) const;
    void ActualizaCursor(const QPoint &p);

    long mColor = 0xFFFFFF;
    QString mTexto;
    QFont mFuente;
    QImage mImagen;
    bool mMarcoGrueso = false;
    bool mBordeEstatico = false;

    bool mArrastrando = false;
    int mBordes = Ninguno;
    QPoint mInicioEnPadre;
    QRect mGeometriaInicial;
};
