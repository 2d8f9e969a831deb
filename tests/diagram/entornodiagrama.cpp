/*
 * Provides the per-test environment for the diagram forms. SetUp creates the demo database in the
 * test folder, connects to it, fixes the level lengths and a repeating random source, and starts a
 * timer that answers popup menus; TearDown undoes these in the opposite order. The Abre methods
 * run the depot preparation procedure, then load and show a form. Cierra and ReintentaYSuelta
 * queue answers for the dialog stub before the call that shows the dialog. The free helpers
 * address a box on a form's canvas and send mouse events to points inside it, failing the test
 * when another box covers the point.
 */
#include "entornodiagrama.h"

#include "app/qtr_rtlocator.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "diagram/aleatorio.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"
#include "tests/soporte/basenativaprueba.h"
#include "tests/soporte/bloqueoajeno.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>

void EntornoDiagrama::SetUp()
{
    // ASSERT_NO_FATAL_FAILURE returns from SetUp on a fatal failure, so nothing below runs against
    // a missing folder.
    ASSERT_NO_FATAL_FAILURE(EntornoCarpeta::SetUp());
    mArchivo = Ruta(QStringLiteral("demo.db"));
    schema::CreaBaseDemo(mArchivo);
    schema::RegistraProcedimientos();
    LiberaBaseDatos();
    gUsuarioActual = QStringLiteral("DEMO");
    ASSERT_TRUE(soporte::ConectaBaseDemo(mArchivo));
    // Level settings as the demo's configuration gives them.
    QTR_RTLocator::gLongitudNivel1 = QTR_RTLocator::gLongitudNivel2 = QTR_RTLocator::gLongitudNivel3 = 1;
    QTR_RTLocator::gLongitudNivel4 = 0;
    QTR_RTLocator::gFinNivel1 = 1;
    QTR_RTLocator::gFinNivel2 = 2;
    QTR_RTLocator::gFinNivel3 = QTR_RTLocator::gFinNivel4 = 3;
    // The counter lives in a shared_ptr so the copied lambda keeps it alive after SetUp returns.
    // The source yields 0.1, 0.2 ... 0.9, then 0.0 on the tenth call (10 % 10 / 10) and repeats.
    auto n = std::make_shared<int>(0);
    Aleatorio::EstableceFuente([n] { return float(++*n % 10) / 10.0f; });
    // The popups open in their own event loop: a timer running in it plays the user's part.
    mVigiaMenu = new QTimer;
    // A 1 ms interval lets the timer fire inside a popup's nested event loop soon after it opens.
    // The timer has no parent; TearDown deletes it.
    mVigiaMenu->setInterval(1);
    QObject::connect(mVigiaMenu, &QTimer::timeout, [this] { AtiendeMenu(); });
    mVigiaMenu->start();
}

// Runs on every tick and returns at once unless a visible QMenu is the active popup, so ticks
// outside a menu do nothing.
void EntornoDiagrama::AtiendeMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return;
    // Each popup seen adds one map of action object name to enabled state to mMenus, in the order
    // the popups open.
    QMap<QString, bool> estado;
    for (QAction *a : menu->actions())
        estado[a->objectName()] = a->isEnabled();
    mMenus.append(estado);
    auto tecla = [menu](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(menu, &e);
    };
    // Choices are consumed one per popup in queue order; with none queued or an empty one, the
    // popup is closed with Escape.
    const QString elegida = mEntradas.isEmpty() ? QString() : mEntradas.takeFirst();
    if (!elegida.isEmpty()) {
        // Down through the enabled entries until the chosen one is the active one.
        for (int i = 0; i <= menu->actions().size(); ++i) {
            if (menu->activeAction() && menu->activeAction()->objectName() == elegida) {
                tecla(Qt::Key_Return);
                return;
            }
            tecla(Qt::Key_Down);
        }
        // Without a match the test fails, and the popup is still closed by the Escape below.
        ADD_FAILURE() << "popup entry not offered: " << elegida.toStdString();
    }
    tecla(Qt::Key_Escape);
}

