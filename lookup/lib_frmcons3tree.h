#pragma once
// The tree lookup dialog: the rows of a statement as a tree of hierarchical codes (product
// families through their own statement, any other statement by code prefixes). Typing finds
// a node by code or description, F5 narrows by description, a tick spreads six generations
// down, and Accept returns the chosen code after checking it exists, or the ticked codes.
// The nodes live in ArbolConsulta; this class is the widgets.
#include "lookup/arbolconsulta.h"
#include "lookup/coleccion.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Lib_FrmCons3Tree : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3Tree(QWidget *parent = nullptr);
    ~Lib_FrmCons3Tree() override;

    // ---- public members ----
    QString Sql;
    QString CampoDevuelto;     // "IDFAMILIA", "IDPOSICION" or "CODIGO"
    bool CheckBoxes = false;
    QVariant ValorDevuelto;
    Coleccion Valores;

    // ---- controls ----
    QTreeWidget *TreeV = nullptr;
    QList<QComboBox *> CmbSearch;
    QPushButton *cmdAceptar = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QPushButton *CmdNueva = nullptr;
    QFrame *Frame1 = nullptr;
    QWidget *picFields = nullptr;
    QLabel *lblFieldName = nullptr;
    QMenu *MNU_Emergente = nullptr;

    void Form_Load();
    void Form_Unload();
    void ArmarTreeVFamilias();
    void ArmarTreeVAutomatico();
    void CmbSearch_Change(int Index);
    void CmbSearch_KeyDown(int Index, int &KeyCode, int Shift);
    void TreeV_NodeCheck(int nodo);
    void cmdAceptar_Click();
    void cmdCancelar_Click();
    void CmdNueva_Click();
    void reject() override;

    const ArbolConsulta &Arbol() const { return mArbol; }
    // The widget item of a node, and the node of the selected item (-1: none).
    QTreeWidgetItem *Item(int nodo) const { return mItems[size_t(nodo)]; }
    int NodoSeleccionado() const;
    const QString &SqlBase() const { return mSqlBase; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // The user starts in the first search box.
    void showEvent(QShowEvent *evento) override;

private:
    // Builds the widget items from the nodes, detached from the tree until the end.
    void MuestraNodos();
    void Recorre(const QString &sql, bool familias, const QString &rutina);

    ArbolConsulta mArbol;
    std::vector<QTreeWidgetItem *> mItems;
    QString mSqlBase, mSqlFinal;
    bool mActualizando = false;
};
