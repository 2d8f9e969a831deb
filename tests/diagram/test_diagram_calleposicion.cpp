// The aisle and position views offscreen on a demo database: context, loading, popup,
// commands, saving, the level of width 0 and the drill-down from the depot down.
#include "entornodiagrama.h"

#include "app/qtr_rtlocator.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutcalle_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "diagram/frmlayoutposicion_detallado.h"
#include "diagram/vistasdiagrama.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>

using plataforma::TipoDialogo;

namespace {

// Only loaded boxes below UBound are scanned, so the spare is never found. Returns the first exact
// tag match, or -1.
int IndiceDe(frmLayout_Detallado &v, const QString &tag)
{
    const auto &e = v.Documento().Elementos;
    for (int i = 0; i < e.UBound(); ++i)
        if (e[i].Tag == tag)
            return i;
    return -1;
}

// Runs accion on the named view once it is shown: its loading lets queued timers run, so a
// step scheduled before the view opens waits for the view to be on screen.
void CuandoSeMuestre(const char *vista, std::function<void(frmLayout_Detallado &)> accion)
{
    // A fresh single shot every 5 ms re-checks by object name until the view is open and visible.
    // There is no retry limit; the drill-down test's watchdog guards against a view that never
    // shows.
    QTimer::singleShot(5, [vista, accion] {
        frmLayout_Detallado *v = frmLayout_Detallado::Abierta(QLatin1String(vista));
        if (v && v->isVisible())
            accion(*v);
        else
            CuandoSeMuestre(vista, accion);
    });
}

// QMap iterates keys in sorted order, so the offered entries come out with "MenImprimir" before
// "menColor" (uppercase sorts before lowercase).
QString Ofrecidas(const QMap<QString, bool> &m)
{
    QStringList s;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.value())
            s << it.key();
    return s.join(',');
}

class CalleYPosicion : public EntornoDiagrama {
protected:
    void SetUp() override
    {
        EntornoDiagrama::SetUp();
        using namespace QTR_RTLocator;
        // The level articles build the window titles: the aisle view of "A1", described "1", is
        // titled "Diagrama de La Calle 1".
        gTituloNivel1 = "Nave"; gTituloNivel2 = "Calle"; gTituloNivel3 = "Posicion"; gTituloNivel4 = "";
        gArticuloNivel1 = "La Nave"; gArticuloNivel2 = "La Calle"; gArticuloNivel3 = "La Posicion"; gArticuloNivel4 = "El ";
    }

    // Levels of one character, the fourth as given (the demo's setting is 0).
    static NivelesDiagrama ConCuarto(int largo)
    {
        // Levels 1 to 3 are one character each and end at 3. The fourth then spans positions 4 to
        // 3 + largo, so with largo 1, "A1A1" is a level of position "A1A".
        NivelesDiagrama n = Niveles();
        n.Longitud[4] = largo;
        n.Fin[4] = 3 + largo;
        n.Titulo[4] = "Nivel";
        n.Articulo[4] = "El Nivel";
        return n;
    }

