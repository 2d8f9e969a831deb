// The tree lookup dialog through the driver: both builders on a demo database, type-ahead,
// F5, tick spreading and the checked result of Accept.
#include "entornoconsulta.h"

#include "app/dll_display.h"
#include "app/lbf_ctrldisplay.h"
#include "database/db_dll.h"
#include "lookup/avisodemora.h"
#include "lookup/lib_frmcons3tree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using plataforma::TipoDialogo;

namespace {

// Adds two-level family codes, one cost centre and two accounts on top of the demo lookup
// environment.
class Arbol : public EntornoConsulta {
protected:
    void SetUp() override
    {
        EntornoConsulta::SetUp();
        // Each code except 0301 has its two-character prefix in the table, so 0301's parent shows
        // which rule the builder applies.
        Ejecuta("DELETE FROM TA_FAMILIAS; INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES "
                "('01', 'Lacteos'), ('0101', 'Quesos'), ('02', 'Bebidas'), ('0201', 'Vinos'), ('0301', 'Sueltas');"
                "DELETE FROM TA_CCOSTO; INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('10', 'Centro diez');"
                "DELETE FROM MA_CUENTAS; INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('10', 'Cuenta diez'), "
                "('11', 'Cuenta once');");
    }
    // Tree keys are the code with "A" in front. The result is "?" when no node has the code, and
    // otherwise the parent node's code.
    static QString Padre(Lib_FrmCons3Tree &d, const QString &codigo)
    {
        const ArbolConsulta &a = d.Arbol();
        const int n = a.Busca("A" + codigo);
        return n < 0 ? "?" : a.Codigo(a.Nodo(n).Padre);
    }
};

} // namespace

// The same families are built twice: once from the V_TA_FAMILIAS view and once from TA_FAMILIAS
// with an order by. The two builds disagree only on where 0301 hangs.
TEST_F(Arbol, FamiliasYAutomaticoEligenPadres)
{
    AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
        // Six nodes: the "Consulta..." root and the five families.
        EXPECT_EQ(d.Arbol().Cantidad(), 6);
        EXPECT_EQ(Padre(d, "0101"), "01");
        EXPECT_EQ(Padre(d, "0201"), "02");
        EXPECT_EQ(Padre(d, "0301"), "02");   // the greatest shorter, smaller code
        EXPECT_EQ(d.TreeV->topLevelItem(0)->text(0), "Consulta...");
        // Typing "vin" in the first box makes the node whose description matches, Vinos, the
        // current item.
        Escribe(d.CmbSearch[0]->lineEdit(), "vin");
        EXPECT_EQ(d.TreeV->currentItem()->text(0), "0201 - Vinos");
        // Return accepts the dialog, which returns the IDFAMILIA of the current node.
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_Return);
    });
    gConsultas().CampoDevuelto = "IDFAMILIA";
    // The last argument true asks for the tree dialog instead of the list.
    gConsultas().ConsultaSearch("select IdFamilia, Descripcion from V_TA_FAMILIAS", "", "", "", "", true);
    EXPECT_EQ(mostrados, 1);
    EXPECT_EQ(gConsultas().ValorDevuelto, "0201");
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);

    AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
        EXPECT_EQ(Padre(d, "0101"), "01");
        EXPECT_EQ(Padre(d, "0301"), "");   // no 03: under the root
        QLineEdit *caja = d.CmbSearch[0]->lineEdit();
        Escribe(caja, "o");
        Tecla(caja, Qt::Key_F5);
        // F5 puts the typed text between % signs as a like condition on Descripcion, placed before
        // the order by.
        EXPECT_EQ(d.Sql, "select IdFamilia, Descripcion from TA_FAMILIAS  where Descripcion like '%o%' order by IdFamilia");
        EXPECT_EQ(d.Arbol().Cantidad(), 4);   // the root, Lacteos, Quesos, Vinos
        // A lone quote is typed; the rebuilt tree must still load without an error box.
        Escribe(caja, "'");
        Tecla(caja, Qt::Key_F5);
        EXPECT_EQ(d.Arbol().Cantidad(), 1);   // a quote is searched for, not a broken statement
        d.cmdCancelar->click();
    });
    gConsultas().CampoDevuelto = "IDFAMILIA";
    gConsultas().ConsultaSearch("select IdFamilia, Descripcion from TA_FAMILIAS order by IdFamilia", "", "", "", "", true);
    EXPECT_EQ(gConsultas().ValorDevuelto, "");
    EXPECT_FALSE(gConsultas().Valores.has_value());
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
}

