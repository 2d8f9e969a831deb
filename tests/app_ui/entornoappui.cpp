/*
 * Test fixture for the application UI. SetUp points the desktop folder, TMP and TEMP at the test's
 * temporary folder and sets USER to a fixed name. It also replaces the program launcher with one
 * that records each start request in mIniciados, installs frmAcceso, and clears the session
 * globals. TearDown undoes these changes. GuionAcceso scripts answers to modal login dialogs by
 * polling them with a timer.
 */
#include "entornoappui.h"

#include "app/dialogoacceso.h"
#include "app/frmacceso.h"
#include "app/parametrosconsultas.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "platform/entorno.h"
#include "schema/basedemo.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

void EntornoAppUi::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(EntornoCarpeta::SetUp());
    frmAcceso::EstableceCarpetaEscritorio(Ruta("Escritorio"));
    // The previous values are saved so TearDown can restore them exactly.
    mTmp = qgetenv("TMP");
    mTemp = qgetenv("TEMP");
    mUser = qgetenv("USER");
    qputenv("TMP", mDir.path().toUtf8());
    qputenv("TEMP", mDir.path().toUtf8());
    qputenv("USER", "ana");
    // The launcher returns true without running anything, so the code under test sees a successful
    // start while tests inspect the recorded program, arguments and variables.
    plataforma::gEntorno().EstableceEjecutor([this](const QString &programa, const QStringList &argumentos,
                                                    const QString &, const QStringList &variables) {
        mIniciados << ProgramaIniciado{programa, argumentos, variables};
        return true;
    });
    frmAcceso::Instala();
    gUsuarioActual.clear();
    gClaveActual.clear();
    gIdSesion = 0;
    gParametrosConsultas() = ParametrosConsultas();
}

void EntornoAppUi::TearDown()
{
    // Deleting the script timer first stops it from acting on dialogs during teardown; deleting
    // null does nothing.
    delete mGuion;
    LiberaBaseDatos();
    ModGlobal::EstableceDialogoAcceso(nullptr);
    plataforma::gEntorno().EstableceEjecutor(nullptr);
    frmAcceso::EstableceCarpetaEscritorio(QString());
    qputenv("TMP", mTmp);
    qputenv("TEMP", mTemp);
    qputenv("USER", mUser);
    EntornoCarpeta::TearDown();
}

void EntornoAppUi::EscribeBytes(const QString &nombre, const QByteArray &bytes)
{
    QFile f(Ruta(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray EntornoAppUi::LeeBytes(const QString &nombre) const
{
    QFile f(Ruta(nombre));
    // A missing or unreadable file yields an empty array rather than failing the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString EntornoAppUi::CreaBase(const QString &nombre)
{
    const QString ruta = Ruta(nombre);
    schema::CreaBaseDemo(ruta);
    return ruta;
}

void EntornoAppUi::GuionAcceso(QList<std::function<void(frmAcceso &)>> pasos)
{
    // Only one script is active at a time. The shared mVistos counter is reset so the lambda and
    // the fixture count dialogs from zero together.
    delete mGuion;
    auto *reloj = new QTimer;
    mGuion = reloj;
    *mVistos = 0;
    auto vistos = mVistos;
    QObject::connect(reloj, &QTimer::timeout, reloj, [pasos, vistos] {
        auto *dialogo = qobject_cast<frmAcceso *>(QApplication::activeModalWidget());
        // The property marks a dialog as already handled, so the poll acts once per dialog: the
        // nth dialog gets step n, and any dialog beyond the list is cancelled.
        if (!dialogo || dialogo->property("guionado").toBool())
            return;
        dialogo->setProperty("guionado", true);
        const int paso = (*vistos)++;
        if (paso < pasos.size())
            pasos.at(paso)(*dialogo);
        else
            dialogo->bcCancelar->click();
    });
    // The 5 ms poll also runs inside the modal dialog's own event loop, which is what lets it
    // reach the dialog while the dialog is open.
    reloj->start(5);
}
