// "Datos de la Posicion" driven as a user drives it: a click in a box, then keys sent to the
// widget that really has the focus; the look of boxes and flags; what a typed code or number
// becomes in the file; a value the engine cannot convert.
#include "entornoposicion.h"

#include "database/db_dll.h"
#include "position/frmverdatosposicion.h"
#include "platform/dialogosqt.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using plataforma::TipoDialogo;

namespace {

class Teclado : public EntornoPosicion {
protected:
    // A click in the box, as the user gives it the focus.
    QWidget *Clic(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        return QApplication::focusWidget();
    }
    void Tecla(int tecla) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla)); }
    void Teclea(const QString &texto) { QTest::keyClicks(QApplication::focusWidget(), texto); }
    // Clicks in the box, replaces its text by typing and presses Enter.
    void Escribe(QLineEdit *t, const QString &texto)
    {
        ASSERT_EQ(Clic(t), t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        Tecla(Qt::Key_Delete);
        Teclea(texto);
        Tecla(Qt::Key_Return);
    }
    std::unique_ptr<frmVerDatosPosicion> Abre(const QString &posicion)
    {
        auto v = AbreVentana("0001", posicion);
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    QString Posicion(const QString &sql) { return Filas(sql).join(';'); }
    // "Aceptar" answered "Si" where the server refuses the value typed in box caja: the window stays
    // open with one message, "Error en conversion de datos", that ends naming campo, the focus back
    // in that box with the text as typed, and no error left on the connection. The message's text
    // in *mensaje.
    void ConversionRechazada(frmVerDatosPosicion &v, int caja, const QString &texto, const QString &campo,
                             QString *mensaje)
    {
        const int antes = mDialogos.Cuenta(TipoDialogo::MsgBox);
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(v.cmdAceptar, Qt::LeftButton);
        EXPECT_TRUE(v.isVisible());
        const QList<plataforma::LlamadaDialogo> avisos = mDialogos.LlamadasDe(TipoDialogo::MsgBox).mid(antes + 1);
        ASSERT_EQ(avisos.size(), 1);
        *mensaje = avisos[0].mensaje;
        EXPECT_EQ(avisos[0].titulo, "Error en conversion de datos");
        EXPECT_EQ(avisos[0].estilo, plataforma::vbCritical);
        EXPECT_TRUE(mensaje->endsWith("\r\n\r\nEn el campo: " + campo)) << mensaje->toStdString();
        EXPECT_EQ(QApplication::focusWidget(), v.txtfields[caja]);
        EXPECT_EQ(v.txtfields[caja]->text(), texto);
        EXPECT_EQ(gBaseDatos().gCnn.Errors().Count(), 0);
    }
};

struct Restaura {
    QLocale anterior;
    ~Restaura() { QLocale::setDefault(anterior); }
};

} // namespace

