// The depot and hall views offscreen on a demo database: loading, pointer, popup, commands,
// printing and saving.
#include "entornodiagrama.h"

#include "ado/sqlite/proveedorsqlite.h"
#include "database/db_dll.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "diagram/layout_diagrama.h"

#include <QAction>
#include <QFontMetrics>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

using plataforma::TipoDialogo;

namespace {

class Ventanas : public EntornoDiagrama {};

} // namespace

TEST_F(Ventanas, DepositoCargaContornoNavesYNotas)
{
    auto v = AbreDeposito();
    DocumentoDiagrama &d = v->Documento();
    EXPECT_EQ(v->windowTitle(), "Diagrama del Deposito Deposito Central");
    EXPECT_EQ(QRectF(d.Contorno.Left, d.Contorno.Top, d.Contorno.Width, d.Contorno.Height), QRectF(10, 10, 420, 300));
    EXPECT_EQ(Geometria(Contorno(*v)), QRect(10, 10, 420, 300));
    ASSERT_EQ(d.Elementos.UBound(), 2);
    EXPECT_EQ(d.Elementos[0].Tag, "A");
    // The halls lie inside the outline.
    EXPECT_EQ(v->Lienzo()->Rectangulo(CajaEnLienzo::Elemento(0)), QRect(30, 30, 180, 120));
    EXPECT_EQ(Geometria(Elemento(*v, 0)), QRect(20, 20, 180, 120));
    EXPECT_EQ(Geometria(Elemento(*v, 1)), QRect(40, 40, 80, 60));   // row 2 unplaced
    EXPECT_EQ(Ayuda(Elemento(*v, 1)), "Nave B - Nave B");
    ASSERT_EQ(d.Notas.UBound(), 1);
    EXPECT_EQ(d.Notas[0].ToolTipText, "Entrada principal");
    EXPECT_EQ(v->Lienzo()->Rectangulo(CajaEnLienzo::Nota(0)), Geometria(Nota(*v, 0)));   // on the window
    const double x = qMax(430.0, 250 + d.Notas[0].Width), y = qMax(310.0, 360.0);
    EXPECT_EQ(v->size(), QSize(qRound(float(1.1 * x)), qRound(float(1.2 * y))));
}

TEST_F(Ventanas, NaveCargaCalles)
{
    auto v = AbreNave();
    DocumentoDiagrama &d = v->Documento();
    EXPECT_EQ(v->windowTitle(), "Diagrama de La Nave A");
    ASSERT_EQ(d.Elementos.UBound(), 2);
    EXPECT_EQ(Geometria(Elemento(*v, 0)), QRect(15, 15, 70, 50));
    EXPECT_EQ(Geometria(Elemento(*v, 1)), QRect(60, 60, 60, 40));
    EXPECT_EQ(d.Elementos[1].BackColor, 26 + 51 * 256 + 60 * 65536);   // colour 0: from the sequence
    EXPECT_EQ(d.Elementos[1].Texto, "2");
    EXPECT_TRUE(d.TieneFondo);
    EXPECT_EQ(d.ColorFondo, 8454143);
    EXPECT_EQ(d.Notas[0].ToolTipText, "Zona de carga");
}

TEST_F(Ventanas, ArrastrarMueveSinEscribir)
{
    auto v = AbreNave();
    const QStringList antes = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDPOSICION");
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    EXPECT_EQ(v->Documento().Elementos[0].Left, 55);
    EXPECT_EQ(v->Documento().Elementos[0].Top, 45);
    EXPECT_EQ(v->Documento().Elementos[0].Width, 70);
    EXPECT_GT(v->Documento().Notas[0].OrdenZ, v->Documento().Elementos[0].OrdenZ);
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDPOSICION"), antes);
}

