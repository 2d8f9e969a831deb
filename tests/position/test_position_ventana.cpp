// "Datos de la Posicion" offscreen on the demo database, driven through its boxes, keys,
// mouse buttons and buttons, with the scripted dialog service and lookups; and "Ver Datos"
// of the depot view opening it.
#include "entornoposicion.h"

#include "app/modglobal.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "position/frmverdatosposicion.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using plataforma::TipoDialogo;

namespace {

// Fixture that drives the position window straight through its widgets: keys go to the box named,
// not to whatever holds the focus, and the box's own palette is read to check the focus colouring.
class Ventana : public EntornoPosicion {
protected:
    // Sends Return to the given widget itself, so a test can make a box validate whether or not
    // that box holds the focus.
    void Enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    // Replaces the box's text by typing, as the user does.
    void Escribe(QLineEdit *t, const QString &texto)
    {
        // The focus comes first so the window's focus-in handling runs (colouring and selecting
        // the box); selectAll and Delete then empty it, so the typed text replaces the old one. No
        // Return is sent, so the box's Enter validation does not run here; the typed value still
        // reaches the save, as the failed-save test shows.
        t->setFocus();
        t->selectAll();
        QTest::keyClick(t, Qt::Key_Delete);
        QTest::keyClicks(t, texto);
    }
    // Base is the box's background and Text its letters, read from the widget's own palette, which
    // the window changes as the focus enters and leaves.
    QColor Fondo(QLineEdit *t) { return t->palette().color(QPalette::Base); }
    QColor Letra(QLineEdit *t) { return t->palette().color(QPalette::Text); }
    // Takes the first value of the query as an int; a null or non-numeric value gives 0, as
    // QVariant::toInt does.
    int Cuenta(const QString &sql) { return Valor(sql).toInt(); }
};

} // namespace

