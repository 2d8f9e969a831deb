// Loaded into the real program by the start-up benchmark (LD_PRELOAD): ends the process as soon as
// its start-up window has had its first paint, which is when the user sees it.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class PrimeraPintura : public QObject {
public:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType()
            && static_cast<QWidget *>(objeto)->window()->inherits("FrmQuivera"))
            QMetaObject::invokeMethod(qApp, [] { std::fflush(stdout); _exit(0); }, Qt::QueuedConnection);
        return false;
    }
};

void Instala()
{
    QCoreApplication::instance()->installEventFilter(new PrimeraPintura);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Instala)