// A box dragged past the edge of what holds it stays partly inside, where the pointer can take it
// again: a depot's hall inside the outline, every other box inside the canvas. Real pointer events
// on the canvas.
TEST_F(Ventanas, ArrastrarMasAllaDelBordeDejaLaCajaAlAlcance)
{
    struct Caso { bool deposito; CajaEnLienzo caja; QPoint delta; };
    const Caso casos[] = {
        {true, CajaEnLienzo::Elemento(1), {900, 700}},
        {true, CajaEnLienzo::Elemento(1), {-900, -700}},
        {true, CajaEnLienzo::Nota(0), {900, 700}},
        {true, CajaEnLienzo::Contorno(), {-900, -700}},
        {false, CajaEnLienzo::Elemento(0), {900, 700}},
        {false, CajaEnLienzo::Nota(0), {-900, -700}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(&c - casos);
        std::unique_ptr<frmLayout_Detallado> v;
        if (c.deposito)
            v = AbreDeposito();
        else
            v = AbreNave();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        LienzoDiagrama *l = v->Lienzo();
        const QRect antes = l->Rectangulo(c.caja);
        // A point of the box away from its frame band, with nothing over it.
        QPoint desde(-1, -1);
        for (int y = antes.top() + 6; y < antes.bottom() - 5 && desde.x() < 0; y += 3)
            for (int x = antes.left() + 6; x < antes.right() - 5 && desde.x() < 0; x += 3)
                if (l->CajaEn(QPoint(x, y)) == c.caja)
                    desde = QPoint(x, y);
        ASSERT_GE(desde.x(), 0);
        QTest::mousePress(l, Qt::LeftButton, Qt::NoModifier, desde);
        QTest::mouseMove(l, desde + c.delta);
        QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, desde + c.delta);
        const QRect despues = l->Rectangulo(c.caja);
        EXPECT_EQ(despues.size(), antes.size());
        EXPECT_GT((despues.topLeft() - antes.topLeft()).manhattanLength(), 100);   // it followed the pointer
        QRect alcance = l->rect();
        if (c.deposito && c.caja.arreglo == DocumentoDiagrama::Arreglo::Elementos)
            alcance &= l->Rectangulo(CajaEnLienzo::Contorno());
        const QRect visible = despues & alcance;
        EXPECT_GE(visible.width(), 8);
        EXPECT_GE(visible.height(), 8);
        EXPECT_EQ(l->CajaEn(visible.center()), c.caja);
    }
}

// A hall dragged in the depot view shows on screen at its new place inside the outline, and what
// lies under it shows again at the old one, while the button is still down and after: the window's
// own pixels after real pointer events, compared with a fresh drawing of the same canvas.
TEST_F(Ventanas, NaveArrastradaSeRepintaEnSusDosLugaresDentroDelContorno)
{
    auto v = AbreDeposito();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    LienzoDiagrama *l = v->Lienzo();
    auto pantalla = [&] {
        QCoreApplication::processEvents();   // the pending repaints reach the window
        return v->screen()->grabWindow(v->winId()).toImage();
    };
    // The outline first, further from the window's corner.
    ASSERT_EQ(l->CajaEn(QPoint(310, 260)), CajaEnLienzo::Contorno());
    QTest::mousePress(l, Qt::LeftButton, Qt::NoModifier, QPoint(310, 260));
    QTest::mouseMove(l, QPoint(350, 290));
    QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, QPoint(350, 290));
    ASSERT_EQ(l->Rectangulo(CajaEnLienzo::Contorno()).topLeft(), QPoint(50, 40));
    pantalla();
    const QRect antes = l->Rectangulo(CajaEnLienzo::Elemento(1));
    const QPoint desde = antes.topLeft() + QPoint(20, 20), hasta = desde + QPoint(200, 130);
    ASSERT_EQ(l->CajaEn(desde), CajaEnLienzo::Elemento(1));
    QTest::mousePress(l, Qt::LeftButton, Qt::NoModifier, desde);
    QTest::mouseMove(l, hasta);
    const QRect despues = l->Rectangulo(CajaEnLienzo::Elemento(1));
    ASSERT_EQ(despues, antes.translated(200, 130));
    ASSERT_FALSE(despues.intersects(antes));
    const QRgb color = LienzoDiagrama::ColorQt(v->Documento().Elementos[1].BackColor).rgb();
    for (const bool soltada : {false, true}) {
        SCOPED_TRACE(soltada ? "released" : "held");
        if (soltada)
            QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, hasta);
        const QImage enPantalla = pantalla();
        const QImage dibujo = l->grab().toImage();
        for (const QRect &r : {antes, despues}) {
            // The inner corners of each place, clear of the band and of any label.
            for (const QPoint &p : {r.topLeft() + QPoint(6, 6), r.topRight() + QPoint(-6, 6), r.bottomLeft() + QPoint(6, -6),
                                    r.bottomRight() - QPoint(6, 6)}) {
                SCOPED_TRACE(QString("%1,%2").arg(p.x()).arg(p.y()).toStdString());
                EXPECT_EQ(dibujo.pixel(p) == color, r == despues);
                EXPECT_EQ(enPantalla.pixel(l->mapTo(v.get(), p)), dibujo.pixel(p));
            }
        }
    }
}