TEST_F(Ventana, AbreUnaPosicionGuardada)
{
    // Position A1A of depot 0001 in the demo data; the expectations below rest on its stored
    // values: capacity 1000, unit UN, group 01, entry order 1 and a stock of 15.5.
    auto v = AbreVentana("0001", "A1A");
    EXPECT_EQ(v->windowTitle(), "Datos de la Posicion");
    QStringList etiquetas, textos;
    for (int i = 0; i < EditorPosicion::CantidadCampos; ++i) {
        etiquetas << v->Label1[i]->text();
        textos << v->txtfields[i]->text();
        // For a stored position only the code box, index 0, is disabled, so its key cannot be
        // changed.
        EXPECT_EQ(v->txtfields[i]->isEnabled(), i != 0);
    }
    EXPECT_EQ(etiquetas, QStringList({"Código", "Descripción", "Capacidad", "Unidad Stock", "Rubro", "Marca", "Articulo",
                                      "Familia", "Orden Ingreso"}));
    EXPECT_EQ(textos, QStringList({"A1A", "Posicion A1A", "1000", "UN", "01", "", "", "", "1"}));
    EXPECT_EQ(v->txtfields[0]->maxLength(), 25);
    EXPECT_EQ(v->txtfields[7]->maxLength(), 15);
    EXPECT_EQ(v->FrameReserva->title(), "Reservado (Complete una de las 4 opciones)");
    EXPECT_EQ(v->LblDesc[3]->text(), "Unidades");
    EXPECT_EQ(v->LblDesc[2]->text(), "Alimentos");
    EXPECT_EQ(v->LblDesc[0]->text(), "...");
    EXPECT_EQ(QStringList({v->ChkFields[0]->text(), v->ChkFields[1]->text(), v->ChkFields[2]->text()}),
              QStringList({"Habilitado", "Picking", "Titulo"}));
    EXPECT_TRUE(v->ChkFields[1]->isChecked());
    EXPECT_FALSE(v->ChkFields[2]->isChecked());
    EXPECT_EQ(v->ChkFields[2]->toolTip(), "No Es Titulo, Recibe movimientos");
    // Available is capacity minus stock: 1000 - 15.5 = 984.5.
    EXPECT_EQ(v->lblStock->text(), "15.5");
    EXPECT_EQ(v->lblDisponible->text(), "984.5");
    EXPECT_EQ(v->PgrCapacidad->maximum(), 1000);
    // The bar holds whole numbers, so the 15.5 used shows as 16.
    EXPECT_EQ(v->PgrCapacidad->value(), 16);
    EXPECT_EQ(v->PgrCapacidad->toolTip(), "Capacidad Utilizada");
    EXPECT_EQ(v->cmdAceptar->toolTip(), "Guarda las modificaciones hechas");
    EXPECT_EQ(v->cmdCancelar->toolTip(), "Cierra esta ventana");
    // With no default button, Return in a box reaches the box's own validation instead of pressing
    // Aceptar.
    EXPECT_FALSE(v->cmdAceptar->isDefault() || v->cmdAceptar->autoDefault() || v->cmdCancelar->autoDefault());

    // Flags: the click changes the captions and tooltips.
    QTest::mouseClick(v->ChkFields[0], Qt::LeftButton);
    QTest::mouseClick(v->ChkFields[2], Qt::LeftButton);
    EXPECT_EQ(v->ChkFields[0]->text(), "Bloqueado");
    EXPECT_EQ(v->ChkFields[2]->toolTip(), "Es Titulo, No puede Recibir movimientos");

    // Tab order from the description: capacity, unit, entry order, group, brand, family, article.
    QStringList orden;
    // Walks Qt's focus chain from the description box, keeping only widgets that take Tab focus,
    // until twelve names are gathered.
    for (QWidget *w = v->txtfields[1]; orden.size() < 12; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            orden << w->objectName();
    // The boxes follow the listed field order, not their indexes: entry order (8) comes right
    // after the unit (3), and the article (6) after the family (7).
    EXPECT_EQ(orden.mid(0, 12), QStringList({"txtfields_1", "txtfields_2", "txtfields_3", "txtfields_8", "txtfields_4",
                                             "txtfields_5", "txtfields_7", "txtfields_6", "ChkFields_0", "ChkFields_1",
                                             "ChkFields_2", "cmdAceptar"}));
}

TEST_F(Ventana, FocoColoreaYSeleccionaLaCaja)
{
    auto v = AbreVentana("0001", "A1A");
    // setFocus only gives the focus, and with it the focus colours, once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    v->txtfields[1]->setFocus();
    EXPECT_EQ(Fondo(v->txtfields[1]), QColor(0, 255, 255));
    EXPECT_EQ(Letra(v->txtfields[1]), QColor(255, 0, 0));
    // The focus-in selects the whole text, so the next keys replace it.
    EXPECT_EQ(v->txtfields[1]->selectedText(), "Posicion A1A");
    // Enter validates and moves on; the box left is white again, its text keeps its colour.
    Enter(v->txtfields[1]);
    EXPECT_EQ(QApplication::focusWidget(), v->txtfields[2]);
    // Leaving the box restores only the background; the red letters stay.
    EXPECT_EQ(Fondo(v->txtfields[1]), QColor(255, 255, 255));
    EXPECT_EQ(Letra(v->txtfields[1]), QColor(255, 0, 0));
    EXPECT_EQ(Fondo(v->txtfields[2]), QColor(0, 255, 255));

    // A refused box keeps the focus; Esc does nothing.
    Escribe(v->txtfields[2], "-1");
    Enter(v->txtfields[2]);
    EXPECT_EQ(Mensajes(), QStringList({"Aviso al operador...| La capacidad debe ser Mayor o igual a 0"}));
    EXPECT_EQ(QApplication::focusWidget(), v->txtfields[2]);
    // Esc to the box and to the window, and Return to the window: none closes the window or clears
    // the refused "-1", and the single message count shows no second warning was raised.
    QTest::keyClick(v->txtfields[2], Qt::Key_Escape);
    QTest::keyClick(v.get(), Qt::Key_Escape);
    QTest::keyClick(v.get(), Qt::Key_Return);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->txtfields[2]->text(), "-1");
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);
}

