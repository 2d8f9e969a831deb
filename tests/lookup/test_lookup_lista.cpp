// The lookup driver and the list dialog on a demo database: statements as the driver hands
// them over, keys and buttons through real events, F5 and "Nueva Busqueda", quantities,
// check marks, F12, "Nuevo", the widths file, the pickers and a list of 100,000 rows.
#include "entornoconsulta.h"

#include "database/db_dll.h"
#include "app/cargaconsultaregistro.h"
#include "lookup/def_qconsulta.h"
#include "lookup/lib_frmcons3.h"
#include "platform/carpetaprograma.h"
#include "platform/cp1252.h"
#include "platform/entorno.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

using plataforma::TipoDialogo;

namespace {

// Every list test starts with the three product groups and five articles.
class Lista : public EntornoConsulta {
protected:
    void SetUp() override
    {
        EntornoConsulta::SetUp();
        RubrosYArticulos();
    }
    // The name Filas on this overload hides the base's SQL Filas, so the using line below brings
    // it back.
    int Filas(Lib_FrmCons3 &d) { return d.ListView1->model()->rowCount(); }
    QString Celda(Lib_FrmCons3 &d, int fila, int col) { return d.ListView1->model()->index(fila, col).data().toString(); }
    using EntornoConsulta::Filas;
};

} // namespace

TEST_F(Lista, SentenciasQueElDriverMuestra)
{
    // Each case gives the name or statement passed to the driver, a where clause, whether masks
    // are used, and the statement the list must show.
    struct Caso {
        const char *sql, *where;
        bool mascaras;
        const char *esperado;
    };
    // Names with a mask record are expanded with TOP 1000 and the mask's columns. V_TA_DEPOSITO
    // without masks gets another column list and sort key. A full select statement is shown
    // exactly as given.
    const Caso casos[] = {
        {"V_TA_RUBROS", "", true, "SELECT TOP 1000 Descripcion,IdRubro FROM V_TA_RUBROS  ORDER BY Descripcion"},
        {"V_TA_Unidad", "IdUnidad <> ''", true,
         "SELECT TOP 1000 Descripcion,IdUnidad FROM V_TA_Unidad WHERE   (IdUnidad <> '')  ORDER BY IdUnidad"},
        {"V_MA_ARTICULOS", "", true,
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION"},
        {"V_TA_DEPOSITO", "", true,
         "SELECT TOP 1000 Descripcion,IdDeposito FROM V_TA_DEPOSITO  with(nolock)  ORDER BY Descripcion"},
        {"V_TA_DEPOSITO", "", false,
         "SELECT TOP 1000 Descripcion,Unidad,IdDeposito FROM V_TA_DEPOSITO  ORDER BY IdDeposito"},
        {"select Descripcion, IdRubro from V_TA_RUBROS", "", true, "select Descripcion, IdRubro from V_TA_RUBROS"},
    };
    for (const Caso &c : casos) {
        // The mask switch is set for each case, so the same driver takes both paths inside one
        // loop.
        gConsultas().gUsarMascarasConsultas = c.mascaras;
        // Every case must show rows, so the statement shown is one that ran on the demo file.
        AlMostrarLista([](Lib_FrmCons3 &d) { EXPECT_GT(d.ListView1->model()->rowCount(), 0); });
        gConsultas().ConsultaSearch(c.sql, "", "", c.where);
        EXPECT_EQ(sqlMostrado, c.esperado) << c.sql;
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0) << c.sql;   // every statement ran
    }
    // The row limit from the configuration.
    LiberaConsultas();
    // The driver was released just before, so the new limit is set before the next gConsultas()
    // use, as Ajuste requires.
    Ajuste("TopConsArt", "50");
    gConsultas().gUsarMascarasConsultas = true;
    gConsultas().ConsultaSearch("V_TA_RUBROS");
    EXPECT_TRUE(sqlMostrado.startsWith("SELECT TOP 50 Descripcion"));
    // Without a mask file a table takes the way of a table without a record.
    QFile::remove(gConsultas().gRutaMascaraConsultas);
    gConsultas().ConsultaSearch("V_MA_ARTICULOS");
    // The table's own columns in reverse order, searched by the description.
    EXPECT_TRUE(sqlMostrado.startsWith("SELECT TOP 50 ")) << sqlMostrado.toStdString();
    EXPECT_TRUE(sqlMostrado.endsWith(",Descripcion,IdArticulo FROM V_MA_ARTICULOS  ORDER BY Descripcion"))
        << sqlMostrado.toStdString();
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
}