TEST_F(Ventanas, MarcoRedimensionaElementosYNuncaNotas)
{
    auto v = AbreNave();
    // The pointer over the bands shows the sizing cursors; inside, the plain one.
    const struct { QPoint p; Qt::CursorShape cursor; } bandas[] = {
        {{68, 1}, Qt::SizeBDiagCursor}, {{1, 1}, Qt::SizeFDiagCursor}, {{1, 20}, Qt::SizeHorCursor},
        {{30, 1}, Qt::SizeVerCursor}, {{30, 20}, Qt::ArrowCursor},
    };
    for (const auto &b : bandas) {
        Raton(Elemento(*v, 0), QEvent::MouseMove, b.p, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(v->Lienzo()->cursor().shape(), b.cursor) << b.p.x() << "," << b.p.y();
    }
    // Top right band (aisle 2 covers the bottom right corner).
    Arrastra(Elemento(*v, 0), QPoint(68, 1), QPoint(20, 10));
    const ElementoDiagrama &e = v->Documento().Elementos[0];
    EXPECT_EQ(QRectF(e.Left, e.Top, e.Width, e.Height), QRectF(15, 25, 90, 40));
    const NotaDiagrama antes = v->Documento().Notas[0];
    Arrastra(Nota(*v, 0), QPoint(int(antes.Width) - 1, int(antes.Height) - 1), QPoint(20, 10));
    const NotaDiagrama &n = v->Documento().Notas[0];
    EXPECT_EQ(n.Width, antes.Width);
    EXPECT_EQ(n.Height, antes.Height);
    EXPECT_EQ(n.Left, antes.Left + 20);
}

TEST_F(Ventanas, ContornoArrastraSusNaves)
{
    auto v = AbreDeposito();
    const QPoint antes = v->Lienzo()->Rectangulo(CajaEnLienzo::Elemento(0)).topLeft();
    Arrastra(Contorno(*v), QPoint(200, 200), QPoint(25, 15));
    EXPECT_EQ(v->Documento().Contorno.Left, 35);
    EXPECT_EQ(v->Documento().Contorno.Top, 25);
    EXPECT_EQ(v->Lienzo()->Rectangulo(CajaEnLienzo::Elemento(0)).topLeft(), antes + QPoint(25, 15));
    EXPECT_EQ(v->Documento().Elementos[0].Left, 20);   // measured inside the outline
}

TEST_F(Ventanas, MenuSegunSeleccion)
{
    auto v = AbreDeposito();
    Derecho(Elemento(*v, 0));                 // hall A has rows below it
    Derecho(Nota(*v, 0));
    Derecho(Contorno(*v), QPoint(300, 250));
    Derecho(Fondo(*v), QPoint(2, 2));
    mDialogos.EncolaTexto("C");
    v->Documento().Selecciona("FORM");
    v->menInsert_Click();
    Derecho(Elemento(*v, 2));                 // new hall, nothing stored below
    ASSERT_EQ(mMenus.size(), 5);
    auto ofrecidas = [](const QMap<QString, bool> &m) {
        QStringList s;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (it.value())
                s << it.key();
        return s.join(',');
    };
    EXPECT_EQ(ofrecidas(mMenus[0]), "MenImprimir,menColor,menExplorar,menImagen,menInsert,menNota,menQuitarImagen,menVerDatos");
    EXPECT_EQ(ofrecidas(mMenus[1]), "MenImprimir,menColor,menEliminar,menInsert,menNota");
    EXPECT_EQ(ofrecidas(mMenus[2]), "MenImprimir,menColor,menImagen,menInsert,menNota,menQuitarImagen");
    EXPECT_EQ(ofrecidas(mMenus[3]), "MenImprimir,menInsert,menNota");
    EXPECT_TRUE(mMenus[4]["menEliminar"]);
    EXPECT_EQ(v->Documento().TipoSeleccion, "PIC");
    EXPECT_EQ(v->Documento().IndiceElemento, 2);
}

TEST_F(Ventanas, InsertarRepiteHastaUnCodigoValido)
{
    auto v = AbreDeposito();
    for (const char *t : {"AB", "A", "'", "%", "C"})
        mDialogos.EncolaTexto(t);
    v->menInsert_Click();
    const auto llamadas = mDialogos.LlamadasDe(TipoDialogo::InputBox);
    ASSERT_EQ(llamadas.size(), 5);
    EXPECT_EQ(llamadas[0].mensaje, "Ingrese el Codigo de Nave");
    for (const auto &l : llamadas)
        EXPECT_EQ(l.porDefecto, "1");   // "A" and "B" have no number: 0 + 1
    const ElementoDiagrama &e = v->Documento().Elementos[2];
    EXPECT_EQ(e.Tag, "C");
    EXPECT_TRUE(e.Visible);
    EXPECT_TRUE(Mostrada(Elemento(*v, 2)));
    EXPECT_EQ(Geometria(Elemento(*v, 2)), QRect(40, 40, 80, 60));
    mDialogos.EncolaTexto("");
    v->menInsert_Click();
    EXPECT_EQ(v->Documento().Elementos.UBound(), 3);
}

TEST_F(Ventanas, EliminarNotaYNaveConNivelInferior)
{
    auto v = AbreDeposito();
    v->Documento().Selecciona("PIC", 0);
    v->menEliminar_Click();
    EXPECT_TRUE(v->Documento().Elementos[0].Visible);
    ASSERT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 1);
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox)[0].mensaje, "Existe un Nivel Inferior\r\nNo puede eliminar La Nave");
    v->Documento().Selecciona("NOTA", 0);
    v->menEliminar_Click();
    EXPECT_FALSE(Mostrada(Nota(*v, 0)));
}