void EntornoDiagrama::TearDown()
{
    // The timer goes first, so no tick reaches a menu while the database and folder are torn down.
    delete mVigiaMenu;
    mVigiaMenu = nullptr;
    Aleatorio::EstableceFuente(nullptr);
    LiberaBaseDatos();
    EntornoCarpeta::TearDown();
}

NivelesDiagrama EntornoDiagrama::Niveles()
{
    NivelesDiagrama n;
    // Only levels 1 to 3 get titles and articles; index 0 is left at its default.
    n.Titulo[1] = "Nave"; n.Titulo[2] = "Calle"; n.Titulo[3] = "Posicion";
    n.Articulo[1] = "La Nave"; n.Articulo[2] = "La Calle"; n.Articulo[3] = "La Posicion";
    return n;
}

ContextoDiagrama EntornoDiagrama::PreparaNave(const QString &nave, const QString &color)
{
    // Runs the procedure for depot 0001 on every call, and uses the nave code as both Codigo and
    // Descripcion.
    PreparaDeposito("0001");
    ContextoDiagrama c;
    c.lgDeposito = "0001";
    c.lgDepositoDescripcion = "Deposito Central";
    c.Codigo = c.Descripcion = nave;
    c.Color = color;
    return c;
}

std::unique_ptr<frmLayoutNave_Detallado> EntornoDiagrama::AbreNave(const QString &nave, const QString &color)
{
    auto v = std::make_unique<frmLayoutNave_Detallado>(PreparaNave(nave, color), Niveles());
    // Form_Load runs before show, as in AbreDeposito; the caller owns the returned form.
    v->Form_Load();
    v->show();
    return v;
}

std::unique_ptr<frmLayoutDeposito_Detallado> EntornoDiagrama::AbreDeposito()
{
    PreparaDeposito("0001");
    auto v = std::make_unique<frmLayoutDeposito_Detallado>("0001", "Deposito Central", Niveles());
    v->Form_Load();
    v->show();
    return v;
}

bool EntornoDiagrama::Cierra(frmLayout_Detallado &v, int respuesta)
{
    // The answer is queued before close so that a dialog raised while closing receives it; the
    // result is what close() returns.
    mDialogos.EncolaRespuesta(respuesta);
    return v.close();
}

void EntornoDiagrama::AvisosDeReintento(const QString &aviso)
{
    const auto cajas = mDialogos.LlamadasDe(plataforma::TipoDialogo::MsgBox);
    // Exactly three message boxes are required, but only the second and third are checked as
    // retry/cancel warnings carrying the given text.
    ASSERT_EQ(cajas.size(), 3);
    for (int i : {1, 2}) {
        EXPECT_EQ(cajas[i].mensaje, aviso);
        EXPECT_EQ(cajas[i].estilo, plataforma::vbRetryCancel + plataforma::vbExclamation);
        EXPECT_EQ(cajas[i].titulo, "Aviso al operador");
    }
}

void EntornoDiagrama::ReintentaYSuelta(soporte::BloqueoAjeno &otra)
{
    // Clears the recorded dialogs, resets esperas and sets suelta on the other lock holder, then
    // queues Yes and then Retry for the next two dialogs in that order.
    mDialogos.Limpia();
    otra.esperas = 0;
    otra.suelta = true;
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    mDialogos.EncolaRespuesta(plataforma::vbRetry);
}

int EntornoDiagrama::EnLogErrores(const QString &texto) const
{
    // Counts occurrences of the text in KQERR.LOG in the test folder. A log that cannot be opened
    // fails the test, and the read then yields nothing, so the count is 0.
    QFile log(Ruta("KQERR.LOG"));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << "no error log";
    return QString::fromLatin1(log.readAll()).count(texto);
}

void EntornoDiagrama::EligeEnMenu(const QString &entrada)
{
    mEntradas.append(entrada);
}

