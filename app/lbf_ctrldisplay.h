#pragma once
// The busy notice window: a title, three centred lines, a looping 12-frame animation and an
// optional cancel button, drawn semi-transparent and without a frame. Dll_Display drives it.
#include <QPixmap>
#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCuadros = 12;          // pictures in the animation loop
    static constexpr int kIntervaloMs = 100;     // one picture per tick
    static constexpr int kOpacidad = 200;        // alpha of 255
    static constexpr int kAncho = 523;           // client area in pixels
    static constexpr int kAlto = 186;

    // Centred on the owner's window when there is one, otherwise on the screen.
    explicit Lbf_CtrlDisplay(QWidget *parent = nullptr);

    QLabel *LblCtrol[3];
    QLabel *Image1;
    QTimer *Timer1;
    QPushButton *CmdDisplayCancelar;

    // The animation pictures, in order (32 by 32 pixels).
    const QVector<QPixmap> &ImageList1() const;
    // Frame counter: 0 on load, 1 to 11 between ticks.
    int Contador() const { return mContador; }
    // Number (1 to 12) of the picture shown in Image1.
    int Cuadro() const { return mCuadro; }

    // Draws picture number cuadro (1 to 12) of the loop.
    static QPixmap DibujaCuadro(int cuadro);

public slots:
    // One animation step; the timer calls it, tests may call it directly.
    void Timer1_Timer();

private slots:
    void CmdDisplayCancelar_Click();

private:
    void Centra();
    void MuestraCuadro(int cuadro);
    const QPixmap &Imagen(int cuadro) const;

    mutable QVector<QPixmap> mImagenes;
    int mContador = 0;
    int mCuadro = 0;
};
