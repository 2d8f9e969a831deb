// Loaded into the real program by the start-up benchmark (LD_PRELOAD): ends the process as soon as
// its start-up window has had its first paint, which is when the user sees it, writing first the
// time the program spent in its password hash (OpenSSL's PBKDF2, which this module stands in front
// of and times).
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

double gHashMs = 0;

class PrimeraPintura : public QObject {
public:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType()
            && static_cast<QWidget *>(objeto)->window()->inherits("FrmQuivera"))
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("hash_ms %.3f\n", gHashMs);
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        return false;
    }
};

void Instala()
{
    QCoreApplication::instance()->installEventFilter(new PrimeraPintura);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Instala)

extern "C" int PKCS5_PBKDF2_HMAC(const char *clave, int largoClave, const unsigned char *sal, int largoSal, int iteraciones,
                                 const EVP_MD *resumen, int largo, unsigned char *salida)
{
    using Funcion = int (*)(const char *, int, const unsigned char *, int, int, const EVP_MD *, int, unsigned char *);
    static const auto real = reinterpret_cast<Funcion>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC"));
    const auto t0 = std::chrono::steady_clock::now();
    const int r = real(clave, largoClave, sal, largoSal, iteraciones, resumen, largo, salida);
    gHashMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return r;
}
