#pragma once
// The dialog service: every message box, input box and common dialog of the program goes
// through here, so that the lower layers never include a window and tests can answer them.
#include <QString>
#include <QImage>
#include <functional>

namespace plataforma {

// Message box styles (buttons + icon + default button), as the callers pass them.
enum EstiloMsg {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512
};

// Message box answers; callers branch on these numbers.
enum Respuesta { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

class ServicioDialogos {
public:
    virtual ~ServicioDialogos() = default;
    // Returns one of Respuesta. An empty title means the program's own title.
    virtual int MsgBox(const QString &mensaje, int estilo = vbOKOnly, const QString &titulo = QString()) = 0;
    // Returns the typed text, or "" when cancelled.
    virtual QString InputBox(const QString &mensaje, const QString &titulo = QString(),
                             const QString &porDefecto = QString()) = 0;
    // An input box whose answer can hold at most largoMaximo characters (the width of the
    // column it fills). This default cuts the answer; the Qt service stops the typing there.
    virtual QString InputBoxLimitado(const QString &mensaje, int largoMaximo, const QString &titulo = QString(),
                                     const QString &porDefecto = QString())
    {
        return InputBox(mensaje, titulo, porDefecto).left(largoMaximo);
    }
    // colorVB in and out as a colour value with red in the low byte; false when cancelled. An empty
    // title means the dialog's own.
    virtual bool ElegirColor(long &colorVB, const QString &titulo = QString()) = 0;
    // Filter in the "Description|*.ext|..." form; returns "" when cancelled.
    virtual QString AbrirArchivo(const QString &titulo, const QString &filtro,
                                 const QString &carpetaInicial = QString()) = 0;
    // Shows the printer dialog and prints the image once per copy chosen; false when cancelled.
    virtual bool ImprimirImagen(const QImage &imagen, const QString &titulo = QString()) = 0;
};

// The service in use. Until one is installed, a fake that answers the default is used.
ServicioDialogos &Dialogos();
// Installs a service (not owned); nullptr goes back to the default.
void EstableceDialogos(ServicioDialogos *servicio);
// The service installed with EstableceDialogos, or nullptr while the default is in use.
ServicioDialogos *DialogosInstalado();

// "End the program at once". The default ends the process; tests install a handler that throws.
void FinalizaPrograma(int codigo = 0);
void EstableceFinalizador(std::function<void(int)> finalizador);
// The handler installed with EstableceFinalizador; empty while the default is in use.
std::function<void(int)> FinalizadorActual();

} // namespace plataforma