TEST_F(Lista, CadaMascaraPorDefectoCorreEnLaBase)
{
    // Each default mask must produce at least two columns; on failure the dialog's statement is
    // printed.
    AlMostrarLista([](Lib_FrmCons3 &d) { EXPECT_GE(d.ListView1->model()->columnCount(), 2) << d.Sql.toStdString(); });
    // Thirteen tables, each opening one dialog, which is why mostrados ends at 13.
    for (const char *tabla : {"V_MA_ARTICULOS", "VT_CLIENTES", "VT_PROVEEDORES", "MA_CONTACTOS", "V_TA_VENDEDORES",
                              "V_TA_TECNICOS", "V_MA_MANTENIMIENTOS", "MA_CUENTAS", "V_TA_Tareas", "V_TA_UnidadNegocio",
                              "V_TA_DEPOSITO", "V_TA_STATUS", "V_TA_Unidad"}) {
        gConsultas().ConsultaSearch(tabla);
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0) << tabla;
    }
    EXPECT_EQ(mostrados, 13);
}

TEST_F(Lista, TipeaEnLaListaYAceptaConEnter)
{
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        EXPECT_EQ(d.windowTitle(), "Consulta...");
        EXPECT_EQ(Filas(d), 3);
        // The focus starts on the list so that the B key tests how the list passes typing to the
        // first box.
        d.ListView1->setFocus();
        Tecla(d.ListView1, Qt::Key_B);   // goes to the first search box
        EXPECT_EQ(d.CmbSearch[0]->currentText(), "B");
        // Typing in the box selects the first row whose description starts with B.
        EXPECT_EQ(Celda(d, d.FilaSeleccionada(), 0), "Bebidas");
        // The arrows of a box only hand the focus to the list.
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_Down);
        EXPECT_EQ(Celda(d, d.FilaSeleccionada(), 0), "Bebidas");
        EXPECT_EQ(d.CmbSearch[0]->currentText(), "B");
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_Return);   // the default button
    });
    gConsultas().CampoDevuelto = "IdRubro";
    // Descripcion is the only field asked for, so Valores gets the accepted row's description.
    Coleccion cmps = QStringList{"Descripcion"};
    QString clave, campo, where, opcional, defecto;
    bool arbol = false;
    gConsultas().ConsultaSearch("V_TA_RUBROS", cmps, clave, campo, where, opcional, arbol, defecto);
    EXPECT_EQ(mostrados, 1);
    EXPECT_EQ(gConsultas().ValorDevuelto, "02");
    EXPECT_EQ(gConsultas().Valores, Coleccion(QStringList{"Bebidas"}));
    // Without quantity keys, Cantidades comes back as an empty list rather than as no value.
    EXPECT_EQ(gConsultas().Cantidades, Coleccion(QStringList()));
    // After the lookup the driver has cleared CampoDevuelto and cmps, and has written the searched
    // field into campo.
    EXPECT_EQ(gConsultas().CampoDevuelto, "");
    EXPECT_FALSE(cmps.has_value());
    EXPECT_EQ(campo, "Descripcion");

    // Escape cancels: "" and Nothing.
    AlMostrarLista([&](Lib_FrmCons3 &d) { Tecla(d.ListView1, Qt::Key_Escape); });
    gConsultas().ConsultaSearch("V_TA_RUBROS");
    EXPECT_EQ(gConsultas().ValorDevuelto, "");
    EXPECT_FALSE(gConsultas().Valores.has_value());

    // The initial text of the first box selects its row; the definitions return the code.
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        // The second argument to ConsultaSearch, "Ali", is placed in the first box and selects
        // Alimentos.
        EXPECT_EQ(d.CmbSearch[0]->currentText(), "Ali");
        d.cmdAceptar->click();
    });
    gConsultas().CampoDevuelto = "IdRubro";
    gConsultas().ConsultaSearch("V_TA_RUBROS", "Ali");
    EXPECT_EQ(gConsultas().ValorDevuelto, "01");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        // "o'b" matches O'Brien Ltda, whose code 03 is expected back.
        Escribe(d.CmbSearch[0]->lineEdit(), "o'b");
        d.cmdAceptar->click();
    });
    QString tabla = "V_TA_Rubros", descripcion, codigo, extra, condicion;
    bool ejecutar = true;
    // CamposConsulta runs its own lookup through the driver and writes the chosen code into
    // codigo, which it takes by reference.
    Def_QConsulta::CamposConsulta(tabla, descripcion, codigo, extra, ejecutar, condicion);
    EXPECT_EQ(sqlMostrado, "select DESCRIPCION,IDRubro from V_TA_Rubros");
    EXPECT_EQ(codigo, "03");
}

