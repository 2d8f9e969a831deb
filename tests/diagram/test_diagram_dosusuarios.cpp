// Two users on one database: the views of one session (the gateway's connection) while another
// session writes the same file through a connection of its own. Also the keys, the opening fade
// and the colour dialog's titles of the views.
#include "entornodiagrama.h"

#include "ado/adodb.h"
#include "database/db_dll.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "tests/soporte/basenativa.h"
#include "tests/soporte/bloqueoajeno.h"
#include "tests/soporte/comousuario.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

using plataforma::TipoDialogo;

namespace {

class DosUsuarios : public EntornoDiagrama {
protected:
    // The other user's session: its own connection to the same file.
    void Otro(const QString &sql)
    {
        soporte::BaseNativa otra(mArchivo);
        const QString error = otra.Ejecuta(sql);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QString UltimoMensaje() const
    {
        const auto cajas = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
        return cajas.isEmpty() ? QString() : cajas.last().mensaje;
    }

    // The other user's copy of the program saves the view v: the batch that view builds, run with
    // its COMMIT on a connection of its own to the same file.
    void GuardaEnOtraCopia(frmLayout_Detallado &v)
    {
        ADODB::Connection otra;
        otra.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite:") + mArchivo + QStringLiteral(";Database =demo;"));
        long filas = 0;
        otra.Execute(v.Documento().ArmaLote(), &filas);
        ASSERT_EQ(filas, v.Documento().FilasEsperadas());
        otra.Execute(QStringLiteral("COMMIT TRANSACTION"));
        v.Documento().GuardadoConfirmado();
        otra.Close();
    }

    QString Posicion(const char *codigo)
    {
        return Filas(QStringLiteral("SELECT POSX, POSY, COLOR FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='%1'")
                         .arg(QLatin1String(codigo)))
            .value(0);
    }
};

// What the user reads when the save is refused for boxes another user changed too.
const QString NoSeGuardo = QStringLiteral("No se guardaron los cambios: cierre esta ventana sin guardar (No) y vuelva a "
                                          "abrirla para ver los datos actuales; anote antes lo que quiera conservar de "
                                          "sus cambios.");

} // namespace

// Two copies of the program open one hall; each changes other boxes and notes. Both saves are
// stored: a box or note one copy did not touch is neither written nor a reason to refuse.
TEST_F(DosUsuarios, DosCopiasQueCambianCajasDistintasGuardanAmbas)
{
    auto a = AbreNave();
    auto b = AbreNave();
    Arrastra(Elemento(*a, 0), QPoint(30, 25), QPoint(40, 30));   // A moves aisle 1
    mDialogos.EncolaTexto("Nota de A");
    EligeEnMenu("menNota");
    Derecho(Fondo(*a), QPoint(5, 150));
    Arrastra(Elemento(*b, 1), QPoint(10, 10), QPoint(20, 5));    // B moves aisle 2 and the note
    Arrastra(Nota(*b, 0), QPoint(5, 5), QPoint(0, 40));
    const QRect nota = Geometria(Nota(*b, 0));
    GuardaEnOtraCopia(*a);
    ASSERT_EQ(Posicion("A1"), "55|45|" + Valor("SELECT COLOR FROM MA_POSICIONES WHERE IDPOSICION='A1'").toString());
    const QString calle1 = Posicion("A1");

    EXPECT_TRUE(Cierra(*b, plataforma::vbYes)) << UltimoMensaje().toStdString();
    EXPECT_EQ(Posicion("A1"), calle1);   // A's move stays
    EXPECT_EQ(Filas("SELECT POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A2'"),
              QStringList{QStringLiteral("%1|%2").arg(b->Documento().Elementos[1].Left).arg(b->Documento().Elementos[1].Top)});
    EXPECT_EQ(Filas("SELECT NOTA, POSX, POSY FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='0001' AND IDPOSICION='A' ORDER BY NOTA"),
              QStringList({"Nota de A|50|50", QStringLiteral("Zona de carga|%1|%2").arg(nota.left()).arg(nota.top())}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
}

// The same box changed by both: the second save is refused whole, says which box and what the
// user can do, and the window keeps its work; every later "Si" is refused the same way.
TEST_F(DosUsuarios, LaMismaCajaCambiadaPorAmbosSeRechaza)
{
    auto a = AbreNave();
    auto b = AbreNave();
    Arrastra(Elemento(*a, 0), QPoint(30, 25), QPoint(40, 30));
    Arrastra(Nota(*a, 0), QPoint(5, 5), QPoint(0, 40));
    Arrastra(Elemento(*b, 0), QPoint(30, 25), QPoint(-10, 30));
    Arrastra(Elemento(*b, 1), QPoint(10, 10), QPoint(20, 5));
    mDialogos.EncolaColor(0x123456);
    EligeEnMenu("menColor");
    Derecho(Nota(*b, 0));
    GuardaEnOtraCopia(*a);
    const QStringList posiciones = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION");
    const QStringList notas = Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA");
    const DocumentoDiagrama &d = b->Documento();
    const QRectF calle1(d.Elementos[0].Left, d.Elementos[0].Top, d.Elementos[0].Width, d.Elementos[0].Height);
    const QRectF calle2(d.Elementos[1].Left, d.Elementos[1].Top, d.Elementos[1].Width, d.Elementos[1].Height);
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_FALSE(Cierra(*b, plataforma::vbYes));
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(UltimoMensaje(), "La Calle 1 fue modificada por otro usuario\r\n"
                                   "La Nota Zona de carga fue modificada por otro usuario\r\n" + NoSeGuardo);
        EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().estilo, plataforma::vbExclamation);
        EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION"), posiciones);
        EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA"), notas);
        EXPECT_EQ(QRectF(d.Elementos[0].Left, d.Elementos[0].Top, d.Elementos[0].Width, d.Elementos[0].Height), calle1);
        EXPECT_EQ(QRectF(d.Elementos[1].Left, d.Elementos[1].Top, d.Elementos[1].Width, d.Elementos[1].Height), calle2);
        EXPECT_EQ(d.Notas[0].BackColor, 0x123456);
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
    EXPECT_TRUE(Cierra(*b, plataforma::vbNo));
}

// A box stored without a colour shows a random colour in each copy; a copy that did not change
// the box neither stores its colour nor refuses its save because the other copy stored one.
TEST_F(DosUsuarios, ColorAlAzarDeUnaCajaNoTocadaNoEsUnCambio)
{
    Ejecuta("UPDATE MA_POSICIONES SET COLOR = NULL WHERE IDDEPOSITO='0001' AND IDPOSICION='A2'");
    auto a = AbreNave();
    auto b = AbreNave();
    ASSERT_NE(a->Documento().Elementos[1].BackColor, b->Documento().Elementos[1].BackColor);
    Arrastra(Elemento(*a, 1), QPoint(10, 10), QPoint(20, 5));
    GuardaEnOtraCopia(*a);
    const QString calle2 = Posicion("A2");
    ASSERT_EQ(calle2.section('|', 2), QString::number(a->Documento().Elementos[1].BackColor));
    EXPECT_FALSE(b->Documento().Cambiado(b->Documento().Elementos[1]));
    Arrastra(Elemento(*b, 0), QPoint(30, 25), QPoint(40, 30));
    EXPECT_TRUE(Cierra(*b, plataforma::vbYes)) << UltimoMensaje().toStdString();
    EXPECT_EQ(Posicion("A2"), calle2);
    EXPECT_EQ(Posicion("A1").section('|', 0, 1), "55|45");
}

// More than ten boxes changed by another user: ten are named and the rest counted.
TEST_F(DosUsuarios, MasDeDiezCajasCambiadasPorOtro)
{
    Ejecuta("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
            "INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR) "
            "SELECT '0001', 'A' || i, 'Calle', 10 + i * 70, 100, 60, 40, 255 FROM n");
    Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR) VALUES "
            "('0001', 'AA', 'Calle', 10, 200, 60, 40, 255), ('0001', 'AB', 'Calle', 80, 200, 60, 40, 255), "
            "('0001', 'AC', 'Calle', 150, 200, 60, 40, 255)");
    struct Caso { int cajas; const char *resto; };
    for (const Caso &c : {Caso{11, "(y 1 mas)"}, Caso{12, "(y 2 mas)"}}) {
        SCOPED_TRACE(c.cajas);
        auto v = AbreNave();
        DocumentoDiagrama &d = v->Documento();
        ASSERT_EQ(d.Elementos.UBound(), 12);
        QStringList nombradas;
        for (int i = 0; i < c.cajas; ++i) {
            const ElementoDiagrama &e = d.Elementos[i];
            d.CambiaGeometria(DocumentoDiagrama::Arreglo::Elementos, i, QRectF(e.Left + 1, e.Top, e.Width, e.Height));
            if (i < 10)
                nombradas << "La Calle " + d.Etiqueta(e) + " fue modificada por otro usuario";
        }
        Otro("UPDATE MA_POSICIONES SET COLOR = 65280 WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'A_'");
        EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
        EXPECT_EQ(UltimoMensaje(), nombradas.join("\r\n") + "\r\n" + c.resto + "\r\n" + NoSeGuardo);
        EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
        Otro("UPDATE MA_POSICIONES SET COLOR = 255 WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'A_'");
    }
}