TEST_F(Ventana, CodigoNuevoEscritoAbreElDetalle)
{
    // "Z" is not a stored code, so the window opens empty in new-position mode with only the code
    // box enabled and focused.
    auto v = AbreVentana("0001", "Z");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    EXPECT_TRUE(v->txtfields[0]->isEnabled());
    EXPECT_TRUE(v->txtfields[0]->text().isEmpty());
    for (int i = 1; i < EditorPosicion::CantidadCampos; ++i)
        EXPECT_FALSE(v->txtfields[i]->isEnabled());
    for (QLabel *l : v->LblDesc)
        EXPECT_EQ(l->text(), "...");
    EXPECT_EQ(v->lblStock->text(), "0");
    EXPECT_EQ(QApplication::focusWidget(), v->txtfields[0]);

    // "C1" is refused because no upper level exists to group it under; the code box stays enabled
    // for another try and the detail boxes stay closed.
    QTest::keyClicks(v->txtfields[0], "C1");
    Enter(v->txtfields[0]);
    EXPECT_EQ(Mensajes(), QStringList({"Aviso al operador...|No existe un Nivel Superior para Agrupar esta Posicion"}));
    EXPECT_TRUE(v->txtfields[0]->isEnabled());
    EXPECT_FALSE(v->txtfields[1]->isEnabled());

    // "A1D" passes: the code box is locked, the detail boxes and flags open and the editor is in
    // new mode.
    Escribe(v->txtfields[0], "A1D");
    Enter(v->txtfields[0]);
    EXPECT_FALSE(v->txtfields[0]->isEnabled());
    EXPECT_TRUE(v->txtfields[1]->isEnabled());
    EXPECT_TRUE(v->ChkFields[2]->isEnabled());
    EXPECT_TRUE(v->Editor().ModoNuevo());
    EXPECT_NE(QApplication::focusWidget(), v->txtfields[0]);

    // The apostrophe checks that the description is stored literally, quote included.
    Escribe(v->txtfields[1], "Nueva O'Brien");
    Escribe(v->txtfields[3], "CJ");
    Enter(v->txtfields[3]);
    EXPECT_EQ(v->LblDesc[3]->text(), "Cajas");
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    // The capacity was never typed, so 999999.0 is what a new position gets when saved without
    // one.
    EXPECT_EQ(Filas("SELECT DESCRIPCION, IDUNIDAD, CAPACIDAD FROM MA_POSICIONES WHERE IDDEPOSITO='0001' "
                                     "AND IDPOSICION='A1D'"),
              QStringList({"Nueva O'Brien|CJ|999999.0"}));
    const plataforma::LlamadaDialogo pregunta = mDialogos.LlamadasDe(TipoDialogo::MsgBox).last();
    EXPECT_EQ(pregunta.mensaje, "Desea Guardar los Datos de la posicion?");
    // The question's style is the sum of the Yes/No buttons flag and the question icon flag.
    EXPECT_EQ(pregunta.estilo, plataforma::vbYesNo + plataforma::vbQuestion);
}

TEST_F(Ventana, ConsultasConElBotonDerecho)
{
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    // EncolaCodigo sets the code the next lookup returns; the right click runs the lookup, fills
    // the box and its description, and leaves the focus elsewhere.
    mConsultas.EncolaCodigo("KG");
    QTest::mouseClick(v->txtfields[3], Qt::RightButton);
    EXPECT_EQ(v->txtfields[3]->text(), "KG");
    EXPECT_EQ(v->LblDesc[3]->text(), "Kilogramos");
    EXPECT_NE(QApplication::focusWidget(), v->txtfields[3]);

    // The spaces around the returned code are trimmed before it goes in the box; picking a family
    // empties the group box, and LblDesc[4] shows the family's description.
    mConsultas.EncolaCodigo(" 0101 ");
    QTest::mouseClick(v->txtfields[7], Qt::RightButton);
    EXPECT_EQ(v->txtfields[7]->text(), "0101");
    EXPECT_EQ(v->LblDesc[4]->text(), "Harinas");
    EXPECT_EQ(v->txtfields[4]->text(), "");   // the group gave way to the family

    QTest::mouseClick(v->txtfields[1], Qt::RightButton);   // no lookup on the description
    // The right click on the description ran no lookup, so only two calls are recorded: the unit
    // view first, then a tree lookup for the family.
    ASSERT_EQ(mConsultas.Llamadas().size(), 2);
    EXPECT_EQ(mConsultas.Llamadas()[0].tabla, "V_ta_unidad");
    EXPECT_TRUE(mConsultas.Llamadas()[1].arbol);

    // A cancelled lookup empties the box and validates it.
    QTest::mouseClick(v->txtfields[3], Qt::RightButton);
    EXPECT_EQ(v->txtfields[3]->text(), "");
    EXPECT_EQ(Mensajes(), QStringList({"Aviso al operador...| Codigo de Unidad Inexistente!"}));
    EXPECT_EQ(QApplication::focusWidget(), v->txtfields[3]);
}

TEST_F(Ventana, AceptarNoYCancelarNoGuardan)
{
    auto v = AbreVentana("0001", "A1A");
    Escribe(v->txtfields[1], "Cambiada");
    // "No" to the save question keeps the window open and writes nothing; Cancelar then closes
    // without asking, so one message box was shown in all.
    mDialogos.EncolaRespuesta(plataforma::vbNo);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(Valor("SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A1A'").toString(), "Posicion A1A");
    QTest::mouseClick(v->cmdCancelar, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);
    EXPECT_FALSE(v->Guardado());
    EXPECT_EQ(Valor("SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A1A'").toString(), "Posicion A1A");
}