    // The hall view of hall A stays open underneath, as the program leaves it.
    void AbreNave()
    {
        // Only Form_Load runs, so the hall view stays hidden. It lives in the fixture so that
        // later aisle views find it open.
        mNave = std::make_unique<frmLayoutNave_Detallado>(PreparaNave(), Niveles());
        mNave->Form_Load();
    }
    std::unique_ptr<frmLayoutCalle_Detallado> AbreCalle(const QString &calle = "A1", const QString &color = "16744576")
    {
        // Any aisle view first makes sure the hall view exists.
        if (!mNave)
            AbreNave();
        ContextoDiagrama c;   // what the hall view passes; the rest comes from the ancestors
        c.lgDeposito = "0001";
        c.lgDepositoDescripcion = "Deposito Central";
        c.Codigo = calle;
        // The description is the code's last character, as the hall view passes it: "A1" gives
        // "1".
        c.Descripcion = calle.right(1);
        c.Color = color;
        // The levels are read when the view is built, so tests change mNiveles before opening one.
        auto v = std::make_unique<frmLayoutCalle_Detallado>(c, mNiveles);
        v->Form_Load();
        v->show();
        return v;
    }
    std::unique_ptr<frmLayoutPosicion_Detallado> AbrePosicion(const QString &posicion = "A1A", const QString &color = "65280")
    {
        // The aisle is the position's first two characters and is opened only once. Tests that
        // already hold an aisle view move it into mCalle first, so a second one does not open.
        if (!mCalle)
            mCalle = AbreCalle(posicion.left(2));
        ContextoDiagrama c;
        c.lgDeposito = "0001";
        c.Codigo = posicion;
        c.Descripcion = posicion.right(1);
        c.Color = color;
        auto v = std::make_unique<frmLayoutPosicion_Detallado>(c, mNiveles);
        v->Form_Load();
        v->show();
        return v;
    }
    void InsertaPosicion(const QString &codigo, const QString &geometria = "NULL, NULL, NULL, NULL")
    {
        // Adds a level row under depot 0001 described as "Nivel" plus the code. The four geometry
        // values are pasted into the statement; the NULL default means no stored place.
        Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, TITULO, POSX, POSY, WIDTH, HEIGHT) VALUES "
                "('0001', '" + codigo + "', 'Nivel " + codigo + "', 0, " + geometria + ")");
    }

    // Members are destroyed in reverse order, so mCalle's aisle view goes before mNave's hall
    // view.
    NivelesDiagrama mNiveles = Niveles();
    std::unique_ptr<frmLayoutNave_Detallado> mNave;
    std::unique_ptr<frmLayoutCalle_Detallado> mCalle;
};

} // namespace

TEST_F(CalleYPosicion, TituloYContextoDeLosAncestros)
{
    mNiveles = ConCuarto(1);
    auto calle = AbreCalle();
    EXPECT_EQ(calle->objectName(), "frmLayoutCalle_Detallado");
    EXPECT_EQ(calle->windowTitle(), "Diagrama de La Calle 1");
    const QStringList variables{"lgDeposito", "lgDepositoDescripcion", "lgNave", "lgNaveDescripcion", "lgCalle",
                                "lgCalleDescripcion", "lgCalleColor"};
    QStringList valores;
    for (const QString &v : variables)
        valores << calle->Variable(v);
    // lgNave comes from the hall view left open. lgCalleDescripcion is the "1" passed as
    // description, and the aisle's color also becomes the drawing's background.
    EXPECT_EQ(valores.join('|'), "0001|Deposito Central|A|A|A1|1|16744576");
    EXPECT_EQ(calle->Documento().ColorFondo, 16744576);

    mCalle = std::move(calle);
    auto pos = AbrePosicion();
    EXPECT_EQ(pos->windowTitle(), "Diagrama de La Posicion A");
    valores.clear();
    for (const char *v : {"lgNave", "lgCalle", "lgCalleDescripcion", "lgPosicion", "lgPosicionDescripcion", "lgPosicionColor"})
        valores << pos->Variable(v);
    // The position view carries the aisle's variables as well as its own.
    EXPECT_EQ(valores.join('|'), "A|A1|1|A1A|A|65280");
    EXPECT_EQ(pos->Documento().ColorFondo, 65280);
}