// Another program holds the database locked for writing. The save waits once, up to the command
// time-out, and ends there: one message in Spanish, the batch rolled back, the window's work kept,
// the error row in the error log without waiting again. "Reintentar" under the lock waits once
// more; "Cancelar" goes back to the window; "Reintentar" once the lock is gone saves. The hall
// view and the depot view (its outline too).
TEST_F(DosUsuarios, BaseBloqueadaAlGuardarSeReintentaOSeCancela)
{
    const QString aviso = "Se agotó el tiempo de espera: la base de datos está bloqueada por otro usuario o programa. "
                          "Intente nuevamente más tarde.\r\nNo se guardaron los cambios: siguen en el diagrama. Elija "
                          "Reintentar para guardar otra vez o Cancelar para seguir trabajando.";
    for (const bool deposito : {false, true}) {
        SCOPED_TRACE(deposito ? "deposito" : "nave");
        gBaseDatos().gCnn.setCommandTimeout(1);
        std::unique_ptr<frmLayout_Detallado> v;
        if (deposito)
            v = AbreDeposito();
        else
            v = AbreNave();
        if (deposito)
            Arrastra(Contorno(*v), QPoint(200, 200), QPoint(25, 15));
        Arrastra(Elemento(*v, 0), deposito ? QPoint(12, 12) : QPoint(30, 25), QPoint(40, 30));
        const QRectF movida(v->Documento().Elementos[0].Left, v->Documento().Elementos[0].Top,
                            v->Documento().Elementos[0].Width, v->Documento().Elementos[0].Height);
        const QStringList posiciones = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION");
        const QStringList depositos = Filas("SELECT * FROM TA_DEPOSITO ORDER BY IDDEPOSITO");
        QFile::remove(Ruta("KQERR.LOG"));
        mDialogos.Limpia();
        soporte::BloqueoAjeno otra(mArchivo);
        ASSERT_EQ(otra.Ejecuta("BEGIN IMMEDIATE"), "");
        for (const int respuesta : {plataforma::vbYes, plataforma::vbRetry, plataforma::vbCancel})
            mDialogos.EncolaRespuesta(respuesta);
        EXPECT_FALSE(v->close());
        EXPECT_EQ(otra.esperas, 2) << "one wait for each try";
        ASSERT_NO_FATAL_FAILURE(AvisosDeReintento(aviso));
        EXPECT_TRUE(v->isVisible());
        const DocumentoDiagrama &d = v->Documento();
        EXPECT_EQ(QRectF(d.Elementos[0].Left, d.Elementos[0].Top, d.Elementos[0].Width, d.Elementos[0].Height), movida);
        EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION"), posiciones);
        EXPECT_EQ(Filas("SELECT * FROM TA_DEPOSITO ORDER BY IDDEPOSITO"), depositos);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
        EXPECT_EQ(EnLogErrores("GuardarDatos"), 2);

        ReintentaYSuelta(otra);
        EXPECT_TRUE(v->close());
        EXPECT_EQ(otra.esperas, 1);
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), 2);
        EXPECT_EQ(Filas(QStringLiteral("SELECT POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='%1'")
                            .arg(d.Elementos[0].Tag)),
                  QStringList{QStringLiteral("%1|%2").arg(movida.left()).arg(movida.top())});
        if (deposito) {
            EXPECT_EQ(Filas("SELECT POSX FROM TA_DEPOSITO WHERE IDDEPOSITO='0001'"), QStringList{"35"});
        }
    }
}