TEST_F(Ventanas, ColorEImagen)
{
    auto v = AbreNave();
    DocumentoDiagrama &d = v->Documento();
    d.Selecciona("NOTA", 0);
    mDialogos.EncolaColor(255);
    v->menColor_Click();
    EXPECT_EQ(d.Notas[0].BackColor, 255);
    EXPECT_EQ(d.Notas[0].Texto, "Zona de carga");
    mDialogos.EncolaColorCancelado();
    v->menColor_Click();
    EXPECT_EQ(d.Notas[0].BackColor, 255);

    const QString ruta = mDir.filePath("Calle.PNG");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(ruta, "PNG"));
    d.Selecciona("PIC", 0);
    mDialogos.EncolaArchivo(mDir.filePath("falta.bmp"));
    v->menImagen_Click();
    EXPECT_TRUE(d.Elementos[0].RutaImagen.isEmpty());
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::AbrirArchivo)[0].titulo, "Eliga una Imagen para Calle 1 - Calle A1");
    mDialogos.EncolaArchivo(ruta);
    v->menImagen_Click();
    EXPECT_EQ(d.Elementos[0].RutaImagen, ruta);
    EXPECT_FALSE(d.Elementos[0].Imagen.isNull());
    // Drawn at its own size from the box's corner.
    const QPoint esquina = v->Lienzo()->Rectangulo(CajaEnLienzo::Elemento(0)).topLeft();
    EXPECT_EQ(v->Lienzo()->grab().toImage().pixelColor(esquina + QPoint(5, 5)), QColor(Qt::green));
    v->menQuitarImagen_Click();
    EXPECT_TRUE(d.Elementos[0].RutaImagen.isEmpty());
    EXPECT_NE(v->Lienzo()->grab().toImage().pixelColor(esquina + QPoint(5, 5)), QColor(Qt::green));
}