TEST_F(Ventana, GuardadoFallidoDejaLaVentanaConSusDatos)
{
    // A trigger that aborts every UPDATE of the table makes the save fail in the database itself.
    Ejecuta("CREATE TRIGGER bloquea BEFORE UPDATE ON MA_POSICIONES BEGIN SELECT RAISE(ABORT, 'Posicion bloqueada'); END");
    auto v = AbreVentana("0001", "A1A");
    Escribe(v->txtfields[1], "Cambiada");
    Escribe(v->txtfields[2], "40");
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->txtfields[1]->text(), "Cambiada");
    EXPECT_EQ(v->txtfields[2]->text(), "40");
    EXPECT_EQ(Filas("SELECT DESCRIPCION, CAPACIDAD FROM MA_POSICIONES WHERE IDPOSICION='A1A'"),
              QStringList({"Posicion A1A|1000.0"}));
    // The failure is logged once in AUX_ERR with the process, the database message and the SQL
    // sent; the SQL shows both edited boxes in one UPDATE, the capacity sent as the quoted text
    // '40'.
    const QStringList errores = Filas("SELECT Proceso, Error, Descripcion, Sql FROM AUX_ERR");
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].startsWith("layoutdepositos - ACTUALIZARDATOS (ERROR:")) << errores[0].toStdString();
    EXPECT_TRUE(errores[0].contains("Posicion bloqueada"));
    EXPECT_TRUE(errores[0].contains("|0| |\rUPDATE MA_Posiciones SET Descripcion = 'Cambiada',CAPACIDAD = '40'  Where"));
    const plataforma::LlamadaDialogo aviso = mDialogos.LlamadasDe(TipoDialogo::MsgBox).last();
    EXPECT_EQ(aviso.titulo, "Aviso al operador");
    EXPECT_TRUE(aviso.mensaje.contains("Posicion bloqueada"));
    EXPECT_EQ(aviso.estilo, plataforma::vbCritical);
    // No error is left on the connection after the failure, so the next save starts clean.
    EXPECT_EQ(gBaseDatos().gCnn.Errors().Count(), 0);

    // Once the table takes it again, the same entries are saved.
    Ejecuta("DROP TRIGGER bloquea");
    // Once the trigger is dropped, a second Aceptar on the same window saves the entries still in
    // its boxes.
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Filas("SELECT DESCRIPCION, CAPACIDAD FROM MA_POSICIONES WHERE IDPOSICION='A1A'"),
              QStringList({"Cambiada|40.0"}));
}

TEST_F(Ventana, VerDatosDelDepositoAbreElEditorYMuestraLaDescripcion)
{
    // Instala makes the depot view's "Ver Datos" open this window; EstableceEditor(nullptr) at the
    // end of the test undoes that so later tests start without it.
    frmVerDatosPosicion::Instala();
    const auto deposito = AbreDeposito();
    bool visto = false;
    // The handler runs when the editor opens, before the right click below returns, so all of the
    // editing and the save happen inside it.
    CuandoSeAbra<frmVerDatosPosicion>([&](frmVerDatosPosicion &editor) {
        visto = true;
        EXPECT_EQ(editor.txtfields[0]->text(), "A");
        Escribe(editor.txtfields[1], "Nave de carga");
        Escribe(editor.txtfields[2], "5000");
        mConsultas.EncolaCodigo("CJ");
        QTest::mouseClick(editor.txtfields[3], Qt::RightButton);
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(editor.cmdAceptar, Qt::LeftButton);
    });
    EligeEnMenu("menVerDatos");
    Derecho(Elemento(*deposito, 0));
    EXPECT_TRUE(visto);
    EXPECT_EQ(Filas("SELECT DESCRIPCION, CAPACIDAD, IDUNIDAD FROM MA_POSICIONES WHERE IDDEPOSITO='0001' "
                                     "AND IDPOSICION='A'"),
              QStringList({"Nave de carga|5000.0|CJ"}));
    // The element's tooltip picks up the saved description once the editor has closed.
    EXPECT_EQ(Ayuda(Elemento(*deposito, 0)), "Nave A - Nave de carga");
    AbridoresDiagrama::EstableceEditor(nullptr);
}

TEST_F(Ventana, LaSesionDelProgramaSeReusa)
{
    // While the program holds a session, opening the window reuses it and adds no CONTROL_ACCESO
    // row.
    const int antes = Cuenta("SELECT COUNT(*) FROM CONTROL_ACCESO");
    AbreVentana("0001", "A1A");
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CONTROL_ACCESO"), antes);
    // Without a session of its own the full start-up sequence runs and records one.
    gIdSesion = 0;
    AbreVentana("0001", "A1A");
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CONTROL_ACCESO"), antes + 1);
    EXPECT_NE(gIdSesion, 0);
}

