// The editor's right-button lookups through the real lookup dialogs: the list of units and
// the family tree shown modally, driven by keys, and what they return landing in the boxes.
#include "entornoposicion.h"
#include "../lookup/preparaconsultas.h"

#include "database/sesion.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "position/consultasposicionreales.h"
#include "position/frmverdatosposicion.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using plataforma::TipoDialogo;

namespace {

// Keys as the user types them in a lookup's search box: after a click in the box, to the widget
// that has the focus (the combo box keeps them from its line edit).
void EnfocaCaja(QComboBox *caja)
{
    QWidget *foco = QApplication::focusWidget();
    if (foco != caja && foco != caja->lineEdit())
        QTest::mouseClick(caja->lineEdit(), Qt::LeftButton);
}

void EscribeEnCaja(QComboBox *caja, const QString &texto)
{
    EnfocaCaja(caja);
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void TeclaEnCaja(QComboBox *caja, Qt::Key tecla)
{
    EnfocaCaja(caja);
    QTest::keyClick(QApplication::focusWidget(), tecla);
}

class ConsultasReales : public EntornoPosicion {
protected:
    void SetUp() override
    {
        EntornoPosicion::SetUp();
        PreparaConsultas();
        mAnteriores = ConsultasInstaladas();
        ConsultasPosicionReales::Instala();
    }
    void TearDown() override
    {
        EstableceConsultas(mAnteriores);
        OlvidaConsultas();
        EntornoPosicion::TearDown();
    }

    // A right click on the box, as the user makes it; accion drives the lookup it opens.
    template <class Dialogo, class Accion>
    void ConsultaConBotonDerecho(QLineEdit *caja, Accion accion)
    {
        bool visto = false;
        CuandoSeAbra<Dialogo>([&](Dialogo &d) {
            visto = true;
            d.activateWindow();
            // Keys go to the focus widget only once the lookup is the active window.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            accion(d);
        });
        QTest::mouseClick(caja, Qt::RightButton);
        EXPECT_TRUE(visto) << "no lookup was shown";
        EXPECT_EQ(QApplication::activeModalWidget(), caja->window());   // the lookup is gone
    }

    ConsultasPosicion *mAnteriores = nullptr;
};

TEST_F(ConsultasReales, UnidadDeLaListaConTipeoYEnter)
{
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    ConsultaConBotonDerecho<Lib_FrmCons3>(v->txtfields[3], [&](Lib_FrmCons3 &d) {
        EXPECT_EQ(d.windowTitle(), "Consulta...");
        EXPECT_TRUE(d.SqlOriginal().contains("V_ta_unidad", Qt::CaseInsensitive)) << d.SqlOriginal().toStdString();
        EXPECT_EQ(d.Modelo().CantidadFilas(), Valor("SELECT COUNT(*) FROM V_TA_UNIDAD").toInt());
        EscribeEnCaja(d.CmbSearch[0], "Ki");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Return);
    });
    EXPECT_EQ(v->txtfields[3]->text(), "KG");
    EXPECT_EQ(v->LblDesc[3]->text(), "Kilogramos");
    EXPECT_NE(v->focusWidget(), v->txtfields[3]);   // validated as Enter, the focus moved on
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);

    // Esc cancels the lookup: as a cancelled lookup does, the box is emptied and validated.
    ConsultaConBotonDerecho<Lib_FrmCons3>(v->txtfields[3], [&](Lib_FrmCons3 &d) {
        EscribeEnCaja(d.CmbSearch[0], "Ca");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Escape);
    });
    EXPECT_EQ(v->txtfields[3]->text(), "");
    EXPECT_EQ(Mensajes(), QStringList({"Aviso al operador...| Codigo de Unidad Inexistente!"}));
    EXPECT_EQ(v->focusWidget(), v->txtfields[3]);
    EXPECT_TRUE(v->isVisible());   // the Esc of the lookup does not reach the editor
}

TEST_F(ConsultasReales, FamiliaDelArbolYUnidadSeGuardan)
{
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    ConsultaConBotonDerecho<Lib_FrmCons3Tree>(v->txtfields[7], [&](Lib_FrmCons3Tree &d) {
        EXPECT_EQ(d.TreeV->topLevelItem(0)->text(0), "Consulta...");
        EscribeEnCaja(d.CmbSearch[0], "gase");
        ASSERT_NE(d.TreeV->currentItem(), nullptr);
        EXPECT_EQ(d.TreeV->currentItem()->text(0), "0201 - Gaseosas");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Return);
    });
    EXPECT_EQ(v->txtfields[7]->text(), "0201");
    EXPECT_EQ(v->LblDesc[4]->text(), "Gaseosas");

    ConsultaConBotonDerecho<Lib_FrmCons3>(v->txtfields[3], [&](Lib_FrmCons3 &d) {
        EscribeEnCaja(d.CmbSearch[0], "caj");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Return);
    });
    EXPECT_EQ(v->txtfields[3]->text(), "CJ");
    EXPECT_EQ(v->LblDesc[3]->text(), "Cajas");
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);

    mDialogos.EncolaRespuesta(plataforma::vbYes);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Filas("SELECT IDUNIDAD, IDFAMILIA FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1A'"),
              QStringList({"CJ|0201"}));
}

TEST_F(ConsultasReales, EscEnLaConsultaVaciaLaCajaYSuDescripcion)
{
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    ASSERT_EQ(v->LblDesc[2]->text(), "Alimentos");
    ConsultaConBotonDerecho<Lib_FrmCons3>(v->txtfields[4], [&](Lib_FrmCons3 &d) {
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Escape);
    });
    EXPECT_EQ(v->txtfields[4]->text(), "");
    EXPECT_EQ(v->LblDesc[2]->text(), "...");

    ConsultaConBotonDerecho<Lib_FrmCons3Tree>(v->txtfields[7], [&](Lib_FrmCons3Tree &d) {
        EscribeEnCaja(d.CmbSearch[0], "limpieza");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Return);
    });
    ASSERT_EQ(v->txtfields[7]->text(), "03");
    ASSERT_EQ(v->LblDesc[4]->text(), "Limpieza");
    ConsultaConBotonDerecho<Lib_FrmCons3Tree>(v->txtfields[7], [&](Lib_FrmCons3Tree &d) {
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Escape);
    });
    EXPECT_EQ(v->txtfields[7]->text(), "");
    EXPECT_EQ(v->LblDesc[4]->text(), "...");
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
    EXPECT_TRUE(v->isVisible());
}

TEST_F(ConsultasReales, UnEditorAbiertoSoloUsaLasConsultasReales)
{
    // Started alone, without the program's session or lookups, the editor installs the real ones.
    EstableceConsultas(nullptr);
    gIdSesion = 0;
    auto v = AbreVentana("0001", "A1A");
    EXPECT_NE(dynamic_cast<ConsultasPosicionReales *>(ConsultasInstaladas()), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    ConsultaConBotonDerecho<Lib_FrmCons3>(v->txtfields[3], [&](Lib_FrmCons3 &d) {
        EscribeEnCaja(d.CmbSearch[0], "Un");
        TeclaEnCaja(d.CmbSearch[0], Qt::Key_Return);
    });
    EXPECT_EQ(v->txtfields[3]->text(), "UN");
    EXPECT_EQ(v->LblDesc[3]->text(), "Unidades");

    // Lookups already in place (the program's, or a test's) are kept.
    ConsultasPosicionFalsas falsas;
    EstableceConsultas(&falsas);
    gIdSesion = 0;
    AbreVentana("0001", "A1A");
    EXPECT_EQ(ConsultasInstaladas(), &falsas);
}

} // namespace