TEST_F(Lista, F5NuevaBusquedaYComillas)
{
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        QLineEdit *caja0 = d.CmbSearch[0]->lineEdit();
        Escribe(caja0, "o'b");
        Tecla(caja0, Qt::Key_F5);
        // F5 adds a starts-with condition on the first column with the quote doubled, then empties
        // the box.
        EXPECT_EQ(d.Sql.trimmed(), "SELECT TOP 1000 Descripcion,IdRubro FROM V_TA_RUBROS   where Descripcion like 'o''b%' ORDER BY Descripcion");
        EXPECT_EQ(Filas(d), 1);
        EXPECT_EQ(d.CmbSearch[0]->currentText(), "");
        ASSERT_EQ(d.CmbSearch.size(), 2);
        // The second box filters IdRubro, and its condition is joined to the first with and.
        Escribe(d.CmbSearch[1]->lineEdit(), "0");
        Tecla(d.CmbSearch[1]->lineEdit(), Qt::Key_F5);
        EXPECT_TRUE(d.Sql.contains("like 'o''b%'  and IdRubro like '0%' ORDER BY Descripcion")) << d.Sql.toStdString();
        EXPECT_EQ(Filas(d), 1);
        // Nueva Busqueda drops both conditions and brings back all three rows.
        QTest::mouseClick(d.CmdNueva, Qt::LeftButton);
        EXPECT_EQ(Filas(d), 3);
        EXPECT_FALSE(d.Sql.contains("like"));
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
    });
    gConsultas().ConsultaSearch("V_TA_RUBROS");
    EXPECT_EQ(mostrados, 1);

    // The dialog keeps the statement in the server's dialect: the SQLite translation stays below.
    LiberaConsultas();
    // With UsaConsultaLike set to SI, the article search becomes a contains match with % on both
    // sides, joined to the mask's SUSPENDIDO = 0 condition.
    Ajuste("UsaConsultaLike", "SI");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        Escribe(d.CmbSearch[0]->lineEdit(), "d'o");
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_TRUE(d.Sql.contains("SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0  and DESCRIPCION like '%d''o%' ORDER BY DESCRIPCION", Qt::CaseInsensitive))
            << d.Sql.toStdString();
        ASSERT_EQ(Filas(d), 1);
        EXPECT_EQ(Celda(d, 0, 0), "Queso D'Oro");
    });
    gConsultas().ConsultaSearch("V_MA_ARTICULOS");
}

TEST_F(Lista, F12InformaElFaltanteConComillas)
{
    // The queued yes answers the F12 question, so the shortage is recorded.
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    // Quotes in the article code and in the user name test that both the question and the insert
    // into MV_FALTANTES keep them.
    Ejecuta("UPDATE MA_ARTICULOS SET IdArticulo = 'A''2' WHERE IdArticulo = 'A2'");
    gBaseDatos().gUsuario = "O'Neil";
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        Escribe(d.CmbSearch[0]->lineEdit(), "Queso");
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_F12);
    });
    gConsultas().ConsultaSearch("V_MA_ARTICULOS");
    ASSERT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);
    const auto pregunta = mDialogos.LlamadasDe(TipoDialogo::MsgBox).first();
    EXPECT_EQ(pregunta.mensaje, "Desea informar el articulo A'2 Queso D'Oro\r\ncomo un faltante de stock?");
    EXPECT_EQ(pregunta.titulo, "Atención!");
    const QStringList filas = Filas("SELECT IdArticulo, Descripcion, Usuario, FechaHora FROM MV_FALTANTES");
    ASSERT_EQ(filas.size(), 1);
    // "20" is the start of the year in FechaHora; the next check matches the full date and time at
    // the end of the row.
    EXPECT_TRUE(filas[0].startsWith("A'2|Queso D'Oro|O'Neil|20")) << filas[0].toStdString();
    EXPECT_TRUE(filas[0].contains(QRegularExpression("\\|\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?$")))
        << filas[0].toStdString();

    // Not an article lookup: F12 does nothing.
    AlMostrarLista([&](Lib_FrmCons3 &d) { Tecla(d.ListView1, Qt::Key_F12); });
    gConsultas().ConsultaSearch("V_TA_RUBROS");
    // Still the single box from the first lookup, so F12 on a group lookup asked nothing.
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);
}