// The program starts and records its session; "Ver Datos" then opens and saves the editor twice
// within it: no other session row is written, and the exit stamps the program's own.
TEST_F(Ventana, VerDatosNoEscribeOtraFilaDeSesion)
{
    gIdSesion = 0;
    QString cadena;
    // Starts the program as it starts itself; it must succeed and leave a session id that the two
    // edits below must keep.
    ASSERT_EQ(ModGlobal::InicioAplicacion(false, QString(), cadena, 3), ModGlobal::ResultadoInicio::Correcto);
    const qint64 sesion = gIdSesion;
    ASSERT_NE(sesion, 0);
    const int filas = Cuenta("SELECT COUNT(*) FROM CONTROL_ACCESO");
    frmVerDatosPosicion::Instala();
    const auto deposito = AbreDeposito();
    ASSERT_TRUE(QTest::qWaitForWindowActive(deposito.get()));
    int vistos = 0;
    for (const char *descripcion : {"Primera", "Segunda"}) {
        CuandoSeAbra<frmVerDatosPosicion>([&](frmVerDatosPosicion &editor) {
            ++vistos;
            Escribe(editor.txtfields[1], descripcion);
            mDialogos.EncolaRespuesta(plataforma::vbYes);
            QTest::mouseClick(editor.cmdAceptar, Qt::LeftButton);
        });
        EligeEnMenu("menVerDatos");
        Derecho(Elemento(*deposito, 0));
    }
    EXPECT_EQ(vistos, 2);
    EXPECT_EQ(Filas("SELECT DESCRIPCION FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A'"),
              QStringList({"Segunda"}));
    // Two opens and saves through "Ver Datos" wrote no session row and left the session id
    // unchanged.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CONTROL_ACCESO"), filas);
    EXPECT_EQ(gIdSesion, sesion);
    // The exit stamps Egreso on the program's own session row, the one recorded at start-up.
    ModGlobal::RegistraEgreso();
    EXPECT_FALSE(Valor(QStringLiteral("SELECT Egreso FROM CONTROL_ACCESO WHERE Id = %1").arg(sesion)).isNull());
    AbridoresDiagrama::EstableceEditor(nullptr);
}

TEST_F(Ventana, VerDatosDeUnaCajaInsertadaYDespuesGuardarElDeposito)
{
    frmVerDatosPosicion::Instala();
    const auto deposito = AbreDeposito();
    ASSERT_TRUE(QTest::qWaitForWindowActive(deposito.get()));
    // The user inserts hall C with the depot view's popup...
    mDialogos.EncolaTexto("C");
    EligeEnMenu("menInsert");
    // ::Fondo is the file-scope function, not the fixture's Fondo(QLineEdit*), which would hide
    // it; the right click near the bottom-left corner lands on the view's background.
    Derecho(::Fondo(*deposito), QPoint(3, deposito->height() - 3));
    // The inserted element is taken as the one at UBound() - 1, and must carry the tag "C".
    const int nueva = deposito->Documento().Elementos.UBound() - 1;
    ASSERT_EQ(deposito->Documento().Elementos[nueva].Tag, "C");
    // ...opens its data before saving the view, types its code and description and saves.
    bool visto = false;
    CuandoSeAbra<frmVerDatosPosicion>([&](frmVerDatosPosicion &editor) {
        visto = true;
        EXPECT_TRUE(editor.txtfields[0]->isEnabled());
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        // The editor is made active first, since a click gives the code box the focus only in the
        // active window.
        QTest::mouseClick(editor.txtfields[0], Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(QApplication::focusWidget(), editor.txtfields[0]);
        QTest::keyClicks(QApplication::focusWidget(), "C");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Escribe(editor.txtfields[1], "Nave C");
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(editor.cmdAceptar, Qt::LeftButton);
    });
    EligeEnMenu("menVerDatos");
    Derecho(Elemento(*deposito, nueva));
    ASSERT_TRUE(visto);
    EXPECT_EQ(Ayuda(Elemento(*deposito, nueva)), "Nave C - Nave C");
    const QRect lugar = Geometria(Elemento(*deposito, nueva));
    // Closing the view with "Si" stores the box's place on the row the editor inserted.
    EXPECT_TRUE(Cierra(*deposito, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT DESCRIPCION, POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='C'"),
              QStringList({QStringLiteral("Nave C|%1|%2").arg(lugar.x()).arg(lugar.y())}));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AUX_ERR"), 0);
    for (const QString &m : Mensajes())
        EXPECT_FALSE(m.contains("PRIMARY KEY")) << m.toStdString();
    AbridoresDiagrama::EstableceEditor(nullptr);
}