TEST_F(CalleYPosicion, CargaConValoresPorDefecto)
{
    auto calle = AbreCalle();
    const DocumentoDiagrama &d = calle->Documento();
    ASSERT_EQ(d.Elementos.UBound(), 3);
    QStringList cajas;
    for (int i = 0; i < 3; ++i)
        cajas << d.Elementos[i].Tag + " " + d.Elementos[i].Texto + " " + d.Ayuda(d.Elementos[i]);
    // Each box shows its tag, its code's last character as text, and a help of the description
    // plus the stored one.
    EXPECT_EQ(cajas, QStringList({"A1A A Posicion A - Posicion A1A", "A1B B Posicion B - Posicion A1B", "A1C C Posicion C - Posicion A1C"}));
    EXPECT_EQ(Geometria(Elemento(*calle, 0)), QRect(10, 10, 60, 40));
    EXPECT_EQ(Geometria(Elemento(*calle, 2)), QRect(90, 90, 60, 40));   // row 3 without a place
    ASSERT_EQ(d.Notas.UBound(), 1);
    EXPECT_EQ(d.Notas[0].ToolTipText, "Pasillo frio");
    EXPECT_EQ(QPointF(d.Notas[0].Left, d.Notas[0].Top), QPointF(0, 0));
    EXPECT_GE(d.Notas[0].Width, 60);
    EXPECT_EQ(d.Notas[0].Height, 60);

    // The position view sorts its levels: the cascade follows the codes.
    mNiveles = ConCuarto(1);
    // The rows go in out of order on purpose: the view must sort them, so A1A1 lands at Left 30
    // before A1A2 at 60.
    InsertaPosicion("A1A2");
    InsertaPosicion("A1A1");
    mCalle = std::move(calle);
    PreparaDeposito("0001");
    auto pos = AbrePosicion();
    const auto &e = pos->Documento().Elementos;
    ASSERT_EQ(e.UBound(), 2);
    EXPECT_EQ(e[0].Tag + "@" + QString::number(e[0].Left), "A1A1@30");
    EXPECT_EQ(e[1].Tag + "@" + QString::number(e[1].Left), "A1A2@60");
    EXPECT_EQ(pos->Documento().Ayuda(e[0]), "Nivel 1 - Nivel A1A1");
    // No note: the hidden first note waits at the boxes' far corner.
    EXPECT_EQ(QPointF(pos->Documento().Notas[0].Left, pos->Documento().Notas[0].Top), QPointF(120, 100));
}

// An aisle without positions or notes opens large enough for its whole title and for work on
// its background: a right click there offers Insertar, and the box it puts shows whole.
TEST_F(CalleYPosicion, CalleVaciaSeAbreConLugarParaSuTituloYSuMenu)
{
    // An aisle row with nothing below it, so the view opens empty.
    Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, TITULO) VALUES ('0001', 'A3', 'Calle A3', 0)");
    auto calle = AbreCalle("A3");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calle.get()));
    ASSERT_EQ(calle->Documento().Elementos.UBound(), 0);
    ASSERT_EQ(calle->Documento().Notas.UBound(), 0);
    // The title at the platform's title font, beside the title bar's icon and buttons.
    const QFontMetrics titulo(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int barra = calle->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, calle.get());
    // Three title-bar heights leave room for the window icon and the title-bar buttons.
    EXPECT_GE(calle->width(), titulo.horizontalAdvance(calle->windowTitle()) + 3 * barra) << calle->width();
    LienzoDiagrama *l = calle->Lienzo();
    // The answer to the code prompt: "A" under aisle A3 gives tag "A3A".
    mDialogos.EncolaTexto("A");
    EligeEnMenu("menInsert");
    // A point 3 pixels inside the drawing's far corner, which must land on the background.
    Derecho(Fondo(*calle), QPoint(l->width() - 3, l->height() - 3));
    ASSERT_EQ(mMenus.size(), 1);
    EXPECT_TRUE(mMenus[0].value("menInsert"));
    ASSERT_EQ(calle->Documento().Elementos.UBound(), 1);
    EXPECT_EQ(calle->Documento().Elementos[0].Tag, "A3A");
    const QRect caja = l->Rectangulo(CajaEnLienzo::Elemento(0));
    EXPECT_TRUE(l->rect().contains(caja)) << caja.right() << "," << caja.bottom() << " in " << l->width() << "x" << l->height();
    // The point 3 pixels past the new box's corner is still background, so the drawing extends
    // beyond the box.
    EXPECT_EQ(l->CajaEn(caja.bottomRight() + QPoint(3, 3)), CajaEnLienzo::Fondo());
}

