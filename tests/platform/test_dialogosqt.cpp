/*
 * Drives DialogosQt with real widgets. Timers armed before each modal call fire inside the
 * dialog's own event loop, read the box shown and close it with a click or Return. The tests check
 * that VB style flags set the icon, buttons, default button and title, and that the VB code of the
 * clicked button comes back. They also check that focus returns to the calling window at once, and
 * how VB filters and colours convert.
 */
#include "platform/dialogosqt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {

// Clicks a button of the first message box that shows up, and notes what it looked like.
struct Pulsador {
    explicit Pulsador(QMessageBox::StandardButton b) : boton(b) {}
    QMessageBox::StandardButton boton;
    QString titulo;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QAbstractButton *porDefecto = nullptr;
    // Set to the box's own button for the expected default, so it can be compared with porDefecto
    // without knowing any button text.
    QAbstractButton *esperadoPorDefecto = nullptr;
    int botones = 0;
    QStringList textos;

    // Call this before the blocking MsgBox: the 10 ms timer polls the top-level widgets until a
    // visible QMessageBox shows, which happens inside the modal call's event loop.
    void Arma(QMessageBox::StandardButton defecto)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, defecto] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *caja = qobject_cast<QMessageBox *>(w);
                if (!caja || !caja->isVisible())
                    continue;
                titulo = caja->windowTitle();
                icono = caja->icon();
                porDefecto = caja->defaultButton();
                esperadoPorDefecto = caja->button(defecto);
                botones = int(caja->buttons().size());
                for (QAbstractButton *b : caja->buttons())
                    textos << b->text();
                textos.sort();
                // The timer is unparented, so it is stopped and deleted here; the click comes
                // last, after the box has been read, and lets MsgBox return.
                timer->stop();
                timer->deleteLater();
                caja->button(boton)->click();
                return;
            }
        });
        timer->start();
    }
};

TEST(DialogosQt, MsgBoxDevuelveElCodigoDelBotonPulsado)
{
    QCoreApplication::setApplicationName(QStringLiteral("layoutdepositos"));
    DialogosQt dialogos;
    Pulsador p(QMessageBox::Retry);
    p.Arma(QMessageBox::Retry);
    // vbDefaultButton2 makes Retry, the second button, the default; with no title given, the
    // application name set above is used.
    EXPECT_EQ(dialogos.MsgBox(QStringLiteral("Falló"), vbAbortRetryIgnore + vbCritical + vbDefaultButton2), vbRetry);
    EXPECT_EQ(p.titulo, QStringLiteral("layoutdepositos"));
    EXPECT_EQ(p.icono, QMessageBox::Critical);
    EXPECT_EQ(p.botones, 3);
    EXPECT_EQ(p.porDefecto, p.esperadoPorDefecto);
    EXPECT_EQ(p.textos, QStringList({QStringLiteral("&Anular"), QStringLiteral("&Omitir"), QStringLiteral("&Reintentar")}));

    Pulsador q(QMessageBox::No);
    // The default is Yes but No is clicked, so the returned code follows the click.
    q.Arma(QMessageBox::Yes);
    EXPECT_EQ(dialogos.MsgBox(QStringLiteral("¿Guardar?"), vbYesNo + vbQuestion, QStringLiteral("Aviso")), vbNo);
    EXPECT_EQ(q.titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(q.icono, QMessageBox::Question);
    EXPECT_EQ(q.porDefecto, q.esperadoPorDefecto);
    EXPECT_EQ(q.textos, QStringList({QStringLiteral("&No"), QStringLiteral("&Sí")}));
}

TEST(DialogosQt, AlCerrarseLaVentanaVuelveAEstarActivaConSuFoco)
{
    QWidget ventana;
    auto *otra = new QLineEdit(&ventana);
    auto *caja = new QLineEdit(&ventana);
    auto *filas = new QVBoxLayout(&ventana);
    filas->addWidget(otra);
    filas->addWidget(caja);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    DialogosQt dialogos;
    // Each dialog answered with Enter by the user, as it is shown.
    const std::function<void()> llamadas[] = {
        [&] { dialogos.MsgBox(QStringLiteral("Aviso"), vbCritical); },
        [&] { dialogos.InputBox(QStringLiteral("Nombre")); },
        [&] { dialogos.InputBoxLimitado(QStringLiteral("Nombre"), 5); },
    };
    for (const auto &llamada : llamadas) {
        caja->clear();
        // Clicking the second box focuses it, so its return can be told apart from otra.
        QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(6, caja->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), caja);
        bool visto = false;
        // Runs inside the dialog's modal loop and presses Return on the dialog's focused widget.
        QTimer::singleShot(20, [&visto] {
            QWidget *dialogo = QApplication::activeModalWidget();
            visto = qobject_cast<QMessageBox *>(dialogo) || qobject_cast<QInputDialog *>(dialogo);
            if (dialogo)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        llamada();
        EXPECT_TRUE(visto);
        // At once, before any event is processed: the next key is the user's.
        EXPECT_EQ(QApplication::activeWindow(), &ventana);
        ASSERT_EQ(QApplication::focusWidget(), caja);
        // Text lands in caja only if focus went back to it; the clear at the top of each pass
        // makes it exactly abc.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        EXPECT_EQ(caja->text(), QStringLiteral("abc"));
    }
}

TEST(DialogosQt, FiltrosYColores)
{
    struct Caso { const char *filtro; QStringList esperado; };
    const Caso casos[] = {
        {"Imagenes (*.bmp;*.jpg)|*.bmp;*.jpg|Todos|*.*",
         {QStringLiteral("Imagenes (*.bmp *.jpg)"), QStringLiteral("Todos (*)")}},
        {"Bitmap|*.bmp", {QStringLiteral("Bitmap (*.bmp)")}},
        {"", {}},
        {"Sin patron|", {QStringLiteral("Sin patron (*)")}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(DialogosQt::ConvierteFiltro(QString::fromUtf8(c.filtro)), c.esperado) << c.filtro;

    // VB keeps red in the low byte, so 0x0000FF is red and 0xFF0000 blue; ColorAVB packs them back
    // the same way.
    EXPECT_EQ(DialogosQt::ColorDeVB(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(DialogosQt::ColorDeVB(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(DialogosQt::ColorAVB(QColor(0x12, 0x34, 0x56)), 0x563412L);
}

} // namespace