// A database file the program may only read (mode 0444, its connection opened when the file
// could not be opened for writing): the save is told in Spanish, nothing is written, and the
// window keeps its work.
TEST_F(DosUsuarios, ArchivoDeSoloLecturaAvisaEnCastellanoYConservaElTrabajo)
{
    auto v = AbreNave();
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    const QStringList posiciones = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION");
    ASSERT_TRUE(QFile::setPermissions(mArchivo, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        // The superuser writes whatever the mode says: while the connection opens, this thread
        // does without that power, as any other user does.
        const soporte::SinEscrituraDelSuperusuario comoUnUsuario;
        if (!comoUnUsuario.Vale())
            GTEST_SKIP() << "this process cannot set aside its power to write read-only files";
        LiberaBaseDatos();
        ASSERT_TRUE(soporte::ConectaBaseDemo(mArchivo));
    }
    mDialogos.Limpia();
    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    const auto cajas = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
    ASSERT_EQ(cajas.size(), 2);
    EXPECT_EQ(cajas[1].mensaje, "No se pudo actualizar la base de datos: es de solo lectura.");
    EXPECT_EQ(cajas[1].titulo, "Aviso al operador");
    EXPECT_EQ(cajas[1].estilo, plataforma::vbCritical);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->Documento().Elementos[0].Left, 55);
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION"), posiciones);
    QFile::setPermissions(mArchivo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
}

// A moved aisle of the other user that was moved here too refuses the whole save: nothing is
// written, the user is told which box, and the window keeps its edits. A note the other user
// deleted, not touched here, is no reason to refuse, and is not put back.
TEST_F(DosUsuarios, GuardarNoDeshaceLoQueOtroCambio)
{
    auto v = AbreNave();
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    mDialogos.EncolaTexto("Nota de A");
    EligeEnMenu("menNota");
    Derecho(Fondo(*v), QPoint(5, 150));
    Otro("UPDATE MA_POSICIONES SET POSX = 300 WHERE IDDEPOSITO = '0001' AND IDPOSICION = 'A1';"
         "DELETE FROM MA_POSICIONES_NOTAS WHERE NOTA = 'Zona de carga'");
    const QStringList posiciones = Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION");
    const QStringList notas = Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA");

    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(UltimoMensaje(), "La Calle 1 fue modificada por otro usuario\r\n" + NoSeGuardo);
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES ORDER BY IDDEPOSITO, IDPOSICION"), posiciones);
    EXPECT_EQ(Filas("SELECT * FROM MA_POSICIONES_NOTAS ORDER BY IDDEPOSITO, NOTA"), notas);
    EXPECT_EQ(v->Documento().Elementos[0].Left, 55);
    EXPECT_EQ(v->Documento().Notas[1].ToolTipText, "Nota de A");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);   // no fault of the program
    EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
    // Opened again (the depot view still open underneath), the view shows the other user's work.
    ContextoDiagrama c;
    c.lgDeposito = "0001";
    c.Codigo = c.Descripcion = "A";
    frmLayoutNave_Detallado w(c, Niveles());
    w.Form_Load();
    EXPECT_EQ(w.Documento().Elementos[0].Left, 300);
    EXPECT_EQ(w.Documento().Notas.UBound(), 0);
}