TEST_F(CalleYPosicion, MenuYDobleClicDeCadaVista)
{
    ContextoDiagrama recibido;
    int aperturas = 0;
    // Position views are opened through this recorder instead of a real view. It is removed at the
    // end.
    AbridoresDiagrama::EstableceVista("frmLayoutPosicion_Detallado", [&](const ContextoDiagrama &c) { recibido = c; ++aperturas; });
    mNiveles = ConCuarto(1);
    InsertaPosicion("A1A1");   // stored below A1A only
    auto calle = AbreCalle();
    Arrastra(Nota(*calle, 0), QPoint(5, 5), QPoint(200, 0));   // the note covers A1A: out of the way
    Derecho(Elemento(*calle, IndiceDe(*calle, "A1A")));
    Derecho(Elemento(*calle, IndiceDe(*calle, "A1B")));
    Derecho(Nota(*calle, 0));
    Derecho(Fondo(*calle), QPoint(2, calle->height() - 2));
    ASSERT_EQ(mMenus.size(), 4);
    // A1A, which has a level below it, is not offered menEliminar, unlike A1B. The note's menu
    // lacks Explorar and the image entries, and the background offers only print, insert and note.
    EXPECT_EQ(Ofrecidas(mMenus[0]), "MenImprimir,menColor,menExplorar,menImagen,menInsert,menNota,menQuitarImagen");
    EXPECT_EQ(Ofrecidas(mMenus[1]), "MenImprimir,menColor,menEliminar,menExplorar,menImagen,menInsert,menNota,menQuitarImagen");
    EXPECT_EQ(Ofrecidas(mMenus[2]), "MenImprimir,menColor,menEliminar,menInsert,menNota");
    EXPECT_EQ(Ofrecidas(mMenus[3]), "MenImprimir,menInsert,menNota");

    // An image path is set directly so the double-click passes it along as Imagen.
    calle->Documento().Elementos[1].RutaImagen = "x.bmp";
    Raton(Elemento(*calle, 1), QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(aperturas, 1);
    EXPECT_EQ(QStringList({recibido.Codigo, recibido.Descripcion, recibido.Color, recibido.Imagen,
                           recibido.Variables.value("lgCalle"), recibido.Variables.value("lgNave")}),
              QStringList({"A1B", "B", "255", "x.bmp", "A1", "A"}));
    // The double-click also selects the box it opens.
    EXPECT_EQ(calle->Documento().IndiceElemento, 1);

    mCalle = std::move(calle);
    PreparaDeposito("0001");
    auto pos = AbrePosicion();
    EXPECT_EQ(pos->Entrada("menExplorar"), nullptr);
    QStringList entradas;
    for (QAction *a : pos->MMenu()->actions())
        entradas << a->objectName();
    EXPECT_EQ(entradas.join(','), "menColor,menImagen,menQuitarImagen,menNota,menEliminar,menInsert,MenImprimir");
    const int cajas = mDialogos.Cuenta(TipoDialogo::MsgBox);
    Raton(Elemento(*pos, 0), QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(aperturas, 1);
    // The position view has no Explorar entry. Its double-click neither calls the opener nor shows
    // a message box.
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), cajas);
    AbridoresDiagrama::EstableceVista("frmLayoutPosicion_Detallado", nullptr);
}

TEST_F(CalleYPosicion, InsertarProponeYRepregunta)
{
    // Levels two characters wide. The highest existing is 07, so every prompt proposes 08.
    mNiveles = ConCuarto(2);
    InsertaPosicion("A1A07");
    InsertaPosicion("A1A01");
    auto pos = AbrePosicion();
    // "8" has the wrong length, "07" already exists and "0'" holds an apostrophe, so the prompt
    // repeats until "08".
    for (const char *t : {"8", "07", "0'", "08"})
        mDialogos.EncolaTexto(t);
    pos->menInsert_Click();
    auto llamadas = mDialogos.LlamadasDe(TipoDialogo::InputBox);
    ASSERT_EQ(llamadas.size(), 4);
    for (const auto &l : llamadas)
        EXPECT_EQ(l.mensaje + "=" + l.porDefecto, "Ingrese el Codigo de Nivel=08");
    const DocumentoDiagrama &d = pos->Documento();
    ASSERT_EQ(d.Elementos.UBound(), 3);
    EXPECT_EQ(d.Elementos[2].Tag + "|" + d.Elementos[2].Texto + "|" + d.Ayuda(d.Elementos[2]), "A1A08|08|Nivel 08");
    EXPECT_EQ(Geometria(Elemento(*pos, 2)), QRect(40, 40, 80, 60));
    // A code hidden in this opening is free again; the proposal stays above the highest.
    pos->Documento().Selecciona("PIC", IndiceDe(*pos, "A1A07"));
    // A1A07 sits at index 1 after sorting and is hidden. The new "07" is added as box 3, and the
    // proposal becomes 09 because the highest visible code is now 08.
    pos->menEliminar_Click();
    mDialogos.EncolaTexto("07");
    pos->menInsert_Click();
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::InputBox).last().porDefecto, "09");
    EXPECT_EQ(d.Elementos[3].Tag, "A1A07");
    EXPECT_TRUE(d.Elementos[3].Visible);
}