void EntornoDiagrama::PreparaDeposito(const QString &deposito)
{
    QString sql = QStringLiteral("EXEC KQ_TMP_Posiciones_Asistente '") + deposito + QStringLiteral("'");
    long filas = 0;
    // Runs through the global connection opened in SetUp, unlike Ejecuta and Filas, which go
    // through the soporte helpers on the database file.
    gBaseDatos().EjecutaConsultaSQL(sql, filas);
}

void EntornoDiagrama::Ejecuta(const QString &sql) { soporte::EjecutaEnPrueba(mArchivo, sql); }

QStringList EntornoDiagrama::Filas(const QString &sql) { return soporte::FilasEnPrueba(mArchivo, sql); }

QVariant EntornoDiagrama::Valor(const QString &sql)
{
    const QStringList f = Filas(sql);
    // Gives the first row's text, or an invalid QVariant when the query returns no rows.
    return f.isEmpty() ? QVariant() : QVariant(f.first());
}

Caja Elemento(frmLayout_Detallado &v, int indice) { return {&v, CajaEnLienzo::Elemento(indice)}; }
Caja Nota(frmLayout_Detallado &v, int indice) { return {&v, CajaEnLienzo::Nota(indice)}; }
Caja Contorno(frmLayout_Detallado &v) { return {&v, CajaEnLienzo::Contorno()}; }
Caja Fondo(frmLayout_Detallado &v) { return {&v, CajaEnLienzo::Fondo()}; }
QRect Geometria(const Caja &c) { return c.vista->Lienzo()->Geometria(c.caja); }
bool Mostrada(const Caja &c) { return c.vista->Lienzo()->Mostrada(c.caja); }
QString Ayuda(const Caja &c) { return c.vista->Lienzo()->Ayuda(c.caja); }

namespace {
// Turns an offset inside the box into a canvas point: relative to the box's top-left corner, or
// taken as given for the background. For example, a box at (40,20) with p (5,5) gives (45,25). The
// point is hit-tested, so the test fails if another box would receive the event.
QPoint EnLienzo(const Caja &c, QPoint p)
{
    const LienzoDiagrama *l = c.vista->Lienzo();
    const QPoint punto = c.caja.EsFondo() ? p : l->Rectangulo(c.caja).topLeft() + p;
    const CajaEnLienzo hallada = l->CajaEn(punto);
    if (hallada != c.caja)
        ADD_FAILURE() << "another box lies on top at (" << punto.x() << "," << punto.y() << "): array "
                      << int(hallada.arreglo) << " index " << hallada.indice;
    return punto;
}

void Envia(QWidget *w, QEvent::Type tipo, QPoint p, Qt::MouseButton boton, Qt::MouseButtons botones)
{
    // Both the local and the matching global position are set so handlers reading either one
    // agree; sendEvent delivers synchronously.
    QMouseEvent e(tipo, QPointF(p), QPointF(w->mapToGlobal(p)), boton, botones, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

void Raton(const Caja &c, QEvent::Type tipo, QPoint p, Qt::MouseButton boton, Qt::MouseButtons botones)
{
    Envia(c.vista->Lienzo(), tipo, EnLienzo(c, p), boton, botones);
}

void Arrastra(const Caja &c, QPoint desde, QPoint delta)
{
    const QPoint punto = EnLienzo(c, desde);
    QWidget *l = c.vista->Lienzo();
    // A press, one move by the whole delta with the left button held, and a release at the end
    // point: a single move event carries the drag.
    Envia(l, QEvent::MouseButtonPress, punto, Qt::LeftButton, Qt::LeftButton);
    Envia(l, QEvent::MouseMove, punto + delta, Qt::NoButton, Qt::LeftButton);
    Envia(l, QEvent::MouseButtonRelease, punto + delta, Qt::LeftButton, Qt::NoButton);
}

void Derecho(const Caja &c, QPoint p)
{
    const QPoint punto = EnLienzo(c, p);
    // Press and release at the same point with no move in between.
    Envia(c.vista->Lienzo(), QEvent::MouseButtonPress, punto, Qt::RightButton, Qt::RightButton);
    Envia(c.vista->Lienzo(), QEvent::MouseButtonRelease, punto, Qt::RightButton, Qt::NoButton);
}
