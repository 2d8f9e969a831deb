/*
 * Tests a notice window driven through Dll_Display. CartelInicio builds and shows an
 * Lbf_CtrlDisplay with a title and an optional cancel button. CartelMostrar updates its three
 * label lines and reports whether cancel was pressed, CartelCerrar destroys it, and
 * Siempre_Visible toggles the stay-on-top flag. The Animacion tests drive Lbf_CtrlDisplay directly
 * to check its twelve-frame animation, which Timer1 advances. main forces Qt's offscreen platform
 * so windows can be shown and measured without a display.
 */
#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"
#include "platform/errorvb.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

// Collects the three label texts in order, so a whole window state can be compared in one
// assertion.
QStringList Lineas(const Lbf_CtrlDisplay *ventana)
{
    return {ventana->LblCtrol[0]->text(), ventana->LblCtrol[1]->text(), ventana->LblCtrol[2]->text()};
}

TEST(Cartel, InicioMuestraLaVentanaTranslucidaCentradaYAnimada)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Conectando Base de Datos"), false);
    Lbf_CtrlDisplay *ventana = cartel.Ventana();
    ASSERT_NE(ventana, nullptr);
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Conectando Base de Datos"));
    EXPECT_EQ(ventana->parentWidget(), nullptr);
    EXPECT_TRUE(ventana->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(ventana->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Opacity is a fraction, so multiplying by 255 and rounding compares it as an alpha byte; 200
    // corresponds to about 0.784.
    EXPECT_EQ(qRound(ventana->windowOpacity() * 255), 200);
    EXPECT_EQ(ventana->size(), QSize(523, 186));

    const QRect pantalla = ventana->screen()->geometry();
    // Centering uses integer division: on a 1920x1080 screen at the origin, x = (1920-523)/2 = 698
    // and y = (1080-186)/2 = 447, dropping the half pixel.
    EXPECT_EQ(ventana->pos(), QPoint(pantalla.left() + (pantalla.width() - 523) / 2,
                                     pantalla.top() + (pantalla.height() - 186) / 2));

    EXPECT_EQ(ventana->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    // The button is hidden because CartelInicio was called with false for the cancel permission.
    EXPECT_FALSE(ventana->CmdDisplayCancelar->isVisible());
    // The animation starts on frame 1 with the counter at 0, and its 100 ms timer is already
    // running.
    EXPECT_EQ(ventana->Cuadro(), 1);
    EXPECT_EQ(ventana->Contador(), 0);
    EXPECT_TRUE(ventana->Timer1->isActive());
    EXPECT_EQ(ventana->Timer1->interval(), 100);

    cartel.CartelCerrar();
    // After closing, Ventana returns null, so the wrapper does not hand out the destroyed window.
    EXPECT_EQ(cartel.Ventana(), nullptr);
}

TEST(Cartel, CentradaSobreSuPropietario)
{
    QWidget propietario;
    propietario.setGeometry(40, 30, 700, 500);
    Lbf_CtrlDisplay ventana(&propietario);
    // Centering is measured against the owner's frameGeometry, which includes any window frame,
    // rather than against its client geometry.
    const QRect zona = propietario.frameGeometry();
    EXPECT_EQ(ventana.pos(), QPoint(zona.left() + (zona.width() - ventana.width()) / 2,
                                    zona.top() + (zona.height() - ventana.height()) / 2));
    // Even with an owner, the notice stays a top-level window rather than becoming a child widget.
    EXPECT_TRUE(ventana.isWindow());
}

TEST(Cartel, CancelarSoloCuandoSePermiteYHastaCerrar)
{
    struct Caso {
        bool permite;
        bool pulsa;
        bool cancelado;
    };
    // Three cases: cancel not allowed; allowed but not pressed; allowed and pressed. Only the last
    // expects a cancellation to be reported.
    for (const Caso &caso : {Caso{false, false, false}, Caso{true, false, false}, Caso{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "permite " << caso.permite << " pulsa " << caso.pulsa);
        Dll_Display cartel;
        cartel.CartelInicio(QStringLiteral("Proceso"), caso.permite);
        Lbf_CtrlDisplay *ventana = cartel.Ventana();
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana->CmdDisplayCancelar->isVisible(), caso.permite);
        if (caso.pulsa)
            ventana->CmdDisplayCancelar->click();

        // The answer holds on every later call, and a new title does not reset it.
        for (int vez = 0; vez < 3; ++vez) {
            // The flag is seeded with the opposite of the expected answer, which proves that
            // CartelMostrar writes it rather than leaving it untouched.
            bool cancelado = !caso.cancelado;
            cartel.CartelMostrar(cancelado, QVariant(QStringLiteral("linea %1").arg(vez)));
            EXPECT_EQ(cancelado, caso.cancelado);
        }
        cartel.CartelInicio(QStringLiteral("Otro"), caso.permite);
        bool cancelado = !caso.cancelado;
        cartel.CartelMostrar(cancelado);
        EXPECT_EQ(cancelado, caso.cancelado);

        // A new window starts with the button as designed.
        cartel.CartelCerrar();
        // After closing, a fresh window is built, so the earlier click must not carry over and
        // cancelado comes back false.
        cartel.CartelInicio(QStringLiteral("Proceso"), true);
        ASSERT_NE(cartel.Ventana(), nullptr);
        EXPECT_EQ(cartel.Ventana()->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
        cancelado = true;
        cartel.CartelMostrar(cancelado);
        EXPECT_FALSE(cancelado);
    }
}

TEST(Cartel, LineasDadasCambianYLasOmitidasQuedan)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Conectando Base de Datos"), false);
    bool cancelado = true;
    cartel.CartelMostrar(cancelado, QVariant(QStringLiteral("Iniciando Aplicacion")), QVariant(QStringLiteral("prog")),
                         QVariant(QStringLiteral("Espere por favor")));
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(Lineas(cartel.Ventana()),
              QStringList({"Iniciando Aplicacion", "prog", "Espere por favor"}));

    struct Caso {
        std::optional<QVariant> l1, l2, l3;
        QStringList esperado;
    };
    // The cases run in sequence, and each expected list builds on the previous one. std::nullopt
    // leaves a line as it is, while a QVariant replaces it. Both a null QVariant and an empty
    // string blank the line, and numbers such as 42 and 2.5 are converted to text.
    const Caso casos[] = {
        {std::nullopt, QVariant(QStringLiteral("medio")), std::nullopt, {"Iniciando Aplicacion", "medio", "Espere por favor"}},
        {QVariant(), std::nullopt, std::nullopt, {"", "medio", "Espere por favor"}},
        {std::nullopt, std::nullopt, QVariant(42), {"", "medio", "42"}},
        {QVariant(QString()), QVariant(QStringLiteral("")), QVariant(2.5), {"", "", "2.5"}},
        {std::nullopt, std::nullopt, std::nullopt, {"", "", "2.5"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.esperado.join('|').toStdString());
        cartel.CartelMostrar(cancelado, caso.l1, caso.l2, caso.l3);
        EXPECT_EQ(Lineas(cartel.Ventana()), caso.esperado);
    }
}

TEST(Cartel, LineaQueNoEsTextoLlegaAlLlamador)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Proceso"), false);
    bool cancelado = false;
    try {
        // The second line holds a QRect, which has no text conversion, so CartelMostrar throws
        // ErrorVB number 13. The first line was already written before the error was raised, and
        // the second stays empty.
        cartel.CartelMostrar(cancelado, QVariant(QStringLiteral("antes")), QVariant(QRect(1, 2, 3, 4)));
        FAIL() << "a rectangle cannot become text";
    } catch (const plataforma::ErrorVB &error) {
        EXPECT_EQ(error.Number, 13);
    }
    EXPECT_EQ(cartel.Ventana()->LblCtrol[0]->text(), QStringLiteral("antes"));
    EXPECT_EQ(cartel.Ventana()->LblCtrol[1]->text(), QString());
}

TEST(Cartel, OperacionesSinVentanaPrevia)
{
    // Showing lines before the title builds a window that stays hidden.
    Dll_Display cartel;
    bool cancelado = true;
    // Calling CartelMostrar before CartelInicio builds a hidden window with the default title
    // "Procesando Datos" and fills only the line given.
    cartel.CartelMostrar(cancelado, std::nullopt, QVariant(QStringLiteral("solo")));
    ASSERT_NE(cartel.Ventana(), nullptr);
    EXPECT_FALSE(cartel.Ventana()->isVisible());
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(Lineas(cartel.Ventana()), QStringList({"", "solo", ""}));
    EXPECT_EQ(cartel.Ventana()->windowTitle(), QStringLiteral("Procesando Datos"));

    cartel.CartelCerrar();
    // Closing twice in a row is allowed and leaves Ventana null.
    cartel.CartelCerrar();
    EXPECT_EQ(cartel.Ventana(), nullptr);

    // Siempre_Visible also creates a window when none exists, and does not show it.
    cartel.Siempre_Visible(true);
    ASSERT_NE(cartel.Ventana(), nullptr);
    EXPECT_FALSE(cartel.Ventana()->isVisible());
    cartel.CartelCerrar();
}

TEST(Cartel, VentanaDestruidaPorOtroNoDejaPunteroColgado)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Proceso"), true);
    // The window is deleted behind the wrapper's back. Ventana must notice this and return null,
    // and a later CartelMostrar must build a new window.
    delete cartel.Ventana();
    EXPECT_EQ(cartel.Ventana(), nullptr);
    cartel.CartelCerrar();
    bool cancelado = true;
    cartel.CartelMostrar(cancelado, QVariant(QStringLiteral("de nuevo")));
    ASSERT_NE(cartel.Ventana(), nullptr);
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(cartel.Ventana()->LblCtrol[0]->text(), QStringLiteral("de nuevo"));
}

TEST(Cartel, SiempreVisibleConservaPosicionYVisibilidad)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Proceso"), false);
    Lbf_CtrlDisplay *ventana = cartel.Ventana();
    // The window is moved off center first, so the loop proves that toggling the flag does not
    // recenter it.
    ventana->move(ventana->pos() + QPoint(13, 7));
    const QRect antes = ventana->geometry();
    // The sequence covers setting the flag when it is already set as well as turning it off and
    // on. Changing window flags in Qt hides a widget, so each step checks that it is visible again
    // with its geometry unchanged.
    for (bool arriba : {true, true, false, true, false}) {
        SCOPED_TRACE(arriba);
        cartel.Siempre_Visible(arriba);
        ASSERT_EQ(cartel.Ventana(), ventana);
        EXPECT_EQ(ventana->windowFlags().testFlag(Qt::WindowStaysOnTopHint), arriba);
        EXPECT_TRUE(ventana->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(ventana->isVisible());
        EXPECT_EQ(ventana->geometry(), antes);
    }
}

TEST(Animacion, DoceCuadrosEnBucle)
{
    Lbf_CtrlDisplay ventana;
    // The timer is stopped so that only the manual Timer1_Timer calls advance the frames.
    ventana.Timer1->stop();
    ASSERT_EQ(ventana.ImageList1().size(), 12);
    EXPECT_EQ(ventana.Image1->pixmap().cacheKey(), ventana.ImageList1().at(0).cacheKey());

    // Frames run 1 to 12 and wrap back to 1. The counter is the frame modulo 12, so after frame 12
    // it reads 0, and the pixmap shown is image number frame-1.
    const int esperados[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2};
    int tic = 0;
    for (int cuadro : esperados) {
        ++tic;
        SCOPED_TRACE(tic);
        ventana.Timer1_Timer();
        EXPECT_EQ(ventana.Cuadro(), cuadro);
        EXPECT_EQ(ventana.Contador(), cuadro % 12);
        EXPECT_EQ(ventana.Image1->pixmap().cacheKey(), ventana.ImageList1().at(cuadro - 1).cacheKey());
    }
}

TEST(Animacion, ElTemporizadorAvanzaLosCuadros)
{
    Lbf_CtrlDisplay ventana;
    // The timer's own event, delivered at once instead of waited for.
    for (int i = 0; i < 3; ++i) {
        // A QTimerEvent carrying the timer's own id, sent synchronously, fires its timeout
        // handler. Three ticks from a new window end on frame 3, matching the sequence in the test
        // above.
        QTimerEvent evento(ventana.Timer1->timerId());
        QCoreApplication::sendEvent(ventana.Timer1, &evento);
    }
    EXPECT_EQ(ventana.Cuadro(), 3);
}

TEST(Animacion, CuadrosDistintosDe32Pixeles)
{
    QList<QImage> imagenes;
    for (int cuadro = 1; cuadro <= 12; ++cuadro) {
        // DibujaCuadro is static, so frames can be drawn without a window. Each frame must be
        // 32x32 and differ from every earlier one.
        const QImage imagen = Lbf_CtrlDisplay::DibujaCuadro(cuadro).toImage();
        EXPECT_EQ(imagen.size(), QSize(32, 32));
        for (const QImage &otra : imagenes)
            EXPECT_NE(imagen, otra) << "cuadro " << cuadro;
        imagenes.append(imagen);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // This must be set before QApplication is constructed, because the platform plugin is chosen
    // at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