TEST_F(Arbol, MarcasSeExtiendenYSeDevuelven)
{
    // Set before the call, so the test can see that a tree lookup leaves Cantidades as it was.
    gConsultas().Cantidades = QStringList{"de la lista"};
    AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
        QTreeWidgetItem *raiz = d.TreeV->topLevelItem(0);
        // Changing the root's state fires the same change a click does, and the tree spreads it to
        // every descendant.
        raiz->setCheckState(0, Qt::Checked);   // as a click on its box does
        EXPECT_EQ(d.Item(d.Arbol().Busca("A0101"))->checkState(0), Qt::Checked);
        // Unchecking 02 spreads to 0201 and also to 0301, which this build places under 02.
        d.Item(d.Arbol().Busca("A02"))->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(d.Item(d.Arbol().Busca("A0201"))->checkState(0), Qt::Unchecked);
        EXPECT_EQ(d.Item(d.Arbol().Busca("A0301"))->checkState(0), Qt::Unchecked);
        QTest::mouseClick(d.cmdAceptar, Qt::LeftButton);
    });
    gConsultas().Checks = true;
    gConsultas().CampoDevuelto = "IDFAMILIA";
    gConsultas().ConsultaSearch("select IdFamilia, Descripcion from V_TA_FAMILIAS", "", "", "", "", true);
    // The checked nodes come back with the root's empty code first, then 01 and 0101; 02 and its
    // children were unchecked.
    EXPECT_EQ(gConsultas().Valores, Coleccion(QStringList({"", "01", "0101"})));
    EXPECT_EQ(gConsultas().Cantidades, Coleccion(QStringList{"de la lista"}));   // a tree leaves it alone
}

TEST_F(Arbol, CodigoBuscaEnCentrosYCuentas)
{
    // Each pair is a typed code and the value expected back. Code 12 has no node, so the root's
    // empty code is expected.
    const std::pair<const char *, const char *> casos[] = {{"10", "10"}, {"11", "11"}, {"12", ""}};
    // Cost centres are reset to the single row 10; MA_CUENTAS keeps 10 and 11 from SetUp.
    Ejecuta("DELETE FROM TA_CCOSTO; INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('10', 'Centro diez');");
    for (const auto &c : casos) {
        AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
            Escribe(d.CmbSearch[0]->lineEdit(), c.first);
            const int nodo = d.Arbol().Busca(QStringLiteral("A") + c.first);
            if (nodo < 0) {
                // A code in no table: the root selected, its empty code looked up.
                d.TreeV->setCurrentItem(d.TreeV->topLevelItem(0));
            }
            // Accept returns the CODIGO of the current node.
            d.cmdAceptar->click();
        });
        gConsultas().CampoDevuelto = "CODIGO";
        gConsultas().ConsultaSearch("select CODIGO, DESCRIPCION from MA_CUENTAS", "", "", "", "", true);
        EXPECT_EQ(gConsultas().ValorDevuelto, c.second) << c.first;
    }
}