TEST_F(Ventanas, AyudaDeCadaCaja)
{
    auto v = AbreNave();
    LienzoDiagrama *l = v->Lienzo();
    auto ayuda = [&](const Caja &c, QPoint p) {
        const QPoint punto = l->Rectangulo(c.caja).topLeft() + p;
        QHelpEvent e(QEvent::ToolTip, punto, l->mapToGlobal(punto));
        QApplication::sendEvent(l, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(ayuda(Fondo(*v), QPoint(2, v->height() - 2)), "");   // the background has none
    EXPECT_EQ(ayuda(Elemento(*v, 0), QPoint(20, 20)), "Calle 1 - Calle A1");
    EXPECT_EQ(ayuda(Nota(*v, 0), QPoint(5, 5)), "Zona de carga");
}

TEST_F(Ventanas, ExplorarYVerDatosUsanSusAbridores)
{
    ContextoDiagrama recibido;
    AbridoresDiagrama::EstableceVista("frmLayoutNave_Detallado", [&](const ContextoDiagrama &c) { recibido = c; });
    QStringList editor;
    AbridoresDiagrama::EstableceEditor([&](const QString &d, const QString &p, const QString &desc) {
        editor << d << p << desc;
        return std::optional<AbridoresDiagrama::PosicionGuardada>();
    });
    auto v = AbreDeposito();
    v->Documento().Elementos[0].RutaImagen = "x.bmp";
    EligeEnMenu("menExplorar");
    Derecho(Elemento(*v, 0));
    EXPECT_EQ(recibido.Codigo, "A");
    EXPECT_EQ(recibido.Descripcion, "A");
    EXPECT_EQ(recibido.Color, "8454143");
    EXPECT_EQ(recibido.Imagen, "x.bmp");
    EligeEnMenu("menVerDatos");
    Derecho(Elemento(*v, 1));
    EXPECT_EQ(editor, QStringList({"0001", "B", "Deposito Central"}));
    AbridoresDiagrama::EstableceVista("frmLayoutNave_Detallado", nullptr);
    AbridoresDiagrama::EstableceEditor(nullptr);
    v->Documento().Selecciona("PIC", 0);
    v->menExplorar_Click();
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().mensaje, AbridoresDiagrama::MensajeNoDisponible());
}

TEST_F(Ventanas, SaldoUnaVezPorEntrada)
{
    auto v = AbreNave();
    Raton(Elemento(*v, 0), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    Raton(Elemento(*v, 0), QEvent::MouseMove, QPoint(12, 11), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(v->ConsultasSaldo(), 1);
    EXPECT_TRUE(v->Lienzo()->StockVisible());
    EXPECT_EQ(v->Lienzo()->RectanguloStock().topLeft(), QPoint(15 + 12 + 4, 15 + 11 + 4));
    Raton(Fondo(*v), QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(v->Lienzo()->StockVisible());
    Raton(Elemento(*v, 0), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(v->ConsultasSaldo(), 2);
}

TEST_F(Ventanas, ImprimirLaImagenDeLaVentana)
{
    auto v = AbreNave();
    mDialogos.EncolaImpresion(true);
    v->MenImprimir_Click();
    ASSERT_EQ(mDialogos.Cuenta(TipoDialogo::Imprimir), 1);
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::Imprimir)[0].imagen, v->grab().size());
}

TEST_F(Ventanas, CerrarConCancelarNoYSi)
{
    auto v = AbreDeposito();
    v->Documento().Selecciona("FORM");
    mDialogos.EncolaTexto("Nota nueva");
    v->menNota_Click();
    EXPECT_FALSE(Cierra(*v, plataforma::vbCancel));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().mensaje, "Desea Guardar los cambios realizados?");
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().estilo, 35);
    EXPECT_EQ(v->Documento().Notas.UBound(), 2);
    EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='0001'").toInt(), 3);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'").toInt(), 0);

    auto w = AbreDeposito();
    mDialogos.EncolaTexto("Nota nueva");
    w->menNota_Click();
    Arrastra(Elemento(*w, 1), QPoint(30, 30), QPoint(100, 50));
    EXPECT_TRUE(Cierra(*w, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT POSX, POSY, WIDTH, HEIGHT FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='B'"),
              QStringList{"140|90|80|60"});
    EXPECT_EQ(Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='0001' AND IDPOSICION IS NULL ORDER BY NOTA"),
              QStringList({"Entrada principal", "Nota nueva"}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'").toInt(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
}

// A note left where Insertar Nota put it in the depot view, the window's corner, is there again when
// the view opens again, and a save from there leaves it where it is. A note stored without a place
// (by another program) goes to its row's place.
TEST_F(Ventanas, NotaEnLaEsquinaSigueAhiAlReabrir)
{
    Ejecuta("INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO, IDPOSICION, POSX, POSY, NOTA, WIDTH, HEIGHT, COLOR) "
            "VALUES ('0001', NULL, NULL, NULL, 'Sin lugar', 60, 30, 255)");
    auto v = AbreDeposito();
    for (int i = 0; i < v->Documento().Notas.UBound(); ++i)
        if (v->Documento().Notas[i].ToolTipText == "Sin lugar") {
            EXPECT_EQ(Geometria(Nota(*v, i)).topLeft(), QPoint(40 * i, 40 * i));
            ASSERT_GT(i, 0);
        }
    mDialogos.EncolaTexto("Nota de la esquina");
    EligeEnMenu("menNota");
    Derecho(Fondo(*v), QPoint(v->Lienzo()->width() - 3, 3));
    ASSERT_EQ(v->Documento().Notas.UBound(), 3);
    EXPECT_EQ(Geometria(Nota(*v, 2)).topLeft(), QPoint(0, 0));
    ASSERT_TRUE(Cierra(*v, plataforma::vbYes));
    const QString guardada = "SELECT POSX, POSY FROM MA_POSICIONES_NOTAS WHERE NOTA='Nota de la esquina'";
    ASSERT_EQ(Filas(guardada), QStringList{"0|0"});
    for (int vez = 0; vez < 2; ++vez) {
        auto w = AbreDeposito();
        const DocumentoDiagrama &d = w->Documento();
        int i = 0;
        while (i < d.Notas.UBound() && d.Notas[i].ToolTipText != "Nota de la esquina")
            ++i;
        ASSERT_LT(i, d.Notas.UBound());
        EXPECT_EQ(Geometria(Nota(*w, i)).topLeft(), QPoint(0, 0));
        ASSERT_TRUE(Cierra(*w, plataforma::vbYes));
        EXPECT_EQ(Filas(guardada), QStringList{"0|0"});
    }
}

// What a save keeps for the next one is given back when the view closes.
TEST_F(Ventanas, CerrarSueltaLaMemoriaDelGuardado)
{
    auto v = AbreNave();
    for (int k = 0; k < 30; ++k)
        v->Documento().InsertaNota(QString(200, QLatin1Char('a' + k % 26)), QPointF(10 * k, 10));
    auto *proveedor = dynamic_cast<ADODB::ProveedorSqlite *>(gBaseDatos().gCnn.provider());
    ASSERT_NE(proveedor, nullptr);
    v->GuardarDatos();
    ASSERT_FALSE(v->Documento().ErrorGuardar);
    EXPECT_GT(proveedor->MemoriaDeLote(), 0);
    EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
    EXPECT_EQ(proveedor->MemoriaDeLote(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS WHERE NOTA LIKE 'aaaa%'").toInt(), 2);
}

TEST_F(Ventanas, ComillaEnUnaNotaSeGuardaComoSeEscribio)
{
    auto v = AbreNave();
    mDialogos.EncolaTexto("Pasillo de D'Angelo'); DELETE FROM MA_POSICIONES; --");
    v->menNota_Click();
    const int posiciones = Valor("SELECT COUNT(*) FROM MA_POSICIONES").toInt();
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES").toInt(), posiciones);
    EXPECT_EQ(Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A' ORDER BY NOTA"),
              QStringList({"Pasillo de D'Angelo'); DELETE FROM MA_POSICIONES; --", "Zona de carga"}));
    auto w = AbreNave();
    EXPECT_EQ(w->Documento().Notas[1].ToolTipText, "Pasillo de D'Angelo'); DELETE FROM MA_POSICIONES; --");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'").toInt(),
              Valor("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO='0001'").toInt());
}

TEST_F(Ventanas, GuardadoFallidoNoCambiaNadaYDejaLaVentana)
{
    Ejecuta("CREATE TRIGGER rechaza BEFORE INSERT ON MA_POSICIONES_NOTAS WHEN NEW.NOTA = 'falla' "
            "BEGIN SELECT RAISE(ABORT, 'nota rechazada'); END");
    auto v = AbreNave();
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    mDialogos.EncolaTexto("falla");
    v->menNota_Click();
    const QStringList posiciones = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION");
    const QStringList notas = Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA");
    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->Documento().Elementos[0].Left, 55);   // the edits are still there
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION"), posiciones);
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA"), notas);
    const QStringList errores = Filas("SELECT Proceso, Error, Descripcion, Usuario FROM AUX_ERR");
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].startsWith("Quivera - GuardarDatos (ERROR:")) << errores[0].toStdString();
    EXPECT_TRUE(errores[0].contains("nota rechazada"));
    EXPECT_NE(errores[0].section('|', 1, 1), "0");
    const auto cajas = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
    EXPECT_EQ(cajas.last().titulo, "Aviso al operador");
    EXPECT_EQ(cajas.last().estilo, 16);
    // Without the failing note the same window saves.
    v->Documento().Selecciona("NOTA", 1);
    v->menEliminar_Click();
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(Valor("SELECT POSX FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1'").toInt(), 55);
}