TEST_F(Teclado, EnterEnCadaCajaValidaYPasaALaSiguiente)
{
    auto v = Abre("A1A");
    // Box, text typed, box that has the focus afterwards (the same box when refused).
    struct Caso {
        int caja;
        const char *texto;
        int siguiente;
        const char *aviso;
    };
    const Caso casos[] = {
        {1, "Otra", 2, ""},
        {2, "-5", 2, " La capacidad debe ser Mayor o igual a 0"},
        {2, "500", 3, ""},
        {3, "ZZ", 3, " Codigo de Unidad Inexistente!"},
        {3, "KG", 8, ""},
        {8, "x", 8, " Debe Ingresar un valor Numerico"},
        {8, "4", 4, ""},
        {4, "99", 4, " Codigo de Rubro Inexistente!"},
        {4, "02", 5, ""},
        {5, "M1", 7, ""},
        {7, "0101", 6, ""},
        {6, "ART001", -1, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const int antes = mDialogos.Cuenta(TipoDialogo::MsgBox);
        Escribe(v->txtfields[c.caja], c.texto);
        const QStringList avisos = Mensajes().mid(antes);
        EXPECT_EQ(avisos, *c.aviso ? QStringList({QString("Aviso al operador...|") + c.aviso}) : QStringList());
        QWidget *esperado = c.siguiente >= 0 ? static_cast<QWidget *>(v->txtfields[c.siguiente]) : v->ChkFields[0];
        EXPECT_EQ(QApplication::focusWidget(), esperado);
    }
    // Esc in a box does nothing; a right click on a box with a lookup runs it.
    Clic(v->txtfields[1]);
    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(v->isVisible());
    mConsultas.EncolaCodigo("LT");
    QTest::mouseClick(v->txtfields[3], Qt::RightButton, {}, QPoint(6, 5));
    EXPECT_EQ(v->txtfields[3]->text(), "LT");
    EXPECT_EQ(v->LblDesc[3]->text(), "Litros");
}

TEST_F(Teclado, EnterEnUnBotonConFocoLoPresiona)
{
    auto v = Abre("A1A");
    Clic(v->txtfields[6]);
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), v->ChkFields[0]);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(v->ChkFields[0]->text(), "Bloqueado");
    EXPECT_EQ(v->Editor().ValorMarca(0), 0);
    Tecla(Qt::Key_Tab);
    Tecla(Qt::Key_Tab);
    Tecla(Qt::Key_Enter);   // the keypad's Enter too
    EXPECT_EQ(v->ChkFields[2]->toolTip(), "Es Titulo, No puede Recibir movimientos");
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), v->cmdAceptar);
    mDialogos.EncolaRespuesta(plataforma::vbNo);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Mensajes(), QStringList({"|Desea Guardar los Datos de la posicion?"}));
    EXPECT_TRUE(v->isVisible());
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), v->cmdCancelar);
    Tecla(Qt::Key_Return);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Posicion("SELECT HABILITADO, TITULO FROM MA_POSICIONES WHERE IDPOSICION='A1A'"), "1|0");
}

TEST_F(Teclado, CajaDeshabilitadaSeVeDeshabilitadaYLasMarcasSeDistinguen)
{
    auto v = Abre("Z");
    QLineEdit *codigo = v->txtfields[0];
    ASSERT_EQ(Clic(codigo), codigo);
    Teclea("A1D");
    Tecla(Qt::Key_Return);
    ASSERT_FALSE(codigo->isEnabled());
    const QPalette estilo = QApplication::palette(codigo);
    EXPECT_EQ(codigo->palette().color(QPalette::Disabled, QPalette::Base), estilo.color(QPalette::Disabled, QPalette::Base));
    EXPECT_EQ(codigo->palette().color(QPalette::Disabled, QPalette::Text), estilo.color(QPalette::Disabled, QPalette::Text));
    // The box with the focus still shows the focus colours.
    Clic(v->txtfields[1]);
    EXPECT_EQ(v->txtfields[1]->palette().color(QPalette::Active, QPalette::Base), QColor(0, 255, 255));

    // A flag on and the same flag off differ plainly in the window's picture.
    QPushButton *picking = v->ChkFields[1];
    ASSERT_FALSE(picking->isChecked());
    const QColor apagado = picking->grab().toImage().pixelColor(5, 5);
    QTest::mouseClick(picking, Qt::LeftButton);
    ASSERT_TRUE(picking->isChecked());
    const QColor encendido = picking->grab().toImage().pixelColor(5, 5);
    EXPECT_GT(std::abs(qGray(apagado.rgb()) - qGray(encendido.rgb())), 60)
        << apagado.name().toStdString() << " " << encendido.name().toStdString();
}

