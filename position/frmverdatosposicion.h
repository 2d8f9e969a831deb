#pragma once
// "Datos de la Posicion": the modal window that edits one stored position. The rules live in
// EditorPosicion; the window shows its state, passes on what the user types, clicks and
// presses, and moves the focus.
#include "position/editorposicion.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class frmVerDatosPosicion : public QDialog {
    Q_OBJECT
public:
    explicit frmVerDatosPosicion(QWidget *padre = nullptr);

    // Public inputs, set by the opener before Form_Load.
    QString eIdDeposito;
    QString eIdPosicion;
    QString eDepositoDescripcion;

    // The opening: the running session reused (a start without one runs the start-up
    // sequence), the level settings read again, the record loaded. False when no session
    // could be started; the window is then not to be shown.
    bool Form_Load();

    // Opens a fresh window modally on the inputs; what it saved, when it saved.
    static std::optional<EditorPosicion::Guardado> Muestra(const QString &deposito, const QString &posicion,
                                                           const QString &descripcionDeposito);
    // Makes "Ver Datos" of the depot view open this window.
    static void Instala();

    EditorPosicion &Editor() { return mEditor; }
    // What the window saved before closing.
    std::optional<EditorPosicion::Guardado> Guardado() const { return mGuardado; }

    void cmdAceptar_Click();
    void cmdCancelar_Click();
    // The lookup of the box at the current index, then treated as Enter in that box.
    void MostrarConsulta();

    std::array<QLineEdit *, EditorPosicion::CantidadCampos> txtfields{};
    std::array<QLabel *, EditorPosicion::CantidadCampos> Label1{};
    std::array<QLabel *, EditorPosicion::CantidadDescripciones> LblDesc{};
    std::array<QPushButton *, EditorPosicion::CantidadMarcas> ChkFields{};
    QGroupBox *FrameReserva = nullptr;
    QLabel *lblStockCaption = nullptr;
    QLabel *lblStock = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblDisponible = nullptr;
    QProgressBar *PgrCapacidad = nullptr;
    QPushButton *cmdAceptar = nullptr;
    QPushButton *cmdCancelar = nullptr;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // The window itself handles no key: Enter and Esc press no button.
    void keyPressEvent(QKeyEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void Refresca();
    void txtfields_GotFocus(int indice);
    void txtfields_LostFocus(int indice);
    void txtfields_KeyDown(int indice, int codigoTecla);
    // False when the character is cancelled.
    bool txtfields_KeyPress(int indice, QKeyEvent *evento);
    void ChkFields_Click(int indice);
    void Form_Unload();

    EditorPosicion mEditor;
    std::optional<EditorPosicion::Guardado> mGuardado;
    bool mRefrescando = false;
    bool mDescargada = false;
};