// A note the other user deleted, not touched here, stays deleted: this save neither refuses nor
// puts it back.
TEST_F(DosUsuarios, NotaQueOtroBorroNoVuelve)
{
    auto v = AbreNave();
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    Otro("DELETE FROM MA_POSICIONES_NOTAS WHERE NOTA = 'Zona de carga'");
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes)) << UltimoMensaje().toStdString();
    EXPECT_EQ(Posicion("A1").section('|', 0, 1), "55|45");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='0001' AND IDPOSICION='A'").toInt(), 0);
}

// Rows the other user added are left alone, and the boxes of this view are stored.
TEST_F(DosUsuarios, GuardarDejaLoQueOtroAgrego)
{
    auto v = AbreNave();
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    Otro("INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO, IDPOSICION, POSX, POSY, NOTA, WIDTH, HEIGHT, COLOR) "
         "VALUES ('0001', 'A', 5, 5, 'Nota de B', 60, 30, 255);"
         "INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX) VALUES ('0001', 'A3', 'Calle A3', 7)");
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION IN ('A1', 'A3') "
                    "ORDER BY IDPOSICION"),
              QStringList({"55|45", "7|"}));
    EXPECT_EQ(Filas("SELECT NOTA FROM MA_POSICIONES_NOTAS WHERE IDPOSICION='A' ORDER BY NOTA"),
              QStringList({"Nota de B", "Zona de carga"}));
}