TEST_F(Lista, StockNuloSeLeeComoCeroYColorea)
{
    // Stock colouring is switched on and each of the four levels gets a colour value; the colour
    // expected for each article is checked below.
    Ajuste("MostrarStockenConsultas", "si");
    Ajuste("Stk_Nivel1", "255");
    Ajuste("Stk_Nivel2", "65280");
    Ajuste("Stk_Nivel3", "16711680");
    Ajuste("Stk_Nivel4", "0");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        ASSERT_EQ(Filas(d), 5);
        QMap<QString, QVariant> colores;
        // Colours are keyed by the code in column 0 and read from column 1's foreground, so row
        // order does not matter.
        for (int i = 0; i < 5; ++i)
            colores[Celda(d, i, 0)] = d.ListView1->model()->index(i, 1).data(Qt::ForegroundRole);
        // Seeded values: A1 has point 0 and stock 5, A2 has 10 and 11, A4 has 10 and 9, and A3 has
        // both NULL; each lands on a different level.
        EXPECT_EQ(colores["A1"].value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(colores["A2"].value<QColor>(), QColor(0, 255, 0));
        EXPECT_EQ(colores["A4"].value<QColor>(), QColor(0, 0, 255));
        EXPECT_EQ(colores["A3"].value<QColor>(), QColor(0, 0, 0));   // null stock and reorder point: 0 and 0
    });
    gConsultas().ConsultaSearch("select IdArticulo, Descripcion, PUNTOPEDIDO, Stock from V_MA_ARTICULOS order by IdArticulo");
    EXPECT_EQ(mostrados, 1);
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 0);
}

TEST_F(Lista, CantidadesMarcasYOrden)
{
    // The queued "2,5", with a comma as decimal mark, answers the input box that Shift+Insert
    // opens.
    mDialogos.EncolaTexto("2,5");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        // The quantity column is found even though the name is given in a different case.
        ASSERT_EQ(d.IndiceColumna("**cantidad**"), 2);
        d.SeleccionaFila(0);
        // Insert adds one to the selected row's quantity: "0.00" becomes "1.0".
        Tecla(d.ListView1, Qt::Key_Insert);
        EXPECT_EQ(Celda(d, 0, 1), "1.0");
        // Shift+Insert asks for the quantity, offering the current "1.0", and stores the answer
        // "2,5" as "2.50".
        Tecla(d.ListView1, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(Celda(d, 0, 1), "2.50");
        // Delete subtracts one: 2.50 becomes 1.5.
        Tecla(d.ListView1, Qt::Key_Delete);
        EXPECT_EQ(Celda(d, 0, 1), "1.5");
        Tecla(d.ListView1, Qt::Key_Return);
    });
    ConsultaConCantidades();
    const auto pedido = mDialogos.LlamadasDe(TipoDialogo::InputBox);
    ASSERT_EQ(pedido.size(), 1);
    EXPECT_EQ(pedido[0].mensaje, "Ingrese la Cantidad del Articulo...");
    EXPECT_EQ(pedido[0].porDefecto, "1.0");
    EXPECT_EQ(gConsultas().ValorDevuelto, "01");
    // The accepted row's quantity is what comes back in Valores.
    EXPECT_EQ(gConsultas().Valores, Coleccion(QStringList{"1.5"}));

    // Check boxes: Marcar inverts, Space toggles, the header sorts.
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        ASSERT_EQ(Filas(d), 3);
        // Marcar inverts the boxes, which here leaves all three checked. Space on row 1, Bebidas,
        // then unchecks 02. So 01 and 03 come back, in the descending order left by the header
        // click.
        QTest::mouseClick(d.CmdTodos, Qt::LeftButton);
        d.SeleccionaFila(1);
        Tecla(d.ListView1, Qt::Key_Space);
        QHeaderView *h = d.ListView1->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionPosition(1) + 5, 5));
        EXPECT_EQ(Celda(d, 0, 1), "03");   // the first click sorts descending
        Tecla(d.ListView1, Qt::Key_Return);
    });
    gConsultas().Checks = true;
    gConsultas().CampoDevuelto = "IdRubro";
    gConsultas().ConsultaSearch("V_TA_RUBROS", "", "", "", "", false, "01 02");
    EXPECT_EQ(gConsultas().Valores, Coleccion(QStringList({"03", "01"})));
    EXPECT_FALSE(gConsultas().Checks);
}

