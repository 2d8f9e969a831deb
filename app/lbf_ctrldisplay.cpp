#include "app/lbf_ctrldisplay.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int kLadoCuadro = 32;

// Form measures are kept in twips; the screen has 15 twips per pixel.
constexpr int Px(int twips)
{
    return twips / 15;
}

} // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    paleta.setColor(QPalette::WindowText, Qt::black);
    setPalette(paleta);
    setFixedSize(kAncho, kAlto);

    QFont letra = font();
    letra.setBold(true);
    letra.setPointSize(12);
    // Lines one below the other, tall enough for the bold 12-point text.
    const int altoLinea = Px(480) - Px(120);
    for (int i = 0; i < 3; ++i) {
        LblCtrol[i] = new QLabel(this);
        LblCtrol[i]->setObjectName(QStringLiteral("LblCtrol%1").arg(i));
        LblCtrol[i]->setAlignment(Qt::AlignCenter);
        LblCtrol[i]->setFont(letra);
        LblCtrol[i]->setGeometry(0, Px(120 + 360 * i), Px(7815), altoLinea);
    }

    // Each picture is drawn the first time it is shown.
    mImagenes.resize(kCuadros);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(Px(3480), Px(1320), Px(1095), Px(975));

    CmdDisplayCancelar = new QPushButton(this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(Px(3120), Px(2400), Px(1695), Px(375));
    connect(CmdDisplayCancelar, &QPushButton::clicked, this, &Lbf_CtrlDisplay::CmdDisplayCancelar_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kIntervaloMs);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Timer1_Timer);

    // Load: centred, caption of the button, first picture, translucent, animation running.
    Centra();
    CmdDisplayCancelar->setText(QStringLiteral("&Cancelar"));
    MuestraCuadro(1);
    setWindowOpacity(kOpacidad / 255.0);
    Timer1->start();
}

void Lbf_CtrlDisplay::Centra()
{
    QRect zona;
    if (QWidget *propietario = parentWidget()) {
        zona = propietario->window()->frameGeometry();
    } else {
        const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!pantalla)
            return;
        zona = pantalla->geometry();
    }
    move(zona.left() + (zona.width() - width()) / 2, zona.top() + (zona.height() - height()) / 2);
}

void Lbf_CtrlDisplay::MuestraCuadro(int cuadro)
{
    // A picture missing from the list leaves the one shown.
    if (cuadro < 1 || cuadro > mImagenes.size())
        return;
    mCuadro = cuadro;
    Image1->setPixmap(Imagen(cuadro));
}

const QPixmap &Lbf_CtrlDisplay::Imagen(int cuadro) const
{
    QPixmap &imagen = mImagenes[cuadro - 1];
    if (imagen.isNull())
        imagen = DibujaCuadro(cuadro);
    return imagen;
}

const QVector<QPixmap> &Lbf_CtrlDisplay::ImageList1() const
{
    for (int cuadro = 1; cuadro <= kCuadros; ++cuadro)
        Imagen(cuadro);
    return mImagenes;
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    ++mContador;
    MuestraCuadro(mContador);
    if (mContador >= kCuadros)
        mContador = 0;
}

QPixmap Lbf_CtrlDisplay::DibujaCuadro(int cuadro)
{
    // Twelve spokes around a centre; the spoke of this picture is darkest and the ones
    // behind it fade, so that the loop seems to turn clockwise.
    QPixmap imagen(kLadoCuadro, kLadoCuadro);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.translate(kLadoCuadro / 2.0, kLadoCuadro / 2.0);
    QPen pluma;
    pluma.setWidthF(3.0);
    pluma.setCapStyle(Qt::RoundCap);
    for (int rayo = 0; rayo < kCuadros; ++rayo) {
        const int atraso = ((cuadro - 1) - rayo + kCuadros) % kCuadros;
        QColor color(0, 51, 153);
        color.setAlphaF(1.0 - 0.8 * atraso / (kCuadros - 1.0));
        pluma.setColor(color);
        pintor.setPen(pluma);
        const qreal angulo = qDegreesToRadians(rayo * 360.0 / kCuadros - 90.0);
        const QPointF direccion(qCos(angulo), qSin(angulo));
        pintor.drawLine(direccion * 7.0, direccion * 14.0);
    }
    return imagen;
}

void Lbf_CtrlDisplay::CmdDisplayCancelar_Click()
{
    CmdDisplayCancelar->setText(QStringLiteral("Abortado"));
}