TEST_F(CalleYPosicion, GuardarYReabrirLaCalle)
{
    auto calle = AbreCalle();
    // Dragging A1B by (20, 100) stores it at 100, 110.
    Arrastra(Elemento(*calle, IndiceDe(*calle, "A1B")), QPoint(30, 20), QPoint(20, 100));
    calle->Documento().Selecciona("PIC", IndiceDe(*calle, "A1C"));
    // A deleted aisle position is removed from MA_POSICIONES on save, so A1C has no row.
    calle->menEliminar_Click();
    mDialogos.EncolaTexto("D");
    calle->menInsert_Click();
    // The new box's color is random, so it is read here and compared after the save.
    const long color = calle->Documento().Elementos[3].BackColor;
    calle->Documento().Selecciona("NOTA", 0);
    calle->menEliminar_Click();
    mDialogos.EncolaTexto("Frio y seco");
    calle->menNota_Click();
    ASSERT_TRUE(Cierra(*calle, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR FROM MA_POSICIONES "
                    "WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'A1_' ORDER BY IDPOSICION"),
              QStringList({"A1A|Posicion A1A|10|10|60|40|65280", "A1B|Posicion A1B|100|110|60|40|255",
                           "A1D||40|40|80|60|" + QString::number(color)}));
    EXPECT_EQ(Filas("SELECT NOTA, POSX, POSY FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A1'"), QStringList({"Frio y seco|50|50"}));
    // The saved new position also gets a row in the temporary assistant table.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDPOSICION='A1D'").toInt(), 1);

    auto otra = AbreCalle();
    const auto &e = otra->Documento().Elementos;
    ASSERT_EQ(e.UBound(), 3);
    EXPECT_EQ(Geometria(Elemento(*otra, IndiceDe(*otra, "A1D"))), QRect(40, 40, 80, 60));
    EXPECT_EQ(e[IndiceDe(*otra, "A1D")].BackColor, color);
    EXPECT_EQ(otra->Documento().Notas[0].ToolTipText, "Frio y seco");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
}

TEST_F(CalleYPosicion, GuardadoFallidoDejaLaVentanaYLosCambios)
{
    // A trigger aborts the insert of a note "falla", so the save fails partway.
    Ejecuta("CREATE TRIGGER rechaza BEFORE INSERT ON MA_POSICIONES_NOTAS WHEN NEW.NOTA = 'falla' "
            "BEGIN SELECT RAISE(ABORT, 'nota rechazada'); END");
    auto pos = AbrePosicion();
    mDialogos.EncolaTexto("falla");
    pos->menNota_Click();
    const QStringList notas = Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA");
    EXPECT_FALSE(Cierra(*pos, plataforma::vbYes));
    EXPECT_TRUE(pos->isVisible());
    EXPECT_EQ(pos->Documento().Notas[0].ToolTipText, "falla");
    // The notes table is as it was before the attempt, while the note stays in the window.
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA"), notas);
    const QStringList errores = Filas("SELECT Proceso, Error, Descripcion, Sql FROM AUX_ERR");
    ASSERT_EQ(errores.size(), 1);
    // The failure is logged once in AUX_ERR, with an empty statement and a user notice.
    EXPECT_TRUE(errores[0].startsWith("Quivera - GuardarDatos (ERROR:")) << errores[0].toStdString();
    EXPECT_TRUE(errores[0].endsWith(")|0||")) << errores[0].toStdString();
    EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().titulo, "Aviso al operador");
    // The user can still leave without saving.
    EXPECT_TRUE(Cierra(*pos, plataforma::vbNo));
}

