#pragma once
// The start-up window: it runs the start-up sequence, lists the depots and opens the chosen
// depot's diagram ("Ver Diagrama"). Closing it stamps the session's exit time.
#include "app/modglobal.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class UtilNet;

class FrmQuivera : public QWidget {
    Q_OBJECT
public:
    // Opens the depot view of a depot modally (installed by the diagram layer).
    using AbridorDeposito = std::function<void(const QString &deposito, const QString &descripcion)>;

    explicit FrmQuivera(QWidget *parent = nullptr);
    ~FrmQuivera() override;

    // The window alive, or nullptr: the diagram views read the chosen depot from it.
    static FrmQuivera *Actual();
    static void EstableceAbridorDeposito(AbridorDeposito abridor);

    // The chosen depot: code (the last four characters of the item) and description.
    QString lgDeposito;
    QString lgDepositoDescripcion;

    // The load: start-up sequence, levels, depot list, first depot, toolbar. Returns the
    // start-up's result; the window is only usable after Correcto.
    ModGlobal::ResultadoInicio Form_Load(const QString &parametros = QString());

    void Inicializa();
    void AbrirRecordset(const QString &tabla);
    void DetalleOn();
    void InicializaDetalle();

    // Toolbar word: "CERRAR" (any case, blanks around) closes the window.
    void UtilNet1_Click(QString &boton);

    QComboBox *CmbDeposito;
    QPushButton *CmdGenerar;

public slots:
    void CmbDeposito_Click();
    void CmdGenerar_Click();

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void LlenarDepositos();
    void Form_Unload();
    void EstableceToolbar(const QList<bool> &habilitados);

    QLabel *Picture1;
    QLabel *lblPaso1[2];
    UtilNet *UtilNet1;
    std::unique_ptr<ADODB::Recordset> mRecordset;
    QString mTabla;
    bool mDescargada = false;
};
