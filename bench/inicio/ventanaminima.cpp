// The start-up benchmark's baseline: a bare Qt window that ends the process at its first paint.
// It links Qt Widgets alone, so its start-up is not slowed by libraries it does not use.
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class PrimeraPintura : public QObject {
public:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, [] { std::fflush(stdout); _exit(0); }, Qt::QueuedConnection);
        return QObject::eventFilter(objeto, evento);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    QWidget ventana;
    PrimeraPintura pintura;
    ventana.installEventFilter(&pintura);
    ventana.resize(640, 480);
    ventana.show();
    return aplicacion.exec();
}