TEST_F(Teclado, NumerosConLaConfiguracionDelUsuario)
{
    Restaura restaura;
    struct Caso {
        QLocale regional;
        const char *texto;
        const char *guardado;   // "" = refused
    };
    const Caso casos[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "1.000", "1000.0"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "2.500,75", "2500.75"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "12,5", "12.5"},
        {QLocale(QLocale::German, QLocale::Germany), "1.000", "1000.0"},
        {QLocale(QLocale::German, QLocale::Germany), "1.0.0", ""},
        {QLocale::c(), "1,5", ""},
        {QLocale::c(), "1,000", "1000.0"},
        {QLocale::c(), "7.25", "7.25"},
        {QLocale::c(), "12abc", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.regional.name().toStdString() + " " + c.texto);
        QLocale::setDefault(c.regional);
        Ejecuta("UPDATE MA_POSICIONES SET CAPACIDAD=1000 WHERE IDPOSICION='A1A'");
        auto v = Abre("A1A");
        const int antes = mDialogos.Cuenta(TipoDialogo::MsgBox);
        Escribe(v->txtfields[2], c.texto);
        if (!*c.guardado) {
            EXPECT_EQ(Mensajes().mid(antes), QStringList({"Aviso al operador...| Debe Ingresar un valor Numerico"}));
            EXPECT_EQ(QApplication::focusWidget(), v->txtfields[2]);
            continue;
        }
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(Posicion("SELECT CAPACIDAD FROM MA_POSICIONES WHERE IDPOSICION='A1A'"), c.guardado);
    }
}

// A whole number past the entry order's column is a number out of range, not "no number"; the
// ends of the range pass and are saved.
TEST_F(Teclado, OrdenFueraDeRangoSeDiceFueraDeRango)
{
    const QString fuera = QStringLiteral("Aviso al operador...|La cantidad ingresada está fuera de rango");
    const struct {
        const char *texto;
        QString aviso;
    } casos[] = {
        {"99999999999", fuera},
        {"2147483648", fuera},
        {"-2147483649", fuera},
        {"1e12", fuera},
        {"2.5", "Aviso al operador...| Debe Ingresar un valor Numerico"},
        {"2147483647", ""},
        {"-2147483648", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        auto v = Abre("A1A");
        const int antes = mDialogos.Cuenta(TipoDialogo::MsgBox);
        Escribe(v->txtfields[8], c.texto);
        if (!c.aviso.isEmpty()) {
            EXPECT_EQ(Mensajes().mid(antes), QStringList({c.aviso}));
            EXPECT_EQ(mDialogos.LlamadasDe(TipoDialogo::MsgBox).last().estilo, plataforma::vbCritical);
            EXPECT_EQ(QApplication::focusWidget(), v->txtfields[8]);
            EXPECT_EQ(v->txtfields[8]->text(), c.texto);
            continue;
        }
        EXPECT_EQ(Mensajes().mid(antes), QStringList());
        mDialogos.EncolaRespuesta(plataforma::vbYes);
        QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(Posicion("SELECT ORDENINGRESO FROM MA_POSICIONES WHERE IDPOSICION='A1A'"), c.texto);
    }
}

TEST_F(Teclado, CodigoConBlancosDelanteSeGuardaComoSeValido)
{
    auto v = Abre("Z");
    ASSERT_EQ(Clic(v->txtfields[0]), v->txtfields[0]);
    Teclea("  A1D");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(v->txtfields[0]->text(), "A1D");
    Escribe(v->txtfields[3], "UN");
    mDialogos.EncolaRespuesta(plataforma::vbYes);
    QTest::mouseClick(v->cmdAceptar, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Posicion("SELECT '[' || IDPOSICION || ']' FROM MA_POSICIONES WHERE IDPOSICION LIKE '%A1D'"), "[A1D]");
}

TEST_F(Teclado, CodigoNuevoConCaracteresQueLasVistasNoMuestranSeRechaza)
{
    auto v = Abre("Z");
    ASSERT_EQ(Clic(v->txtfields[0]), v->txtfields[0]);
    Teclea("A_");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Mensajes(), QStringList({"Aviso al operador...| Codigo Incorrecto, contiene caracteres no permitidos!"}));
    EXPECT_EQ(QApplication::focusWidget(), v->txtfields[0]);
    EXPECT_FALSE(v->txtfields[1]->isEnabled());
}

