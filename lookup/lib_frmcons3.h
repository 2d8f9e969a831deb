#pragma once
// The list lookup dialog: runs one SELECT and shows its rows with one search box above each
// column. Typing searches ahead, F5 narrows the statement, "Nueva Busqueda" goes back to the
// first one; Accept and Cancel only hide the window: the lookup driver reads the results and
// unloads it. What it shows and decides lives in ModeloConsulta; this class is the widgets.
#include "lookup/coleccion.h"
#include "lookup/modeloconsulta.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class DB_Dll;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QTreeView;
class TablaConsultaQt;

class Lib_FrmCons3 : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3(QWidget *parent = nullptr);
    ~Lib_FrmCons3() override;

    // ---- public variables ----
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QString Sql;                   // changed by every load, by F5 and by "Nueva Busqueda"
    QString CampoDevuelto;
    Coleccion CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;           // not read by the dialog
    QVariant ValorDevuelto;
    QString FiltroInicial;
    QString CampoBusqueda;         // not read by the dialog
    bool OrdenarPorLwv = false;
    Coleccion Valores;
    Coleccion Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;        // save the column widths when unloading
    bool UsarUDBC = false;         // read through the second gateway object

    // ---- operations ----
    void CalcularAncho();
    void Encolumnar();
    void Leer(long Cdesde = 1, long Cuantas = 0);
    int Busqueda(long Clave, const QString &QueValor) const { return mModelo.Busqueda(int(Clave), QueValor); }
    int IndiceColumna(const QString &Columna) const { return mModelo.IndiceColumna(Columna); }

    // The load: also run by F5 and by "Nueva Busqueda".
    void Form_Load();
    // The unload: the widths saved when GrabarCfg, the rows removed.
    void Form_Unload();
    // The rows of a picker: one column captioned titulo; marcas ticks rows (may be empty). The
    // dialog is made letras * 120 twips wide, wider when its texts need it, at most the screen.
    void CargaOpciones(const QString &titulo, const QStringList &items, const QList<bool> &marcas, int letras);
    // Every check mark cleared.
    void LimpiaMarcas();

    // ---- controls ----
    QWidget *picFields = nullptr;
    QList<QComboBox *> CmbSearch;
    QTreeView *ListView1 = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QFrame *Frame1 = nullptr;
    QPushButton *cmdAceptar = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QPushButton *CmdNueva = nullptr;
    QPushButton *CmdNuevo = nullptr;
    QPushButton *CmdTodos = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblFieldName = nullptr;
    QMenu *MNU_Emergente = nullptr;

    // ---- read by tests and the driver ----
    ModeloConsulta &Modelo() { return mModelo; }
    const QString &TablaConsulta() const { return mTablaConsulta; }
    const QString &SqlOriginal() const { return mSqlOriginal; }
    const QString &SqlBase() const { return mSqlBase; }
    int IndiceBusquedaActual() const { return mIndiceBusqueda; }
    // Display position of the selected row, -1 when none.
    int FilaSeleccionada() const;
    void SeleccionaFila(int posicion);
    // The model's rows were changed from outside: the view shows them again.
    void RefrescaFilas();

    // Event handlers.
    void cmdAceptar_Click();
    void cmdCancelar_Click();
    void CmdNueva_Click();
    void CmdNuevo_Click();
    void CmdTodos_Click();
    void CmbSearch_Change(int Index);
    void CmbSearch_KeyDown(int Index, int &KeyCode, int Shift);
    void ListView1_KeyDown(int &KeyCode, int Shift);
    void ListView1_ColumnClick(int columna);
    void Form_KeyDown(int &KeyCode, int Shift);
    void HScroll1_Change(int valor);

    void reject() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // The user starts in the first search box.
    void showEvent(QShowEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void CreaControles();
    QComboBox *CreaCaja(int indice);
    void Form_Resize();
    void LeerAnchosColumnas();
    void GrabarAnchosColumnas();
    void AlineaCajas();
    void IndicaOrden();
    DB_Dll &Gateway();

    ModeloConsulta mModelo;
    TablaConsultaQt *mTabla = nullptr;
    QWidget *mArea = nullptr;            // the visible part of picFields
    QString mTablaConsulta;
    QString mSqlBase, mSqlOriginal, mSqlFinal;
    int mIndiceBusqueda = 0;
    bool mCargando = false;
    bool mOpciones = false;   // a picker: its one column fills the list
};

// The second gateway object, used only by the list dialog when UsarUDBC is set; created on
// first use and connected with the shared gateway's parameters.
DB_Dll &gBaseDatosUDBC();
void LiberaBaseDatosUDBC();