TEST_F(Lista, ConsultaSinConfigurarTerminaComoCancelar)
{
    // A mask record for TX with only a CODIGO column is appended; the driver rejects it as a
    // lookup that is not configured.
    CargaConsultaRegistro r;
    r.Tabla = "TX";
    r.Columnas = "|CODIGO|";
    QFile f(gConsultas().gRutaMascaraConsultas);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(r.Codifica());
    f.close();
    // Earlier results are set first so the test can see the rejection clear them.
    gConsultas().ValorDevuelto = "previo";
    gConsultas().Valores = QStringList{"previo"};
    gConsultas().CampoDevuelto = "CODIGO";
    // No dialog opens, so the empty action never runs and mostrados stays 0.
    AlMostrarLista([&](Lib_FrmCons3 &) {});
    // Lower-case "tx" still finds the TX record.
    gConsultas().ConsultaSearch("tx");
    EXPECT_EQ(mostrados, 0);
    const auto avisos = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0].mensaje, "Debe configurar la consulta para esta tabla");
    EXPECT_EQ(avisos[0].titulo, "Aviso al operador");
    EXPECT_EQ(gConsultas().ValorDevuelto, "");
    EXPECT_FALSE(gConsultas().Valores.has_value());
    EXPECT_EQ(gConsultas().CampoDevuelto, "");
}

TEST_F(Lista, SentenciaRechazadaDejaLaListaVaciaYNuevaBusquedaLaRecupera)
{
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        EXPECT_EQ(Filas(d), 3);
        d.Sql = "select IdRubro from NO_EXISTE";   // as a re-query the database rejects
        // Form_Load runs the statement again; the rejection leaves no rows and raises a single
        // error box.
        d.Form_Load();
        EXPECT_EQ(Filas(d), 0);
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);   // the gateway's error box, once
        // Nueva Busqueda rebuilds from the original statement and brings the three rows back.
        QTest::mouseClick(d.CmdNueva, Qt::LeftButton);
        EXPECT_EQ(Filas(d), 3);
        d.cmdAceptar->click();
    });
    gConsultas().CampoDevuelto = "IdRubro";
    gConsultas().ConsultaSearch("select IdRubro, Descripcion from V_TA_RUBROS order by IdRubro");
    EXPECT_EQ(gConsultas().ValorDevuelto, "01");
}