TEST_F(Teclado, ElStockDeUnCodigoConComodinesEsSoloElSuyo)
{
    // A code stored before such characters were refused: "_" and "%" stand for themselves.
    Ejecuta("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, CAPACIDAD, IDUNIDAD, TITULO) VALUES "
            "('0001', 'A_', 'Vieja', 100, 'UN', 1), ('0001', '%', 'Otra', 100, 'UN', 1)");
    Ejecuta("INSERT INTO AC_SALDOSLAYOUT (IDDEPOSITO, IDPOSICION, IDARTICULO, SALDOPOSICION) VALUES "
            "('0001', 'A_1', 'ART001', 3)");
    auto v = Abre("A_");
    EXPECT_EQ(v->txtfields[1]->text(), "Vieja");
    EXPECT_EQ(v->lblStock->text(), "3");
    EXPECT_EQ(v->lblDisponible->text(), "97");
    auto w = Abre("%");
    EXPECT_EQ(w->lblStock->text(), "0");
}

TEST_F(Teclado, ValorQueLaBaseNoConvierteNombraLaCajaYLeDaElFoco)
{
    struct Caso {
        const char *prepara;   // what the site's database holds
        int caja;
        const char *texto;
        const char *campo;
    };
    const Caso casos[] = {
        // An entry order kept as a small whole number: 40000 passes the box's rule, not the column.
        {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, 'ORDENINGRESO int', "
         "'ORDENINGRESO smallint') WHERE name='MA_POSICIONES'; PRAGMA writable_schema=OFF;",
         8, "40000", "/OrdenIngreso"},
        // A rule of the site's own that reads the description as a number.
        {"CREATE TRIGGER numerica BEFORE UPDATE ON MA_POSICIONES BEGIN SELECT SQLSRV_CONVERT('int', "
         "NEW.DESCRIPCION); END",
         1, "Otra cosa", "/Descripcion"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        Ejecuta(c.prepara);
        const int version = Valor("PRAGMA schema_version").toInt();
        Ejecuta(QStringLiteral("PRAGMA schema_version=%1").arg(version + 1));
        auto v = Abre("A1A");
        Escribe(v->txtfields[c.caja], c.texto);
        Clic(v->txtfields[c.caja == 1 ? 2 : 1]);
        QString mensaje;
        ASSERT_NO_FATAL_FAILURE(ConversionRechazada(*v, c.caja, c.texto, c.campo, &mensaje));
        EXPECT_EQ(mensaje, "Verifique las siguientes opciones: \r\n\r\n1) Ha ingresado letras donde debe ingresar "
                           "numeros\r\n\r\n2) Debe ingresar una fecha y el formato es incorrecto\r\n\r\nEn el campo: "
                               + QString(c.campo));
        EXPECT_EQ(Posicion("SELECT DESCRIPCION, ORDENINGRESO FROM MA_POSICIONES WHERE IDPOSICION='A1A'"),
                  "Posicion A1A|1");
        v->close();
    }
}

// The box named and given the focus is the one whose value the server refused, also on an
// overflow whose message names only the type (8115).
TEST_F(Teclado, ConversionRechazadaNombraLaCajaDelValorRechazado)
{
    using Cambio = std::pair<const char *, const char *>;   // a declared column type, and the site's
    struct Caso {
        std::vector<Cambio> tipos;
        int caja;
        const char *texto;
        const char *campo;
    };
    const Caso casos[] = {
        {{{"ORDENINGRESO int", "ORDENINGRESO numeric(4,0)"}, {"CAPACIDAD float", "CAPACIDAD decimal(9,2)"}}, 8, "40000",
         "/OrdenIngreso"},
        {{{"ORDENINGRESO int", "ORDENINGRESO numeric(9,0)"}, {"CAPACIDAD float", "CAPACIDAD decimal(5,2)"}}, 2, "123456",
         "/CAPACIDAD"},
    };
    auto cambiaTipos = [&](const std::vector<Cambio> &tipos, bool vuelta) {
        for (const Cambio &t : tipos)
            Ejecuta(QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, '%1', '%2') "
                                   "WHERE name='MA_POSICIONES'; PRAGMA writable_schema=OFF;")
                        .arg(vuelta ? t.second : t.first, vuelta ? t.first : t.second));
        Ejecuta(QStringLiteral("PRAGMA schema_version=%1").arg(Valor("PRAGMA schema_version").toInt() + 1));
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        cambiaTipos(c.tipos, false);
        const QString guardada = Posicion("SELECT CAPACIDAD, ORDENINGRESO FROM MA_POSICIONES WHERE IDPOSICION='A1A'");
        auto v = Abre("A1A");
        Escribe(v->txtfields[c.caja], c.texto);
        Clic(v->txtfields[1]);
        QString mensaje;
        ASSERT_NO_FATAL_FAILURE(ConversionRechazada(*v, c.caja, c.texto, c.campo, &mensaje));
        EXPECT_EQ(Posicion("SELECT CAPACIDAD, ORDENINGRESO FROM MA_POSICIONES WHERE IDPOSICION='A1A'"), guardada);
        v->close();
        cambiaTipos(c.tipos, true);
    }
}

