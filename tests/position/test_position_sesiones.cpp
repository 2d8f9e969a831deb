// "Datos de la Posicion" when someone else works on the same file: another user's change made
// while the window is open, letters another program stored in a number column, a file locked
// by another process, a file that cannot be written.
#include "entornoposicion.h"

#include "ado/adodb.h"
#include "database/db_dll.h"
#include "position/frmverdatosposicion.h"
#include "tests/soporte/basenativa.h"
#include "tests/soporte/bloqueoajeno.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using plataforma::TipoDialogo;

namespace {

class Sesiones : public EntornoPosicion {
protected:
    void Escribe(QLineEdit *t, const QString &texto)
    {
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(4, t->height() / 2));
        QWidget *foco = QApplication::focusWidget();
        ASSERT_EQ(foco, t);
        QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(foco, Qt::Key_Delete);
        QTest::keyClicks(foco, texto);
    }
    void AceptaConSi(frmVerDatosPosicion &v)
    {
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(v.cmdAceptar, Qt::LeftButton);
    }
    // Messages after the question "Desea Guardar...".
    QStringList Avisos() const { return Mensajes().mid(1); }
    QString Fila(const QString &codigo)
    {
        return Filas("SELECT DESCRIPCION, CAPACIDAD, IDUNIDAD FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND "
                     "IDPOSICION='" + codigo + "'").join(';');
    }
};

bool EsCastellano(const QString &texto)
{
    for (const char *ingles : {"database", "locked", "read-only", "Operation", "object is closed", "Lock request",
                               "timeout", "Failed"})
        if (texto.contains(QLatin1String(ingles), Qt::CaseInsensitive))
            return false;
    return true;
}

} // namespace

// Two copies of the program on one position, both windows open on it: the other copy saves
// first, on a connection of its own, the batch its window builds; then this window's "Aceptar"
// -> "Sí" saves through the program's connection. A box the other user changed and this window
// did not is neither written nor a reason to refuse; one both changed is refused, the window
// keeping its work, and the message names only such boxes.
TEST_F(Sesiones, DosUsuariosEnLaMismaPosicion)
{
    using Cambios = std::vector<std::pair<int, const char *>>;   // box and text; -1 clicks the Picking flag
    struct Caso {
        const char *nombre;
        Cambios otro;
        Cambios este;
        const char *fila;     // DESCRIPCION|CAPACIDAD|IDUNIDAD|PICKING afterwards
        const char *campos;   // the boxes the refusal names; nullptr: this window saves and closes
    };
    const Caso casos[] = {
        {"otras cajas", {{1, "Cambiada por B"}, {-1, ""}}, {{2, "40"}, {3, "KG"}}, "Cambiada por B|40.0|KG|0", nullptr},
        {"nada cambiado aqui", {{1, "Cambiada por B"}}, {}, "Cambiada por B|1000.0|UN|1", nullptr},
        {"la misma caja", {{1, "Cambiada por B"}, {2, "55"}}, {{1, "Cambiada por A"}}, "Cambiada por B|55.0|UN|1",
         "Descripción"},
    };
    auto cambia = [&](frmVerDatosPosicion &w, const Cambios &cambios) {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        for (const auto &[caja, texto] : cambios) {
            if (caja < 0)
                QTest::mouseClick(w.ChkFields[1], Qt::LeftButton);
            else
                Escribe(w.txtfields[caja], texto);
        }
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Ejecuta("UPDATE MA_POSICIONES SET DESCRIPCION='Posicion A1A', CAPACIDAD=1000, IDUNIDAD='UN', PICKING=1 "
                "WHERE IDPOSICION='A1A'");
        mDialogos.Limpia();
        auto v = AbreVentana("0001", "A1A");
        auto otra = AbreVentana("0001", "A1A");
        cambia(*otra, c.otro);
        {
            ADODB::Connection conexion;
            conexion.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite:") + mArchivo + QStringLiteral(";Database =demo;"));
            long filas = 0;
            conexion.Execute(otra->Editor().ArmaLote(), &filas);
            ASSERT_EQ(filas, 1);
            conexion.Close();
        }
        otra->close();
        cambia(*v, c.este);
        AceptaConSi(*v);
        EXPECT_EQ(Filas("SELECT DESCRIPCION, CAPACIDAD, IDUNIDAD, PICKING FROM MA_POSICIONES WHERE IDDEPOSITO='0001' "
                        "AND IDPOSICION='A1A'"),
                  QStringList({c.fila}));
        const QStringList avisos = Avisos();
        if (!c.campos) {
            EXPECT_FALSE(v->isVisible());
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('\n').toStdString();
            continue;
        }
        EXPECT_TRUE(v->isVisible());
        for (const auto &[caja, texto] : c.este)
            EXPECT_EQ(v->txtfields[caja]->text(), texto);
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_EQ(avisos[0], "Aviso al operador|La posicion A1A fue modificada por otro usuario mientras se editaba (" +
                                 QString(c.campos) +
                                 ").\r\nNo se guardaron los datos: cierre esta ventana y vuelva a abrirla para ver "
                                 "los datos actuales.");
        v->close();
    }
}