TEST_F(Lista, AnchosNuevoYSegundaPasarela)
{
    // Each record is a quoted table name and a quoted run of |-separated widths. The OTRA record
    // must come through the save unchanged.
    plataforma::EscribeArchivoTexto1252(plataforma::CarpetaPrograma() + "CONSULTASLEN.VRT",
                                        "\"OTRA\",\" 100|\"\r\n\"V_TA_RUBROS\",\" 1500| 3000|\"\r\n");
    QStringList llamadas;
    // The executor stands in for process launching and records each program together with its
    // environment variables.
    plataforma::gEntorno().EstableceEjecutor([&](const QString &programa, const QStringList &args, const QString &,
                                                const QStringList &variables) {
        // The items travel in the child's environment, never on its command line.
        EXPECT_TRUE(args.isEmpty()) << args.join(' ').toStdString();
        llamadas.append(programa + " " + variables.join(' '));
        return true;
    });
    // An empty executable named TablasGenerales in the program folder gives Nuevo a program to
    // launch.
    QFile programa(plataforma::CarpetaPrograma() + "TablasGenerales");
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.close();
    programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        Lib_FrmCons3 d;
        // GrabarCfg makes the unload write the widths back, and UsarUDBC opens the second gateway,
        // as gOpenFlag shows.
        d.GrabarCfg = true;
        d.UsarUDBC = true;
        d.Sql = "select IdRubro, Descripcion from V_TA_RUBROS ";
        d.Form_Load();
        EXPECT_EQ(d.TablaConsulta(), "V_TA_RUBROS");
        EXPECT_EQ(d.ListView1->model()->rowCount(), 3);
        EXPECT_TRUE(gBaseDatosUDBC().gOpenFlag);
        // The stored 1500 and 3000 appear as 100 and 200 pixels, and the 150 set below is saved as
        // 2250: the same ratio both ways.
        EXPECT_EQ(d.ListView1->header()->sectionSize(0), 100);
        EXPECT_EQ(d.ListView1->header()->sectionSize(1), 200);
        // Each box is 3 pixels narrower than its column: 200 gives 197, and after the resize 150
        // gives 147.
        EXPECT_EQ(d.CmbSearch[1]->width(), 197);   // each box over its column
        d.ListView1->header()->resizeSection(1, 150);
        EXPECT_EQ(d.CmbSearch[1]->width(), 147);
        // The scroll bar pans the boxes and the list together.
        d.show();
        // A 200-pixel width is narrower than the columns, so the scroll bar gets a range.
        d.resize(200, d.height());
        ASSERT_GT(d.HScroll1->maximum(), 0);
        const int caja = d.CmbSearch[1]->x();
        d.HScroll1->setValue(d.HScroll1->maximum());
        // picFields moves left by the scroll value while each box keeps its place inside it, so
        // the boxes stay lined up with the list's columns.
        EXPECT_EQ(d.picFields->x(), -d.HScroll1->maximum());
        EXPECT_EQ(d.CmbSearch[1]->x(), caja);
        EXPECT_EQ(d.CmbSearch[1]->x(), d.ListView1->header()->sectionPosition(1) + d.ListView1->frameWidth());
        // Nuevo launches TablasGenerales through the executor and passes the table in the
        // environment.
        QTest::mouseClick(d.CmdNuevo, Qt::LeftButton);
        // Unload saves the widths and closes the second gateway, which clears UsarUDBC.
        d.Form_Unload();
        EXPECT_FALSE(d.UsarUDBC);
    }
    EXPECT_EQ(plataforma::LeeArchivoTexto1252(plataforma::CarpetaPrograma() + "CONSULTASLEN.VRT"),
              "\"OTRA\",\" 100|\"\r\n\"V_TA_RUBROS\",\" 1500| 2250|\"\r\n");
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_TRUE(llamadas[0].contains("TablasGenerales")) << llamadas[0].toStdString();
    EXPECT_TRUE(llamadas[0].contains("@ParametroAdicional=V_TA_RUBROS")) << llamadas[0].toStdString();
    // The executor is cleared so the lambda, which captures this test's locals, is not called
    // again.
    plataforma::gEntorno().EstableceEjecutor(nullptr);
}

TEST_F(Lista, Selectores)
{
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        // Option lists hide Nueva Busqueda and show the given title.
        EXPECT_TRUE(d.CmdNueva->isHidden());
        EXPECT_EQ(d.windowTitle(), "Opciones");
        ASSERT_EQ(d.ListView1->model()->rowCount(), 2);
        EXPECT_EQ(Celda(d, 0, 0), "Uno");
        d.cmdAceptar->click();
    });
    QString titulo = "Opciones";
    // Items start with 1 or 0. The list shows them without that digit, only "Uno" comes back in
    // Valores, and the return value is empty.
    EXPECT_EQ(gConsultas().CheckOpciones(titulo, Coleccion(), {"1Uno", "0Dos"}), "");
    EXPECT_EQ(gConsultas().Valores, Coleccion(QStringList{"Uno"}));

    AlMostrarLista([&](Lib_FrmCons3 &d) {
        d.SeleccionaFila(0);
        // Typing "d" moves the selection from Uno to Dos; Return accepts, and MenuOpciones returns
        // the chosen label.
        Escribe(d.CmbSearch[0]->lineEdit(), "d");
        Tecla(d.CmbSearch[0]->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(gConsultas().MenuOpciones(titulo, {"Uno", "Dos"}), "Dos");

    QString falta = plataforma::CarpetaPrograma() + "falta.txt";
    // A missing file shows a message naming the path and returns empty.
    EXPECT_EQ(gConsultas().ConsultaDesdeArchivo(titulo, falta), "");
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().mensaje,
              "No existe el archivo " + falta + " que desea consultar consulta ");
    QString lineas = plataforma::CarpetaPrograma() + "lineas.txt";
    // Each CRLF-ended line becomes one row, so row 1 is "segunda linea".
    plataforma::EscribeArchivoTexto1252(lineas, "primera\r\nsegunda linea\r\n");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        ASSERT_EQ(d.ListView1->model()->rowCount(), 2);
        d.SeleccionaFila(1);
        d.cmdAceptar->click();
    });
    EXPECT_EQ(gConsultas().ConsultaDesdeArchivo(titulo, lineas), "segunda linea");
}