// A hall of 50,000 aisles: the view opens and paints, a box is dragged with the pointer and
// the whole view is saved.
TEST_F(Ventanas, CincuentaMilCajasSeAbrenArrastranYGuardan)
{
    Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION) VALUES ('0001', 'Z', 'Nave Z')");
    Ejecuta("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
            "INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR) "
            "SELECT '0001', 'Z' || substr('0000' || i, -5), 'Calle', 10 + (i % 200) * 70, 10 + (i / 200) * 50, 60, 40, 255 FROM n");
    PreparaDeposito("0001");
    NivelesDiagrama n = Niveles();
    n.Longitud[2] = 5;
    n.Fin[2] = 6;
    ContextoDiagrama c;
    c.lgDeposito = "0001";
    c.Codigo = c.Descripcion = "Z";
    c.Color = "255";
    frmLayoutNave_Detallado v(c, n);
    v.Form_Load();
    v.show();
    v.repaint();
    ASSERT_EQ(v.Documento().Elementos.UBound(), 50000);
    EXPECT_EQ(Geometria(Elemento(v, 0)), QRect(80, 10, 60, 40));
    EXPECT_FALSE(v.grab().isNull());
    Arrastra(Elemento(v, 0), QPoint(30, 20), QPoint(15, 25));
    EXPECT_TRUE(Cierra(v, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='Z00001'"),
              QStringList{"95|35"});
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'Z_____'").toInt(), 50000);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
}