// Another program stored letters in the entry order, a whole-number column. Once the user types
// a number there, "Aceptar" saves it, as long as nobody changed that box meanwhile (to a number,
// or to a longer text that begins with the same letters).
TEST_F(Sesiones, OrdenGuardadoConLetrasSeCorrigeAlGuardar)
{
    {   // left as it is, it does not stop the save of another box, nor is it written
        Ejecuta("UPDATE MA_POSICIONES SET ORDENINGRESO='x1' WHERE IDPOSICION='A1A'");
        mDialogos.Limpia();
        auto v = AbreVentana("0001", "A1A");
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        Escribe(v->txtfields[1], "Otra descripcion");
        AceptaConSi(*v);
        EXPECT_TRUE(Avisos().isEmpty()) << Avisos().join('\n').toStdString();
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(Filas("SELECT ORDENINGRESO, DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A1A'"),
                  QStringList({"x1|Otra descripcion"}));
        Ejecuta("UPDATE MA_POSICIONES SET DESCRIPCION='Posicion A1A' WHERE IDPOSICION='A1A'");
    }
    struct Caso {
        const char *otro;   // the value another user stores meanwhile (nullptr: none)
        const char *fila;   // the entry order afterwards
    };
    const Caso casos[] = {{nullptr, "5"}, {"7", "7"}, {"'abcdef'", "abcdef"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fila);
        Ejecuta("UPDATE MA_POSICIONES SET ORDENINGRESO='abc' WHERE IDPOSICION='A1A'");
        mDialogos.Limpia();
        auto v = AbreVentana("0001", "A1A");
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        EXPECT_EQ(v->txtfields[8]->text(), "abc");
        if (c.otro) {
            soporte::BaseNativa otro(mArchivo);
            ASSERT_EQ(otro.Ejecuta(QStringLiteral("UPDATE MA_POSICIONES SET ORDENINGRESO=%1 WHERE IDPOSICION='A1A'")
                                       .arg(QLatin1String(c.otro))),
                      "");
        }
        Escribe(v->txtfields[8], "5");
        AceptaConSi(*v);
        EXPECT_EQ(Filas("SELECT ORDENINGRESO, DESCRIPCION FROM MA_POSICIONES WHERE IDPOSICION='A1A'"),
                  QStringList({QString(c.fila) + "|Posicion A1A"}));
        const QStringList avisos = Avisos();
        if (!c.otro) {
            EXPECT_FALSE(v->isVisible());
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('\n').toStdString();
            EXPECT_EQ(Valor("SELECT typeof(ORDENINGRESO) FROM MA_POSICIONES WHERE IDPOSICION='A1A'").toString(), "integer");
            continue;
        }
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->txtfields[8]->text(), "5");
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos[0].startsWith("Aviso al operador|La posicion A1A fue modificada por otro usuario mientras se "
                                         "editaba (Orden Ingreso)."))
            << avisos[0].toStdString();
        v->close();
    }
}

// A change of a column the window does not write (the other user's move in a diagram) does not
// stop the save, and a row that still holds what was loaded is saved.
TEST_F(Sesiones, CambioAjenoDeOtraColumnaNoDetieneElGuardado)
{
    soporte::BaseNativa otro(mArchivo);
    auto w = AbreVentana("0001", "A1B");
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(otro.Ejecuta("UPDATE MA_POSICIONES SET POSX=99 WHERE IDPOSICION='A1B'"), "");
    Escribe(w->txtfields[1], "Nueva");
    AceptaConSi(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Filas("SELECT DESCRIPCION, POSX FROM MA_POSICIONES WHERE IDPOSICION='A1B'"), QStringList({"Nueva|99"}));
}

class Bloqueos : public Sesiones, public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

// A lock that stops reading too, and one that stops only writing; a position that receives
// goods (its unit looked up) and a title (only the unit's description read).
INSTANTIATE_TEST_SUITE_P(Sesiones, Bloqueos,
                         ::testing::Combine(::testing::Values(std::string("BEGIN EXCLUSIVE"), std::string("BEGIN IMMEDIATE")), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, bool>> &info) {
                             return std::get<0>(info.param).substr(6) +
                                    (std::get<1>(info.param) ? "_Titulo" : "_Imputable");
                         });