TEST_F(Lista, CienMilFilas)
{
    // Adds 100,000 articles, X000001 to X100000, to the five seeded ones.
    Ejecuta("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, PUNTOPEDIDO, Stock, SUSPENDIDO) "
            "SELECT printf('X%06d', i), printf('Articulo %06d', i), i % 7, i % 11, 0 FROM n");
    // The limit is set above the row count so nothing is cut off.
    Ajuste("TopConsArt", "200000");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        // 100,005 rows: the five seeded articles and the 100,000 added.
        EXPECT_EQ(Filas(d), 100005);
        // The second box searches Descripcion; "articulo 09999" first matches "Articulo 099990",
        // whose code is X099990.
        Escribe(d.CmbSearch[1]->lineEdit(), "articulo 09999");
        EXPECT_EQ(Celda(d, d.FilaSeleccionada(), 0), "X099990");
        d.cmdAceptar->click();
    });
    gConsultas().CampoDevuelto = "IdArticulo";
    gConsultas().ConsultaSearch("select IdArticulo, Descripcion, PUNTOPEDIDO, Stock from VT_MA_ARTICULOS order by IdArticulo");
    EXPECT_EQ(gConsultas().ValorDevuelto, "X099990");
}

TEST_F(Lista, OrdenPropioConLaColacionDeLaBase)
{
    // Case ignored, accents counted after the letter, Ñ between N and O: as the database sorts.
    Ejecuta("DELETE FROM TA_RUBROS; INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('01', 'Zapallo'), "
            "('02', 'Ñoquis'), ('03', 'Éter'), ('04', 'arroz'), ('05', 'Área'), ('06', 'Oca'), ('07', 'nabo'), "
            "('08', 'Ebano')");
    // The reference order comes from SQLite using the SQLSRV collation.
    const QStringList base = Filas("SELECT Descripcion FROM TA_RUBROS ORDER BY Descripcion COLLATE SQLSRV");
    ASSERT_EQ(base, QStringList({"Área", "arroz", "Ebano", "Éter", "nabo", "Ñoquis", "Oca", "Zapallo"}));
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        QStringList vistas;
        for (int i = 0; i < Filas(d); ++i)
            vistas.append(Celda(d, i, 0));
        EXPECT_EQ(vistas, base);
        // A click on the header sorts the other way, with the same collation.
        QHeaderView *h = d.ListView1->header();
        // A click on the header of the sorted column reverses it, so reading the rows backwards
        // must give the same order.
        Clic(h->viewport(), QPoint(h->sectionPosition(0) + 5, h->height() / 2));
        QStringList inversas;
        for (int i = 0; i < Filas(d); ++i)
            inversas.prepend(Celda(d, i, 0));
        EXPECT_EQ(inversas, base);
    });
    gConsultas().ConsultaSearch("select Descripcion, IdRubro from V_TA_RUBROS");
    EXPECT_EQ(mostrados, 1);
}