TEST_F(CalleYPosicion, NivelDeAnchoCeroNoTocaLaPosicion)
{
    // The demo's fourth width is 0: the levels end where the position's code ends.
    const QStringList fila = Filas("SELECT * FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1A'");
    auto pos = AbrePosicion();
    // With the fourth width 0, the position shows no boxes and the prompt proposes an empty code.
    EXPECT_EQ(pos->Documento().Elementos.UBound(), 0);
    EXPECT_FALSE(Mostrada(Elemento(*pos, 0)));
    // "X" is refused for width 0. The empty answer ends the prompt without adding anything.
    mDialogos.EncolaTexto("X");
    mDialogos.EncolaTexto("");
    pos->menInsert_Click();
    const auto llamadas = mDialogos.LlamadasDe(TipoDialogo::InputBox);
    ASSERT_EQ(llamadas.size(), 2);
    EXPECT_EQ(llamadas[0].porDefecto, "");
    EXPECT_EQ(pos->Documento().Elementos.UBound(), 0);
    // Deleting with only the spare selected leaves the position row untouched on save.
    pos->Documento().Selecciona("PIC", 0);
    pos->menEliminar_Click();
    mDialogos.EncolaTexto("Estante");
    pos->menNota_Click();
    ASSERT_TRUE(Cierra(*pos, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1A'"), fila);
    EXPECT_EQ(Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A1A'"), QStringList{"Estante"});
}

TEST_F(CalleYPosicion, SaldoFallidoOcultaLaCaja)
{
    auto calle = AbreCalle();
    Arrastra(Nota(*calle, 0), QPoint(5, 5), QPoint(200, 0));   // the note covers A1A: out of the way
    Raton(Elemento(*calle, 0), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    // Hovering a box reads its balance and shows the stock box.
    EXPECT_TRUE(calle->Lienzo()->StockVisible());
    // Renaming the balance table makes the next balance query fail.
    Ejecuta("ALTER TABLE AC_SALDOSLAYOUT RENAME TO AC_SALDOS_FUERA");
    // The next entry cannot read a balance: the previous box's must not stay on show.
    calle->Documento().StockMostrado = false;
    Raton(Elemento(*calle, 1), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    // One query per hovered box; the failed second query hides the stock box.
    EXPECT_EQ(calle->ConsultasSaldo(), 2);
    EXPECT_FALSE(calle->Lienzo()->StockVisible());
}

TEST_F(CalleYPosicion, DelDepositoALaPosicionConGuardadosEnDosNiveles)
{
    // Installs the real openers, so each double-click opens a real view modally, and AbreDeposito
    // returns only once the depot view has closed.
    VistasDiagrama::InstalaVistasDiagrama();
    PreparaDeposito("0001");
    const QStringList posicion = Filas("SELECT * FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1A'");
    QStringList recorrido;
    auto abierta = [](const char *nombre) { return frmLayout_Detallado::Abierta(QLatin1String(nombre)); };
    // Each view opens the next one down; the step of the child runs in the child's modal loop.
    auto enPosicion = [&](frmLayout_Detallado &v) {
        recorrido << v.windowTitle() + " " + v.Variable("lgCalle") + " " + v.Variable("lgNave") + " " +
                         QString::number(v.Documento().Elementos.UBound());
        mDialogos.EncolaTexto("Estante alto");
        v.menNota_Click();
        // Saving the position stores the note under A1A and leaves its own row as it was.
        Cierra(v, plataforma::vbYes);
        recorrido << Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A1A'").join(',');
    };
    auto enCalle = [&](frmLayout_Detallado &v) {
        recorrido << v.windowTitle() + " " + v.Variable("lgNave");
        CuandoSeMuestre("frmLayoutPosicion_Detallado", enPosicion);
        v.Elemento_DblClick(IndiceDe(v, "A1A"));
        mDialogos.EncolaTexto("D");
        v.menInsert_Click();
        Cierra(v, plataforma::vbYes);
        recorrido << Filas("SELECT IDPOSICION, POSX FROM MA_POSICIONES WHERE IDPOSICION LIKE 'A1_' ORDER BY 1").join(',');
        recorrido << Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A1A'").join(',');
    };
    auto enNave = [&](frmLayout_Detallado &v) {
        recorrido << v.windowTitle();
        CuandoSeMuestre("frmLayoutCalle_Detallado", enCalle);
        v.Elemento_DblClick(IndiceDe(v, "A1"));
        // The hall and the depot close without saving; only the aisle and the position save.
        Cierra(v, plataforma::vbNo);
    };
    auto enDeposito = [&](frmLayout_Detallado &v) {
        CuandoSeMuestre("frmLayoutNave_Detallado", enNave);
        v.Elemento_DblClick(IndiceDe(v, "A"));
        Cierra(v, plataforma::vbNo);
    };
    // Should a step fail, the views still close and the test reports it.
    QTimer vigia;
    vigia.setSingleShot(true);
    // After 20 seconds, closes whatever view is still open without saving, so the nested modal
    // loops end and the test can report.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the drill-down did not close its views";
        for (const char *n : {"frmLayoutPosicion_Detallado", "frmLayoutCalle_Detallado", "frmLayoutNave_Detallado",
                              "frmLayoutDeposito_Detallado"})
            if (frmLayout_Detallado *v = abierta(n))
                Cierra(*v, plataforma::vbNo);
    });
    vigia.start(20000);
    CuandoSeMuestre("frmLayoutDeposito_Detallado", enDeposito);
    VistasDiagrama::AbreDeposito("0001", "Deposito Central");
    // A1C, never placed and not moved in the aisle view, keeps no stored place.
    EXPECT_EQ(recorrido, QStringList({"Diagrama de La Nave A", "Diagrama de La Calle 1 A", "Diagrama de La Posicion A A1 A 0",
                                      "Estante alto", "A1A|10,A1B|80,A1C|,A1D|40", "Estante alto"}));
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1A'"), posicion);
    EXPECT_EQ(abierta("frmLayoutDeposito_Detallado"), nullptr);
    // Closing the depot view leaves no temporary rows for it.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'").toInt(), 0);
    for (const char *n : {"frmLayoutNave_Detallado", "frmLayoutCalle_Detallado", "frmLayoutPosicion_Detallado"})
        AbridoresDiagrama::EstableceVista(QLatin1String(n), nullptr);
}

TEST_F(CalleYPosicion, ApiladoDeLasCajas)
{
    auto calle = AbreCalle();
    const LienzoDiagrama *l = calle->Lienzo();
    // Stacking is the painting order, bottom first.
    auto altura = [&](const Caja &c) { return l->Apilado(c.caja); };
    // At load the notes are stacked above the boxes.
    EXPECT_LT(altura(Elemento(*calle, 2)), altura(Nota(*calle, 0)));
    mDialogos.EncolaTexto("D");
    calle->menInsert_Click();
    EXPECT_GT(altura(Elemento(*calle, 3)), altura(Nota(*calle, 0)));   // a new box lies on top
    // A middle press on a box restacks the drawing, putting the notes back over the new box.
    Raton(Elemento(*calle, 1), QEvent::MouseButtonPress, QPoint(10, 10), Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_LT(altura(Elemento(*calle, 3)), altura(Nota(*calle, 0)));   // the notes come back above
    // The stock box is drawn over the boxes.
    Raton(Elemento(*calle, 2), QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(l->StockVisible());
    const QRect stock = l->RectanguloStock();
    ASSERT_TRUE(l->Rectangulo(CajaEnLienzo::Elemento(2)).contains(stock.topLeft() + QPoint(1, 1)));
    // Light yellow just inside the stock box's corner, over box 2, shows the stock box painted on
    // top.
    EXPECT_EQ(calle->Lienzo()->grab().toImage().pixelColor(stock.topLeft() + QPoint(1, 1)), QColor(255, 255, 192));
}
