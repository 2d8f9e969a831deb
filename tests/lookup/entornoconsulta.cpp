/*
 * Builds the shared fixture for the lookup tests and the input helpers they call. SetUp puts a
 * demo database file in the folder fixture and releases any lookup driver or gateway left from
 * earlier. It then installs the services, connects, and prepares the lookup settings. TearDown
 * releases the same pieces in reverse. AlMostrarLista and AlMostrarArbol hand
 * Lib_ClsCons3::EstableceMostrador a lambda, so a dialog the driver opens runs the test's action;
 * the lambda counts the dialog in mostrados and keeps its statement in sqlMostrado. The key, text
 * and click helpers send events through QTest, so widgets receive them as they would real input.
 */
#include "entornoconsulta.h"
#include "preparaconsultas.h"

#include "app/modglobal.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"
#include "tests/soporte/basenativaprueba.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

void EntornoConsulta::SetUp()
{
    // A fatal failure in the base SetUp returns at once, so no database is created on a folder
    // that failed to set up.
    ASSERT_NO_FATAL_FAILURE(EntornoCarpeta::SetUp());
    mArchivo = Ruta(QStringLiteral("demo.db"));
    schema::CreaBaseDemo(mArchivo);
    schema::RegistraProcedimientos();
    // The driver and both gateways are released before the services are installed and the new file
    // is connected, so nothing from an earlier test points at another file.
    LiberaConsultas();
    LiberaBaseDatosUDBC();
    LiberaBaseDatos();
    ModGlobal::InstalaServicios();
    gUsuarioActual = QStringLiteral("DEMO");
    // ASSERT in a void SetUp only returns from SetUp; when the connection fails, PreparaConsultas
    // is skipped.
    ASSERT_TRUE(soporte::ConectaBaseDemo(mArchivo));
    // PreparaConsultas copies the connection string from the open gateway, so it must run after
    // the connect.
    PreparaConsultas();
}

void EntornoConsulta::TearDown()
{
    // The shower is cleared before the gateways go, so no lambda capturing this fixture stays
    // installed; the base TearDown runs last.
    OlvidaConsultas();
    LiberaBaseDatosUDBC();
    LiberaBaseDatos();
    EntornoCarpeta::TearDown();
}

void EntornoConsulta::AlMostrarLista(std::function<void(Lib_FrmCons3 &)> accion)
{
    // The lambda copies accion and captures this, so it must not run after the fixture is gone;
    // TearDown clears it through OlvidaConsultas.
    Lib_ClsCons3::EstableceMostrador([this, accion](QDialog &d) {
        // Counted before the cast check, so a dialog of the wrong type still shows up in
        // mostrados.
        ++mostrados;
        auto *lista = qobject_cast<Lib_FrmCons3 *>(&d);
        ASSERT_NE(lista, nullptr);
        // Trimmed so that assertions compare the statement without surrounding blanks.
        sqlMostrado = lista->SqlOriginal().trimmed();
        d.activateWindow();
        // The dialog must be active before accion runs, or keys sent to the focus widget would
        // land outside it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        accion(*lista);
        // When accion leaves the dialog open, it is cancelled, so the lookup ends as a cancel
        // rather than staying shown.
        if (d.isVisible())
            lista->cmdCancelar_Click();
    });
}

void EntornoConsulta::AlMostrarArbol(std::function<void(Lib_FrmCons3Tree &)> accion)
{
    Lib_ClsCons3::EstableceMostrador([this, accion](QDialog &d) {
        ++mostrados;
        auto *arbol = qobject_cast<Lib_FrmCons3Tree *>(&d);
        ASSERT_NE(arbol, nullptr);
        // Sql is the tree's current statement, and F5 rewrites it; here it is read before accion
        // runs.
        sqlMostrado = arbol->Sql;
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        accion(*arbol);
        if (d.isVisible())
            arbol->cmdCancelar_Click();
    });
}

void EntornoConsulta::Ejecuta(const QString &sql) { soporte::EjecutaEnPrueba(mArchivo, sql); }

QStringList EntornoConsulta::Filas(const QString &sql) { return soporte::FilasEnPrueba(mArchivo, sql); }

void EntornoConsulta::RubrosYArticulos()
{
    // The doubled quotes store O'Brien and D'Oro with a real quote in the name. A3 has NULL stock
    // and reorder point, and A5 is the one suspended article.
    Ejecuta("DELETE FROM TA_RUBROS; INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES "
            "('01', 'Alimentos'), ('02', 'Bebidas'), ('03', 'O''Brien Ltda');"
            "DELETE FROM MA_ARTICULOS; INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, PUNTOPEDIDO, Stock, "
            "SUSPENDIDO) VALUES ('A1', 'Arroz', 0, 5, 0), ('A2', 'Queso D''Oro', 10, 11, 0), "
            "('A3', 'Sal', NULL, NULL, 0), ('A4', 'Te', 10, 9, 0), ('A5', 'Baja', 0, 0, 1);");
}

void EntornoConsulta::ConsultaConCantidades()
{
    // The driver reads these fields during ConsultaSearch, so they are set before the call.
    gConsultas().UsaCantidades = true;
    gConsultas().CampoDevuelto = "IdRubro";
    // The field list names the quantity column with the same bracketed alias the statement gives
    // it.
    Coleccion cmps = QStringList{"**Cantidad**"};
    // This overload takes these arguments by reference, so they must be lvalues; the tests read
    // back what it writes into them.
    QString vacio, campo, where, opcional, defecto;
    bool arbol = false;
    gConsultas().ConsultaSearch("select IdRubro, '0.00' AS [**Cantidad**] from V_TA_RUBROS order by IdRubro", cmps,
                                vacio, campo, where, opcional, arbol, defecto);
}

void EntornoConsulta::Ajuste(const QString &clave, const QString &valor)
{
    // Any row for the key is deleted first, so calling Ajuste again leaves only the newest value.
    Ejecuta(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '%1'; INSERT INTO TA_CONFIGURACION "
                           "(Grupo, Clave, Valor, ValorAux, PoliticaNegocio) VALUES ('CONSULTAS', '%1', '%2', '', 0)")
                .arg(clave, valor));
}

void Tecla(QWidget *w, int tecla, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(w, Qt::Key(tecla), mods);
}

void Escribe(QWidget *w, const QString &texto)
{
    QTest::keyClicks(w, texto);
}

void Clic(QWidget *w, QPoint punto)
{
    // QPoint(-1, -1) means no point was given; the click then goes to rect().center(), which for a
    // 100x20 widget is (49, 9).
    QTest::mouseClick(w, Qt::LeftButton, {}, punto == QPoint(-1, -1) ? w->rect().center() : punto);
}

QWidget *Foco()
{
    return QApplication::focusWidget();
}

void TeclaAlFoco(int tecla, Qt::KeyboardModifiers mods)
{
    // The focus is read at the moment of the call, so the key follows any focus move made by
    // earlier events; with no focus the helper fails and returns.
    QWidget *foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    QTest::keyClick(foco, Qt::Key(tecla), mods);
}

void EscribeAlFoco(const QString &texto)
{
    // The focus is looked up again for each character because a typed character can move it, as
    // when a key typed on the list goes to the first search box.
    for (const QChar c : texto) {
        QWidget *foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, QString(c));
    }
}

bool TabHasta(QWidget *w)
{
    // At most 30 presses; if the focus chain never reaches w, the loop stops and the result is
    // false.
    for (int i = 0; i < 30 && QApplication::focusWidget() != w; ++i)
        TeclaAlFoco(Qt::Key_Tab);
    return QApplication::focusWidget() == w;
}