TEST_P(Bloqueos, BaseBloqueadaAlGuardarDaUnSoloAvisoEnCastellano)
{
    const QString bloqueo = QString::fromStdString(std::get<0>(GetParam()));
    gBaseDatos().gCnn.setCommandTimeout(1);
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    Escribe(v->txtfields[1], "Con bloqueo");
    if (std::get<1>(GetParam()))
        QTest::mouseClick(v->ChkFields[2], Qt::LeftButton);
    soporte::BaseNativa otro(mArchivo);
    ASSERT_EQ(otro.Ejecuta(bloqueo), "");
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    mDialogos.EncolaRespuesta(plataforma::vbCancel);   // the one message: back to the window
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    const QStringList avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1) << avisos.join('\n').toStdString();
    EXPECT_TRUE(EsCastellano(avisos[0])) << avisos[0].toStdString();
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->txtfields[1]->text(), "Con bloqueo");
    EXPECT_EQ(v->LblDesc[3]->text(), "Unidades");
    EXPECT_EQ(v->LblDesc[2]->text(), "Alimentos");

    // Once the other process lets go, the same entries are saved.
    ASSERT_EQ(otro.Ejecuta("ROLLBACK"), "");
    AceptaConSi(*v);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Fila("A1A"), "Con bloqueo|1000.0|UN");
    EXPECT_EQ(Valor("SELECT TITULO FROM MA_POSICIONES WHERE IDPOSICION='A1A'").toInt(), std::get<1>(GetParam()) ? 1 : 0);
}

// A lock that stops writing: the save waits once, up to the command time-out, and ends there
// with one message that offers to try again; the error row goes to the error log without a second
// wait. "Reintentar" under the lock waits once more; "Cancelar" keeps the window and its entries;
// "Reintentar" once the lock is gone saves them.
TEST_F(Sesiones, BaseBloqueadaAlGuardarSeReintentaOSeCancela)
{
    gBaseDatos().gCnn.setCommandTimeout(1);
    auto v = AbreVentana("0001", "A1A");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    Escribe(v->txtfields[1], "Con bloqueo");
    soporte::BloqueoAjeno otro(mArchivo);
    ASSERT_EQ(otro.Ejecuta("BEGIN IMMEDIATE"), "");
    for (const int respuesta : {plataforma::vbYes, plataforma::vbRetry, plataforma::vbCancel})
        mDialogos.EncolaRespuesta(respuesta);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_EQ(otro.esperas, 2) << "one wait for each try";
    ASSERT_NO_FATAL_FAILURE(AvisosDeReintento(
        "Se agotó el tiempo de espera: la base de datos está bloqueada por otro usuario o programa. Intente "
        "nuevamente más tarde.\r\nNo se guardaron los datos: siguen en la ventana. Elija Reintentar para guardar "
        "otra vez o Cancelar para seguir trabajando."));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->txtfields[1]->text(), "Con bloqueo");
    EXPECT_EQ(Fila("A1A"), "Posicion A1A|1000.0|UN");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
    EXPECT_EQ(EnLogErrores("ACTUALIZARDATOS"), 2);

    ReintentaYSuelta(otro);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_EQ(otro.esperas, 1);
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 2);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Fila("A1A"), "Con bloqueo|1000.0|UN");
}

TEST_F(Sesiones, BaseDeSoloLecturaAvisaEnCastellano)
{
    auto v = AbreVentana("0001", "A1A");
    // From here the connection may only read, as on a file it cannot write.
    gBaseDatos().gCnn.Execute("PRAGMA query_only = 1");
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    Escribe(v->txtfields[1], "Sin permiso");
    AceptaConSi(*v);
    const QStringList avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1) << avisos.join('\n').toStdString();
    EXPECT_TRUE(EsCastellano(avisos[0])) << avisos[0].toStdString();
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->txtfields[1]->text(), "Sin permiso");
}

TEST_F(Sesiones, BaseBloqueadaAlConectarAvisaEnCastellano)
{
    LiberaBaseDatos();
    soporte::BaseNativa otro(mArchivo);
    ASSERT_EQ(otro.Ejecuta("BEGIN EXCLUSIVE"), "");
    EXPECT_FALSE(soporte::ConectaBaseDemo(mArchivo));
    const QStringList avisos = Mensajes();
    ASSERT_FALSE(avisos.isEmpty());
    for (const QString &a : avisos)
        EXPECT_TRUE(EsCastellano(a)) << a.toStdString();
    ASSERT_EQ(otro.Ejecuta("ROLLBACK"), "");
}