// What loading made of a stored row (a note widened to its text, an aisle without a stored place
// put in its default place) is no other user's work: another window that stored the same is no
// reason to refuse this save.
TEST_F(DosUsuarios, LoQueLaCargaHizoDeUnaFilaNoEsCambioAjeno)
{
    Ejecuta("UPDATE MA_POSICIONES_NOTAS SET WIDTH = 5 WHERE IDDEPOSITO='0001' AND IDPOSICION='A'");
    Ejecuta("UPDATE MA_POSICIONES SET POSX = NULL, POSY = NULL, COLOR = 255 WHERE IDDEPOSITO='0001' AND IDPOSICION='A2'");
    auto v = AbreNave();
    const DocumentoDiagrama &d = v->Documento();
    ASSERT_EQ(d.Elementos[1].Tag, "A2");
    ASSERT_GT(d.Notas[0].Width, 5);
    Otro(QStringLiteral("UPDATE MA_POSICIONES_NOTAS SET WIDTH = %1 WHERE IDDEPOSITO='0001' AND IDPOSICION='A';"
                        "UPDATE MA_POSICIONES SET POSX = %2, POSY = %3, WIDTH = %4, HEIGHT = %5 "
                        "WHERE IDDEPOSITO='0001' AND IDPOSICION='A2'")
             .arg(d.Notas[0].Width)
             .arg(d.Elementos[1].Left)
             .arg(d.Elementos[1].Top)
             .arg(d.Elementos[1].Width)
             .arg(d.Elementos[1].Height));
    Arrastra(Elemento(*v, 0), QPoint(30, 25), QPoint(40, 30));
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes)) << UltimoMensaje().toStdString();
    EXPECT_EQ(Filas("SELECT POSX, POSY FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION='A1'"),
              QStringList{"55|45"});
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='0001' AND IDPOSICION='A'").toInt(), 1);
}

// The depot's outline changed by the other user: the depot view's save is refused the same way.
TEST_F(DosUsuarios, ContornoCambiadoPorOtro)
{
    auto v = AbreDeposito();
    Arrastra(Contorno(*v), QPoint(200, 200), QPoint(25, 15));
    Otro("UPDATE TA_DEPOSITO SET COLOR = 255 WHERE IDDEPOSITO = '0001'");
    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(UltimoMensaje(), "La caja del Deposito 0001 fue modificada por otro usuario\r\n" + NoSeGuardo);
    EXPECT_EQ(Filas("SELECT POSX, COLOR FROM TA_DEPOSITO WHERE IDDEPOSITO='0001'"), QStringList{"10|255"});
    Otro("UPDATE TA_DEPOSITO SET COLOR = 13041663 WHERE IDDEPOSITO = '0001'");   // as it was read
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(Filas("SELECT POSX, COLOR FROM TA_DEPOSITO WHERE IDDEPOSITO='0001'"), QStringList{"35|13041663"});
}

// An aisle deleted here while the other user stores a position under it: the save refuses with
// the command's own message and leaves no position without its aisle.
TEST_F(DosUsuarios, BorrarUnaCalleQueOtroLlenoSeRechaza)
{
    Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT) "
            "VALUES ('0001', 'A3', 'Calle A3', 200, 100, 60, 40)");
    auto v = AbreNave();
    ASSERT_EQ(v->Documento().Elementos[2].Tag, "A3");
    EligeEnMenu("menEliminar");
    Derecho(Elemento(*v, 2));
    ASSERT_FALSE(v->Documento().Elementos[2].Visible);
    Otro("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION) VALUES ('0001', 'A3A', 'Posicion A3A')");
    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    const auto cajas = mDialogos.LlamadasDe(TipoDialogo::MsgBox);
    EXPECT_EQ(cajas.last().mensaje, "Existe un Nivel Inferior\r\nNo puede eliminar La Calle");
    EXPECT_EQ(cajas.last().estilo, plataforma::vbCritical);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'A3%'").toInt(), 2);
    // Without the other user's position the deletion goes through.
    Otro("DELETE FROM MA_POSICIONES WHERE IDPOSICION = 'A3A'");
    EXPECT_TRUE(Cierra(*v, plataforma::vbYes));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION LIKE 'A3%'").toInt(), 0);
}

