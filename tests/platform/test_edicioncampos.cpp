/*
 * Tests the helpers that bind form widgets to table columns through the DataField property. The
 * fixture builds three bound line edits, one unbound edit and a check box whose DataField is
 * padded with spaces. The tests show that names match without regard to case or surrounding
 * spaces, and that widgets without DataField are left alone.
 */
#include "platform/edicioncampos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {

class Formulario : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&ventana);
        for (const char *campo : {"IDPOSICION", "Descripcion", "Capacidad"}) {
            auto *caja = new QLineEdit(&ventana);
            caja->setProperty("DataField", QString::fromLatin1(campo));
            caja->setText(QStringLiteral("viejo"));
            layout->addWidget(caja);
            cajas << caja;
        }
        sinCampo = new QLineEdit(&ventana);
        sinCampo->setText(QStringLiteral("queda"));
        layout->addWidget(sinCampo);
        titulo = new QCheckBox(&ventana);
        // The spaces and lower case show that matching trims and ignores case: this still pairs
        // with Titulo and titulo.
        titulo->setProperty("DataField", QStringLiteral(" titulo "));
        titulo->setChecked(true);
        layout->addWidget(titulo);
        ventana.show();
    }

    QWidget ventana;
    QList<QWidget *> cajas;
    QLineEdit *sinCampo = nullptr;
    QCheckBox *titulo = nullptr;
};

TEST_F(Formulario, InicializaVaciaSoloLosCamposEnlazados)
{
    // Without the second argument the boxes keep their text; with 1, bound edits are emptied and
    // the check box is unchecked.
    gEdicionCampos().InicializaCampos(&ventana);
    EXPECT_EQ(qobject_cast<QLineEdit *>(cajas[0])->text(), QStringLiteral("viejo"));
    gEdicionCampos().InicializaCampos(&ventana, 1);
    for (QWidget *c : cajas)
        EXPECT_TRUE(qobject_cast<QLineEdit *>(c)->text().isEmpty());
    EXPECT_FALSE(titulo->isChecked());
    EXPECT_EQ(sinCampo->text(), QStringLiteral("queda"));
}

TEST_F(Formulario, CargaCamposDesdeLaFila)
{
    QList<QWidget *> todos = cajas;
    todos << titulo;
    // Returns how many widgets were bound, four here, and stamps each with a DataTable property.
    EXPECT_EQ(gEdicionCampos().EnlazaCampos(todos, QStringLiteral("MA_Posiciones")), 4);
    EXPECT_EQ(cajas[0]->property("DataTable").toString(), QStringLiteral("MA_Posiciones"));

    // Column names differ in case from DataField; a null QString gives an empty box, 12.5 is shown
    // as 12.5, and 0 unchecks the box.
    const QVariantMap fila{{QStringLiteral("idposicion"), QStringLiteral("1A")},
                           {QStringLiteral("DESCRIPCION"), QVariant(QMetaType(QMetaType::QString))},
                           {QStringLiteral("capacidad"), 12.5},
                           {QStringLiteral("Titulo"), 0}};
    gEdicionCampos().CargaCampos(todos, fila);
    EXPECT_EQ(qobject_cast<QLineEdit *>(cajas[0])->text(), QStringLiteral("1A"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(cajas[1])->text(), QString());
    EXPECT_EQ(qobject_cast<QLineEdit *>(cajas[2])->text(), QStringLiteral("12.5"));
    EXPECT_FALSE(titulo->isChecked());

    // A column the row lacks leaves its box alone.
    gEdicionCampos().CargaCampos(todos, [](const QString &c) {
        // An invalid QVariant marks a column as missing; only titulo gets a value here.
        return c == QLatin1String("titulo") ? QVariant(true) : QVariant();
    });
    EXPECT_TRUE(titulo->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit *>(cajas[0])->text(), QStringLiteral("1A"));
}

TEST_F(Formulario, BuscaControlPorCampoSinMayusculas)
{
    QList<QWidget *> checks{titulo};
    // Returns the index in the given list, or -1 for an unknown or empty name.
    EXPECT_EQ(gEdicionCampos().BuscaControlPorCampo(QStringLiteral("capacidad"), cajas), 2);
    EXPECT_EQ(gEdicionCampos().BuscaControlPorCampo(QStringLiteral("IdPosicion"), cajas), 0);
    EXPECT_EQ(gEdicionCampos().BuscaControlPorCampo(QStringLiteral("titulo"), checks), 0);
    EXPECT_EQ(gEdicionCampos().BuscaControlPorCampo(QStringLiteral("IdUnidad"), cajas), -1);
    EXPECT_EQ(gEdicionCampos().BuscaControlPorCampo(QString(), cajas), -1);
}

TEST_F(Formulario, TeclasDeSalidaYFoco)
{
    const auto &e = gEdicionCampos();
    EXPECT_TRUE(e.EsTeclaSalida(13));
    EXPECT_TRUE(e.EsTeclaSalida(Qt::Key_Return));
    EXPECT_TRUE(e.EsTeclaSalida(Qt::Key_Enter));
    EXPECT_FALSE(e.EsTeclaSalida(9));
    EXPECT_FALSE(e.EsTeclaSalida('A'));

    // The disabled middle box is skipped both ways: 13 moves on from cajas[0] to cajas[2], and 38
    // moves back from cajas[2] to cajas[0].
    cajas[1]->setEnabled(false);
    e.MueveFoco(13, cajas[0]);
    EXPECT_EQ(ventana.focusWidget(), cajas[2]);
    e.MueveFoco(38, cajas[2]);
    EXPECT_EQ(ventana.focusWidget(), cajas[0]);
}

TEST_F(Formulario, FiltraTecla)
{
    const auto &e = gEdicionCampos();
    EXPECT_EQ(e.FiltraTecla(cajas[1], 'a'), 'a');
    // Mayusculas uppercases letters, including characters past ASCII.
    cajas[0]->setProperty("Mayusculas", true);
    EXPECT_EQ(e.FiltraTecla(cajas[0], 'a'), 'A');
    EXPECT_EQ(e.FiltraTecla(cajas[0], 0xF1), 0xD1); // ñ -> Ñ
    // Numerico lets digits, '.', ',', '-' and 8 through, and turns any other key into 0.
    cajas[2]->setProperty("Numerico", true);
    struct Caso { int tecla; int esperado; };
    const Caso casos[] = {{'5', '5'}, {'.', '.'}, {',', ','}, {'-', '-'}, {8, 8}, {'a', 0}, {' ', 0}};
    for (const Caso &c : casos)
        EXPECT_EQ(e.FiltraTecla(cajas[2], c.tecla), c.esperado) << c.tecla;
}

} // namespace