TEST_F(Arbol, FamiliasEnUnaLecturaDanLosPadresDeLaSubconsulta)
{
    // Codes of every length, blanks, case, gaps and flat runs: each family hangs where the
    // database's own choice (the greatest shorter, smaller code) puts it.
    Ejecuta("DELETE FROM TA_FAMILIAS; INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES "
            "('01', 'a'), ('0101', 'b'), ('010101', 'c'), ('0102', 'd'), ('02', 'e'), ('0301', 'f'), ('1', 'g'), "
            "('10', 'h'), ('A', 'i'), ('a1', 'j'), (' B', 'k'), ('B1', 'l'), ('Ñ', 'm'), ('N1', 'n'), ('O', 'o'), "
            "('Ña', 'p'), ('0001', 'q'), ('0002', 'r'), ('0003', 's'), ('Z9 ', 't'), ('Z9Z', 'u')");
    // Maps each family to the parent that the database's own correlated subquery picks; the tree
    // is checked against this.
    QMap<QString, QString> esperado;
    {
        ADODB::Recordset rs;
        // A server-dialect statement with TOP and an @-prefixed view. Column 2, aliased relative,
        // holds the parent code.
        QString sql = "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, "
                      "(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  "
                      " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
                      "Len(LTrim(RTrim(b.IdFamilia)))) "
                      " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia";
        // Forward-only and read-only, because the rows are read once from start to end.
        gBaseDatos().AbrirRecordset(sql, rs, &gBaseDatos().gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
        for (; !rs.EOF_(); rs.MoveNext())
            esperado.insert(rs.Fields(0).Value().toString(), rs.Fields(2).Value().toString());
        gBaseDatos().CierraRecordset(rs);
    }
    // 21 distinct codes were inserted and the subquery skips only empty codes, so each one has an
    // entry.
    ASSERT_EQ(esperado.size(), 21);
    AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
        // 22 nodes: the 21 families and the root.
        ASSERT_EQ(d.Arbol().Cantidad(), 22);
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            EXPECT_EQ(Padre(d, it.key()), it.value()) << it.key().toStdString();
        // In this build too, 0301 hangs under 02, as with the view build in the first test.
        EXPECT_EQ(Padre(d, "0301"), "02");
        d.cmdCancelar->click();
    });
    gConsultas().CampoDevuelto = "IDFAMILIA";
    gConsultas().ConsultaSearch("select IdFamilia, Descripcion from V_TA_FAMILIAS", "", "", "", "", true);
    EXPECT_EQ(mostrados, 1);
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
}

TEST_F(Arbol, EsperaLargaMuestraElAviso)
{
    // Any wait longer than the threshold shows the notice while the tree is built, and the
    // notice goes once the tree is there (here the threshold is 0: every wait is long).
    AvisoDemora::EstableceUmbral(0);
    QStringList vistos;   // what each look found, repeats left out
    // An interval of 0 fires whenever the event loop runs, including the loops that run while the
    // tree is built, so the notice is sampled during each build.
    QTimer mira;
    mira.setInterval(0);
    QObject::connect(&mira, &QTimer::timeout, [&] {
        Lbf_CtrlDisplay *v = gAvisoConsulta().Ventana();
        // Only the text before the first colon of the first label is kept, so label text that
        // differs after a colon still counts as one entry.
        const QString visto = v && v->isVisible() ? v->LblCtrol[0]->text().section(':', 0, 0) : QString("nada");
        // Consecutive repeats are dropped, so each showing of the notice is recorded once.
        if (vistos.isEmpty() || vistos.last() != visto)
            vistos.append(visto);
    });
    mira.start();
    AlMostrarArbol([&](Lib_FrmCons3Tree &d) {
        // The tree is already built when the action runs, so its notice is gone.
        EXPECT_EQ(gAvisoConsulta().Ventana(), nullptr);
        Clic(d.CmbSearch[0]);
        // F5 with the focus in the search box rebuilds the tree, which is the second build that
        // should show the notice.
        TeclaAlFoco(Qt::Key_F5);   // the families tree built again
        EXPECT_EQ(gAvisoConsulta().Ventana(), nullptr);
        d.cmdCancelar->click();
    });
    gConsultas().ConsultaSearch("select IdFamilia, Descripcion from V_TA_FAMILIAS", "", "", "", "", true);
    mira.stop();
    // The threshold goes back to 1000, so later lookups do not show the notice.
    AvisoDemora::EstableceUmbral(1000);
    // Two showings: the build when the dialog opened and the F5 rebuild.
    EXPECT_EQ(vistos.count("Armando el arbol"), 2) << vistos.join(" / ").toStdString();
}