// The other session's depot view closed and took the depot's temporary rows: the hall opened
// from this session's depot view fills them again before it loads.
TEST_F(DosUsuarios, NaveSinFilasTemporalesLasVuelveALlenar)
{
    int calles = -1;
    AbridoresDiagrama::EstableceVista("frmLayoutNave_Detallado", [&](const ContextoDiagrama &c) {
        frmLayoutNave_Detallado nave(c, Niveles());
        nave.Form_Load();
        calles = nave.Documento().Elementos.UBound();
    });
    auto v = AbreDeposito();
    Otro("DELETE FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'");
    Raton(Elemento(*v, 0), QEvent::MouseButtonDblClick, QPoint(150, 100), Qt::LeftButton, Qt::LeftButton);
    AbridoresDiagrama::EstableceVista("frmLayoutNave_Detallado", nullptr);
    EXPECT_EQ(calles, 2);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001'").toInt(),
              Valor("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO='0001'").toInt());
}

// Esc typed after a click in the window reaches the window and asks the closing question.
TEST_F(DosUsuarios, EscDespuesDeUnClicPreguntaAlCerrar)
{
    for (const bool deposito : {false, true}) {
        std::unique_ptr<frmLayout_Detallado> v;
        if (deposito)
            v = AbreDeposito();
        else
            v = AbreNave();
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        const int preguntas = mDialogos.Cuenta(TipoDialogo::MsgBox);
        for (const Caja &c : {Fondo(*v), Elemento(*v, 0), Nota(*v, 0)}) {
            const QPoint punto = c.caja.EsFondo() ? QPoint(2, v->Lienzo()->height() - 2)
                                                  : v->Lienzo()->Rectangulo(c.caja).topLeft() + QPoint(5, 5);
            QTest::mouseClick(v->Lienzo(), Qt::LeftButton, Qt::NoModifier, punto);
            QWidget *foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            mDialogos.EncolaRespuesta(plataforma::vbCancel);
            QTest::keyClick(foco, Qt::Key_Escape);
            EXPECT_TRUE(v->isVisible());
        }
        EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::MsgBox), preguntas + 3);
        EXPECT_EQ(UltimoMensaje(), "Desea Guardar los cambios realizados?");
        EXPECT_TRUE(Cierra(*v, plataforma::vbNo));
    }
}

// The window fades in once, is shown at once and takes the pointer while it fades.
TEST_F(DosUsuarios, FundidoAlAbrir)
{
    auto v = AbreNave();
    QPointer<QPropertyAnimation> fundido = v->findChild<QPropertyAnimation *>("Fundido");
    ASSERT_NE(fundido, nullptr);
    EXPECT_EQ(fundido->propertyName(), "Opacidad");
    EXPECT_EQ(fundido->duration(), 300);
    EXPECT_EQ(fundido->startValue().toDouble(), 0.0);
    EXPECT_EQ(fundido->endValue().toDouble(), 1.0);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->property("Opacidad").toDouble(), 0.0);   // transparent until it is on the screen
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    for (int i = 0; i < 100 && fundido && fundido->state() != QAbstractAnimation::Running; ++i)
        QTest::qWait(1);
    ASSERT_NE(fundido, nullptr);
    EXPECT_EQ(fundido->state(), QAbstractAnimation::Running);
    EligeEnMenu("");
    Derecho(Fondo(*v), QPoint(5, 150));
    EXPECT_EQ(mMenus.size(), 1);
    fundido->setCurrentTime(150);
    EXPECT_EQ(v->property("Opacidad").toDouble(), 0.5);
    fundido->setCurrentTime(300);
    EXPECT_EQ(v->property("Opacidad").toDouble(), 1.0);
    EXPECT_EQ(v->windowOpacity(), 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    v->hide();
    v->show();   // a later showing (a child view closed) does not fade again
    EXPECT_EQ(v->findChild<QPropertyAnimation *>("Fundido"), nullptr);
    EXPECT_EQ(v->windowOpacity(), 1.0);
}