TEST_F(Teclado, TrasElAvisoLasTeclasSiguenEnLaCajaRechazada)
{
    plataforma::DialogosQt reales;
    plataforma::GuardaDialogos guarda(reales);
    // The box, a value it refuses, the message the real box shows.
    struct Caso {
        const char *posicion;
        int caja;
        const char *texto;
        const char *aviso;
    };
    const Caso casos[] = {
        {"Z", 0, "A1-", " Codigo Incorrecto, contiene caracteres no permitidos!"},
        {"A1A", 2, "x", " Debe Ingresar un valor Numerico"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        auto v = Abre(c.posicion);
        QLineEdit *caja = v->txtfields[c.caja];
        QString visto;
        // The user reads the message and closes it with Enter.
        CuandoSeAbra<QMessageBox>([&visto](QMessageBox &aviso) {
            visto = aviso.text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        Escribe(caja, c.texto);
        EXPECT_EQ(visto, c.aviso);
        EXPECT_EQ(QApplication::activeWindow(), v.get());
        ASSERT_EQ(QApplication::focusWidget(), caja);
        EXPECT_EQ(caja->palette().color(QPalette::Active, QPalette::Base), QColor(0, 255, 255));
        // The next keys replace the refused value.
        Teclea("7");
        EXPECT_EQ(caja->text(), "7");
    }
}

namespace {

// Pixels of the button's picture within a small distance of the colour.
int PixelesDe(QWidget *w, const QColor &color)
{
    const QImage imagen = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) {
            const QColor c = imagen.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) < 60)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(Teclado, MarcasConSuTextoEnteroYSinFranjaALaDerecha)
{
    auto v = Abre("A1A");
    // Every flag, on and off: a wider button shows no more of its caption than the one laid out.
    for (QPushButton *b : v->ChkFields) {
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(b->text().toStdString());
            const QColor letra = b->isChecked() ? QColor(Qt::white) : QColor(0x60, 0x60, 0x60);
            const QSize puesto = b->size();
            const int visto = PixelesDe(b, letra);
            b->resize(puesto.width() + 150, puesto.height());
            const int entero = PixelesDe(b, letra);
            b->resize(puesto);
            EXPECT_GT(visto, 20);
            EXPECT_LE(entero - visto, 2) << "the caption is cut";
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    // The frame and the buttons reach as near the right edge as the frame does the left one.
    QWidget *marco = v->findChild<QWidget *>("Frame1");
    ASSERT_NE(marco, nullptr);
    const int izquierda = marco->geometry().left();
    for (QWidget *w : {marco, static_cast<QWidget *>(v->cmdCancelar)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_LE(std::abs(v->width() - 1 - w->geometry().right() - izquierda), 2);
    }
    EXPECT_TRUE(marco->geometry().contains(v->PgrCapacidad->mapTo(v.get(), QPoint(0, 0))));
}
