// The opening fade on a real X server (run under Xvfb where one is at hand): every step must reach
// the window's _NET_WM_WINDOW_OPACITY, which is what a compositing window manager reads. xprop
// watches the property from before the window is shown.
#include "entornodiagrama.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

class FundidoX11 : public EntornoDiagrama {};

} // namespace

TEST_F(FundidoX11, CadaPasoLlegaALaVentana)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    frmLayoutNave_Detallado v(PreparaNave(), Niveles());
    v.Form_Load();
    QProcess xprop;
    xprop.start("xprop", {"-spy", "-id", QString::number(v.winId()), "_NET_WM_WINDOW_OPACITY"});
    ASSERT_TRUE(xprop.waitForStarted());
    ASSERT_TRUE(xprop.waitForReadyRead(5000));   // its first report: it watches the window from now on
    QTimer::singleShot(800, &v, [&] {
        mDialogos.EncolaRespuesta(plataforma::vbNo);
        v.close();
    });
    v.MuestraModal();
    QTest::qWait(300);   // the last reports reach xprop
    xprop.kill();
    xprop.waitForFinished();
    const QString salida = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<quint64> valores;
    const QRegularExpression valor(QStringLiteral("_NET_WM_WINDOW_OPACITY\\(CARDINAL\\) = (\\d+)"));
    for (auto it = valor.globalMatch(salida); it.hasNext();)
        valores << it.next().captured(1).toULongLong();
    ASSERT_FALSE(valores.isEmpty()) << salida.toStdString();
    int intermedios = 0;
    for (int i = 0; i < valores.size(); ++i) {
        intermedios += valores[i] > 0 && valores[i] < 0xFFFFFFFFu;
        if (i > 0) {
            EXPECT_GE(valores[i], valores[i - 1]) << salida.toStdString();
        }
    }
    EXPECT_GE(intermedios, 3) << salida.toStdString();   // a busy machine may let xprop skip some
    EXPECT_EQ(valores.last(), 0xFFFFFFFFu);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);   // on the platform the environment names (an X server's)
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