// The fade starts once the window is on the screen with its first picture drawn, however long that
// takes (a large diagram), and takes a step at a time with the event loop turning in between:
// shown through the program's own modal opening.
TEST_F(DosUsuarios, FundidoEmpiezaConLaVentanaDibujada)
{
    frmLayoutNave_Detallado v(PreparaNave(), Niveles());
    v.Form_Load();
    // What the window is like when it first comes on the screen, and a first picture slow to draw.
    struct Vigia : QObject {
        frmLayout_Detallado *vista = nullptr;
        bool expuesta = false, fundiendo = false, dibujada = false;
        double opacidad = -1;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Expose && o == vista->windowHandle() && vista->windowHandle()->isExposed() && !expuesta) {
                expuesta = true;
                opacidad = vista->property("Opacidad").toDouble();
                const auto *f = vista->findChild<QPropertyAnimation *>("Fundido");
                fundiendo = f && f->state() == QAbstractAnimation::Running;
            }
            if (e->type() == QEvent::Paint && o == vista->Lienzo() && !dibujada) {
                dibujada = true;
                QThread::msleep(400);
            }
            return false;
        }
    } vigia;
    vigia.vista = &v;
    qApp->installEventFilter(&vigia);
    QList<double> pasos;   // the opacity at each turn of the event loop once the first picture is drawn
    QTimer muestra;
    muestra.setInterval(2);
    QObject::connect(&muestra, &QTimer::timeout, [&] {
        if (vigia.dibujada)
            pasos << v.property("Opacidad").toDouble();
    });
    muestra.start();
    QTimer::singleShot(1200, &v, [&] {
        mDialogos.EncolaRespuesta(plataforma::vbNo);
        v.close();
    });
    v.MuestraModal();
    muestra.stop();
    qApp->removeEventFilter(&vigia);
    ASSERT_TRUE(vigia.expuesta);
    EXPECT_EQ(vigia.opacidad, 0.0);   // it comes on the screen transparent, the fade not yet begun
    EXPECT_FALSE(vigia.fundiendo);
    ASSERT_FALSE(pasos.isEmpty());
    EXPECT_EQ(pasos.first(), 0.0);    // nothing of the fade went by while the picture was drawn
    EXPECT_EQ(pasos.last(), 1.0);
    QSet<double> intermedios;
    for (int i = 0; i < pasos.size(); ++i) {
        if (pasos[i] > 0 && pasos[i] < 1)
            intermedios.insert(pasos[i]);
        if (i > 0) {
            EXPECT_GE(pasos[i], pasos[i - 1]);
        }
    }
    EXPECT_GE(intermedios.size(), 5);
}

// The colour dialog names the box it colours.
TEST_F(DosUsuarios, TituloDelDialogoDeColor)
{
    auto v = AbreDeposito();
    struct Caso { Caja caja; QPoint p; const char *titulo; };
    const Caso casos[] = {
        {Contorno(*v), QPoint(200, 200), "Eliga un Color para 0001"},
        {Elemento(*v, 0), QPoint(5, 5), "Eliga un Color para Nave A - Nave A"},
        {Nota(*v, 0), QPoint(5, 5), "Eliga un Color para Entrada principal"},
    };
    for (const Caso &c : casos) {
        EligeEnMenu("menColor");
        Derecho(c.caja, c.p);
        ASSERT_GT(mDialogos.Cuenta(TipoDialogo::Color), 0);
        EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::Color).last().titulo, c.titulo);
    }
    EXPECT_EQ(mDialogos.Cuenta(TipoDialogo::Color), 3);
}

// An aisle inserted here whose code the other user stored meanwhile: their row stays, nothing
// of this save is written, and the user is told which box.
TEST_F(DosUsuarios, InsertarUnCodigoQueOtroGuardo)
{
    auto v = AbreNave();
    mDialogos.EncolaTexto("3");
    EligeEnMenu("menInsert");
    Derecho(Fondo(*v), QPoint(5, 150));
    ASSERT_EQ(v->Documento().Elementos[2].Tag, "A3");
    Arrastra(Elemento(*v, 0), QPoint(5, 5), QPoint(40, 30));
    Otro("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX) VALUES ('0001', 'A3', 'Calle de B', 7)");
    EXPECT_FALSE(Cierra(*v, plataforma::vbYes));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(UltimoMensaje(), "La Calle 3 fue agregada por otro usuario\r\n" + NoSeGuardo);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM AUX_ERR").toInt(), 0);
    EXPECT_EQ(Filas("SELECT DESCRIPCION, POSX FROM MA_POSICIONES WHERE IDDEPOSITO='0001' AND IDPOSICION IN ('A1', 'A3') "
                    "ORDER BY IDPOSICION"),
              QStringList({"Calle A1|15", "Calle de B|7"}));
}