TEST_F(Lista, ClicEnEncabezadoConservaLaFilaElegida)
{
    // 300 groups, R001 to R300, whose description numbers run the other way, so sorting by column
    // 1 reverses the code order.
    Ejecuta("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO TA_RUBROS (IdRubro, Descripcion) SELECT printf('R%03d', i), printf('Rubro %03d', 301 - i) FROM n");
    AlMostrarLista([&](Lib_FrmCons3 &d) {
        Clic(d.CmbSearch[0]);
        // The click puts the focus in the first box, and each character goes to whatever widget
        // then has the focus.
        EscribeAlFoco("R040");
        ASSERT_EQ(Celda(d, d.FilaSeleccionada(), 0), "R040");
        QHeaderView *h = d.ListView1->header();
        // Sort by description, then by code, then by description again; after each sort R040 must
        // still be selected and visible.
        for (int columna : {1, 0, 1}) {
            Clic(h->viewport(), QPoint(h->sectionPosition(columna) + 5, h->height() / 2));
            const int fila = d.FilaSeleccionada();
            ASSERT_GE(fila, 0) << columna;
            EXPECT_EQ(Celda(d, fila, 0), "R040") << columna;
            // Still in view.
            const QRect r = d.ListView1->visualRect(d.ListView1->model()->index(fila, 0));
            EXPECT_TRUE(d.ListView1->viewport()->rect().intersects(r)) << columna;
        }
        // Return goes to the focus widget and accepts R040.
        TeclaAlFoco(Qt::Key_Return);
    });
    gConsultas().CampoDevuelto = "IdRubro";
    gConsultas().ConsultaSearch("select IdRubro, Descripcion from V_TA_RUBROS");
    EXPECT_EQ(gConsultas().ValorDevuelto, "R040");
}

TEST_F(Lista, AnchoInvalidoTerminaLaLecturaYConservaLoAplicado)
{
    // Column 1's width computed without a widths file is kept as the reference.
    const QString sql = "select IdRubro, Descripcion from V_TA_RUBROS ";
    int calculado = 0;
    {
        Lib_FrmCons3 d;
        d.Sql = sql;
        d.Form_Load();
        calculado = d.ListView1->header()->sectionSize(1);
        ASSERT_GT(calculado, 0);
    }
    const QString archivo = plataforma::CarpetaPrograma() + "CONSULTASLEN.VRT";
    // Zero, negative, not-a-number, infinite and too-large widths are each tried in the second
    // position.
    for (const char *malo : {"0", "-300", "nan", "inf", "-inf", "1e11", "1E+11"}) {
        // The bad width ends the reading: the record after it is not applied.
        plataforma::EscribeArchivoTexto1252(archivo, QString("\"V_TA_RUBROS\",\" 1500| %1|\"\r\n"
                                                             "\"V_TA_RUBROS\",\" 900| 900|\"\r\n")
                                                         .arg(malo));
        Lib_FrmCons3 d;
        d.Sql = sql;
        d.Form_Load();
        // The valid 1500 before the bad value is still applied as 100 pixels, while column 1 keeps
        // its computed width and stays visible.
        EXPECT_EQ(d.ListView1->header()->sectionSize(0), 100) << malo;
        EXPECT_EQ(d.ListView1->header()->sectionSize(1), calculado) << malo;
        EXPECT_FALSE(d.ListView1->header()->isSectionHidden(1)) << malo;
    }
}

TEST_F(Lista, NuevoSinProgramaLoAvisaSiempre)
{
    // The launcher's error box answered with each button: whenever nothing started, the user
    // is told the option is not available.
    for (const int respuesta : {plataforma::vbAbort, plataforma::vbIgnore, plataforma::vbCancel}) {
        mDialogos.Limpia();
        // Abort, ignore and cancel are tried in turn as the answer to the launcher's error box.
        mDialogos.EncolaRespuesta(respuesta);
        AlMostrarLista([&](Lib_FrmCons3 &d) {
            // No TablasGenerales file exists in this test, so the launch fails and the dialog
            // stays open.
            Clic(d.CmdNuevo);
            EXPECT_TRUE(d.isVisible());
        });
        gConsultas().ConsultaSearch("V_TA_RUBROS");
        const auto avisos = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
        // Two boxes: the launcher's error naming TablasGenerales, then the not-available notice.
        ASSERT_EQ(avisos.size(), 2) << respuesta;
        EXPECT_TRUE(avisos[0].mensaje.contains("TablasGenerales")) << avisos[0].mensaje.toStdString();
        EXPECT_EQ(avisos[1].mensaje, "Opcion no Implementada!\rComuniquese con su proveedor de sistemas");
        EXPECT_EQ(avisos[1].titulo, "Atención");
        EXPECT_EQ(avisos[1].estilo, plataforma::vbCritical);
    }
}