// A box's frame over its colour and label, the same whichever way it is drawn: two boxes of one
// size and colour, then of two colours, then one too narrow for its label (the band covers the text).
TEST_F(Ventanas, CadaCajaSePintaConSuMarcoYSuColor)
{
    auto v = AbreNave();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    DocumentoDiagrama &d = v->Documento();
    ASSERT_EQ(d.Elementos.UBound(), 2);
    for (int i = 0; i < d.Notas.UBound(); ++i)
        d.OcultaNota(i);
    struct Caso {
        QRect lugar[2];
        long color[2];   // 0x00BBGGRR
    };
    const Caso casos[] = {
        {{QRect(20, 20, 80, 40), QRect(120, 20, 80, 40)}, {0x80FF80, 0x80FF80}},
        {{QRect(20, 20, 80, 40), QRect(120, 20, 80, 40)}, {0x80FF80, 0xFF8000}},
        {{QRect(20, 20, 6, 40), QRect(120, 20, 80, 40)}, {0x80FF80, 0xFF8000}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(&caso - casos);
        for (int i = 0; i < 2; ++i) {
            d.CambiaGeometria(DocumentoDiagrama::Arreglo::Elementos, i, caso.lugar[i]);
            d.CambiaColor(DocumentoDiagrama::Arreglo::Elementos, i, caso.color[i]);
            ASSERT_FALSE(d.Elementos[i].Texto.isEmpty());
            ASSERT_TRUE(d.Elementos[i].MarcoGrueso);
        }
        ASSERT_GT(QFontMetrics(Layout_Diagrama::FuenteElemento()).horizontalAdvance(d.Elementos[0].Texto), 6);
        for (int vez = 0; vez < 2; ++vez) {   // painted once, and again
            v->Lienzo()->repaint();
            const QImage img = v->Lienzo()->grab().toImage();
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                const QRect r = v->Lienzo()->Rectangulo(CajaEnLienzo::Elemento(i));
                ASSERT_EQ(r.size(), caso.lugar[i].size());
                const QRgb fondo = LienzoDiagrama::ColorQt(caso.color[i]).rgb(), marco = QColor(fondo).darker(130).rgb();
                const QRgb oscuro = QColor(Qt::darkGray).rgb(), blanco = QColor(Qt::white).rgb();
                EXPECT_EQ(img.pixel(r.topLeft()), oscuro);
                EXPECT_EQ(img.pixel(QPoint(r.left(), r.bottom() - 1)), oscuro);
                EXPECT_EQ(img.pixel(QPoint(r.right(), r.top() + 1)), blanco);
                EXPECT_EQ(img.pixel(r.bottomRight()), blanco);
                EXPECT_EQ(img.pixel(r.topLeft() + QPoint(2, 2)), marco);
                // The side bands are the band's colour all along, the label under them.
                int fuera = 0;
                for (int y = r.top() + LienzoDiagrama::BandaMarco; y < r.bottom() - LienzoDiagrama::BandaMarco; ++y)
                    for (int x = 1; x < LienzoDiagrama::BandaMarco; ++x)
                        fuera += (img.pixel(QPoint(r.left() + x, y)) != marco) + (img.pixel(QPoint(r.right() - x, y)) != marco);
                EXPECT_EQ(fuera, 0);
                if (r.width() > 40) {
                    EXPECT_EQ(img.pixel(r.topLeft() + QPoint(LienzoDiagrama::BandaMarco + 1, LienzoDiagrama::BandaMarco + 1)),
                              fondo);
                    int tinta = 0;   // the label's dark pixels
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            tinta += qGray(img.pixel(x, y)) < 60;
                    EXPECT_GT(tinta, 10);
                }
            }
        }
    }
}
