#include "position/frmverdatosposicion.h"

#include "app/modglobal.h"
#include "app/qtr_rtlocator.h"
#include "database/sesion.h"
#include "diagram/abridoresdiagrama.h"
#include "platform/edicioncampos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"
#include "position/consultasposicionreales.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A colour value with red in the low byte.
QColor ColorVB(long valor)
{
    return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

constexpr int Blanco = 0xFFFFFF;

} // namespace

frmVerDatosPosicion::frmVerDatosPosicion(QWidget *padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("frmVerDatosPosicion"));
    setWindowTitle(QStringLiteral("Datos de la Posicion"));
    setModal(true);

    auto *marco = new QGroupBox(this);
    marco->setObjectName(QStringLiteral("Frame1"));
    auto *rejilla = new QGridLayout(marco);
    FrameReserva = new QGroupBox(QStringLiteral("Reservado (Complete una de las 4 opciones)"), marco);
    FrameReserva->setObjectName(QStringLiteral("FrameReserva"));
    auto *reserva = new QGridLayout(FrameReserva);

    for (int i = 0; i < EditorPosicion::CantidadCampos; ++i) {
        const EditorPosicion::DefinicionCampo &c = EditorPosicion::Campo(i);
        const bool enReserva = i >= 4 && i <= 7;
        QWidget *dueno = enReserva ? static_cast<QWidget *>(FrameReserva) : static_cast<QWidget *>(marco);
        Label1[i] = new QLabel(c.Etiqueta, dueno);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        txtfields[i] = new QLineEdit(dueno);
        QLineEdit *t = txtfields[i];
        t->setObjectName(QStringLiteral("txtfields_%1").arg(i));
        t->setProperty("DataField", c.DataField);
        t->setProperty("Tag", c.Tag);
        if (c.MaxLength > 0)
            t->setMaxLength(c.MaxLength);
        t->setContextMenuPolicy(Qt::NoContextMenu);
        t->installEventFilter(this);
        connect(t, &QLineEdit::textChanged, this, [this, i](const QString &texto) {
            if (!mRefrescando)
                mEditor.EstableceTexto(i, texto);
        });
    }
    for (int j = 0; j < EditorPosicion::CantidadDescripciones; ++j) {
        LblDesc[j] = new QLabel(QStringLiteral("..."), j == 3 ? marco : FrameReserva);
        LblDesc[j]->setObjectName(QStringLiteral("LblDesc_%1").arg(j));
        LblDesc[j]->setProperty("Tag", QStringLiteral("Descripcion"));
        LblDesc[j]->setProperty("DataField", EditorPosicion::CampoDescripcion(j));
        LblDesc[j]->setFrameShape(QFrame::StyledPanel);
        LblDesc[j]->setMinimumWidth(140);
    }
    LblDesc[4]->setWordWrap(true);
    LblDesc[4]->setMinimumHeight(2 * fontMetrics().height() + 4);

    // Code, description, capacity, unit with its description, entry order.
    const int filas[] = {0, 1, 2, 3, -1, -1, -1, -1, 4};
    for (int i : {0, 1, 2, 3, 8}) {
        rejilla->addWidget(Label1[i], filas[i], 0);
        rejilla->addWidget(txtfields[i], filas[i], 1);
    }
    rejilla->addWidget(LblDesc[3], 3, 2);
    // The reservation rows: group, brand, family, article; the article's description under them.
    int fila = 0;
    for (int i : {4, 5, 7, 6}) {
        reserva->addWidget(Label1[i], fila, 0);
        reserva->addWidget(txtfields[i], fila, 1);
        if (i != 6)
            reserva->addWidget(LblDesc[EditorPosicion::Campo(i).Descripcion], fila, 2);
        ++fila;
    }
    reserva->addWidget(LblDesc[0], fila, 0, 1, 3);
    rejilla->addWidget(FrameReserva, 5, 0, 1, 3);

    auto *banda = new QHBoxLayout;
    const QStyle::StandardPixmap iconos[] = {QStyle::SP_DialogApplyButton, QStyle::SP_ArrowUp,
                                             QStyle::SP_DirHomeIcon};
    for (int k = 0; k < EditorPosicion::CantidadMarcas; ++k) {
        ChkFields[k] = new QPushButton(EditorPosicion::Marca(k).Caption, marco);
        QPushButton *b = ChkFields[k];
        b->setObjectName(QStringLiteral("ChkFields_%1").arg(k));
        b->setProperty("DataField", EditorPosicion::Marca(k).DataField);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->installEventFilter(this);
        // On or off at a glance: a pressed, coloured button while on, a flat light one while off.
        // The font is the same in both states: the width the layout gives holds the caption either way.
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: #f4f4f4; color: #606060; border: 1px solid #b0b0b0;"
                                        " padding: 3px 8px; }"
                                        "QPushButton:checked { background-color: #4a8f3c; color: white;"
                                        " border: 2px inset #2d5a24; }"
                                        "QPushButton:disabled { background-color: #e0e0e0; color: #a0a0a0; }"
                                        "QPushButton:checked:disabled { background-color: #9dbf96; color: #eeeeee; }"));
        b->setIcon(style()->standardIcon(iconos[k]));
        connect(b, &QPushButton::clicked, this, [this, k] { ChkFields_Click(k); });
        banda->addWidget(b);
    }
    auto *stock = new QGroupBox(marco);
    stock->setObjectName(QStringLiteral("FrameStock"));
    auto *rejillaStock = new QGridLayout(stock);
    lblStockCaption = new QLabel(QStringLiteral("Stock:"), stock);
    lblStockCaption->setObjectName(QStringLiteral("lblStockCaption"));
    lblStock = new QLabel(QStringLiteral("0"), stock);
    lblStock->setObjectName(QStringLiteral("lblStock"));
    Label3 = new QLabel(QStringLiteral("Disponible:"), stock);
    Label3->setObjectName(QStringLiteral("Label3"));
    lblDisponible = new QLabel(QStringLiteral("0"), stock);
    lblDisponible->setObjectName(QStringLiteral("lblDisponible"));
    rejillaStock->addWidget(lblStockCaption, 0, 0);
    rejillaStock->addWidget(lblStock, 0, 1);
    rejillaStock->addWidget(Label3, 1, 0);
    rejillaStock->addWidget(lblDisponible, 1, 1);
    banda->addWidget(stock);
    rejilla->addLayout(banda, 6, 0, 1, 3);

    // The capacity bar down the frame's right edge, beside every row.
    PgrCapacidad = new QProgressBar(marco);
    PgrCapacidad->setObjectName(QStringLiteral("PgrCapacidad"));
    PgrCapacidad->setOrientation(Qt::Vertical);
    PgrCapacidad->setToolTip(QStringLiteral("Capacidad Utilizada"));
    PgrCapacidad->setTextVisible(false);
    PgrCapacidad->setRange(0, 100);
    PgrCapacidad->setValue(0);
    rejilla->addWidget(PgrCapacidad, 0, 3, 7, 1);

    cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar->setToolTip(QStringLiteral("Guarda las modificaciones hechas"));
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setToolTip(QStringLiteral("Cierra esta ventana"));
    for (QPushButton *b : {cmdAceptar, cmdCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    connect(cmdAceptar, &QPushButton::clicked, this, &frmVerDatosPosicion::cmdAceptar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmVerDatosPosicion::cmdCancelar_Click);

    auto *todo = new QVBoxLayout(this);
    todo->addWidget(marco);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);
    todo->addLayout(botones);

    // Tab order: description, capacity, unit, entry order, group, brand, family, article, the
    // flags, the buttons; the code box last.
    QList<QWidget *> orden;
    for (int i : {1, 2, 3, 8, 4, 5, 7, 6})
        orden << txtfields[i];
    for (QPushButton *b : ChkFields)
        orden << b;
    orden << cmdAceptar << cmdCancelar << txtfields[0];
    for (int n = 0; n + 1 < orden.size(); ++n)
        setTabOrder(orden[n], orden[n + 1]);

    connect(&mEditor, &EditorPosicion::Cambiado, this, &frmVerDatosPosicion::Refresca);
    connect(&mEditor, &EditorPosicion::PideFoco, this, [this](int indice) {
        if (txtfields[indice]->isEnabled())
            txtfields[indice]->setFocus(Qt::OtherFocusReason);
    });
    connect(&mEditor, &EditorPosicion::SeleccionaTexto, this, [this](int indice, int inicio, int largo) {
        txtfields[indice]->setSelection(inicio, largo);
    });
    Refresca();
}

bool frmVerDatosPosicion::Form_Load()
{
    // The program's own session goes on; only a start without one runs the start-up sequence.
    if (!gBaseDatos().gOpenFlag || gIdSesion == 0) {
        QString cadena;
        if (ModGlobal::InicioAplicacion(false, QString(), cadena, 3) != ModGlobal::ResultadoInicio::Correcto)
            return false;
        // Started alone: the right-button lookups are the real ones unless others are in place.
        if (!ConsultasInstaladas())
            ConsultasPosicionReales::Instala();
    }
    plataforma::gUtilidades().AjustaFormulario(this);
    QTR_RTLocator::InicializaNiveles();
    mEditor.eIdDeposito = eIdDeposito;
    mEditor.eIdPosicion = eIdPosicion;
    mEditor.eDepositoDescripcion = eDepositoDescripcion;
    mEditor.Inicializa();
    plataforma::gUtilidades().AjustaVentana(nullptr);
    mEditor.CargaRegistro();
    Refresca();
    QLineEdit *primero = mEditor.CampoHabilitado(0) ? txtfields[0] : txtfields[1];
    primero->setFocus(Qt::OtherFocusReason);
    return true;
}

std::optional<EditorPosicion::Guardado> frmVerDatosPosicion::Muestra(const QString &deposito, const QString &posicion,
                                                                     const QString &descripcionDeposito)
{
    frmVerDatosPosicion ventana(QApplication::activeWindow());
    ventana.eIdDeposito = deposito;
    ventana.eIdPosicion = posicion;
    ventana.eDepositoDescripcion = descripcionDeposito;
    if (!ventana.Form_Load())
        return std::nullopt;
    ventana.exec();
    return ventana.Guardado();
}

void frmVerDatosPosicion::Instala()
{
    AbridoresDiagrama::EstableceEditor([](const QString &deposito, const QString &posicion, const QString &descripcion)
                                           -> std::optional<AbridoresDiagrama::PosicionGuardada> {
        const std::optional<EditorPosicion::Guardado> g = Muestra(deposito, posicion, descripcion);
        if (!g)
            return std::nullopt;
        return AbridoresDiagrama::PosicionGuardada{g->IdPosicion, g->Descripcion};
    });
}

void frmVerDatosPosicion::Refresca()
{
    mRefrescando = true;
    for (int i = 0; i < EditorPosicion::CantidadCampos; ++i) {
        if (txtfields[i]->text() != mEditor.Texto(i))
            txtfields[i]->setText(mEditor.Texto(i));
        txtfields[i]->setEnabled(mEditor.CampoHabilitado(i));
    }
    for (int j = 0; j < EditorPosicion::CantidadDescripciones; ++j)
        LblDesc[j]->setText(mEditor.CaptionDescripcion(j));
    for (int k = 0; k < EditorPosicion::CantidadMarcas; ++k) {
        ChkFields[k]->setChecked(mEditor.ValorMarca(k) != 0);
        ChkFields[k]->setText(mEditor.CaptionMarca(k));
        ChkFields[k]->setToolTip(mEditor.ToolTipMarca(k));
        ChkFields[k]->setEnabled(mEditor.MarcasHabilitadas());
    }
    lblStock->setText(mEditor.Stock());
    lblDisponible->setText(mEditor.Disponible());
    PgrCapacidad->setRange(0, mEditor.MaximoBarra());
    PgrCapacidad->setValue(mEditor.ValorBarra());
    mRefrescando = false;
}

// ---- boxes ----

bool frmVerDatosPosicion::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter on a focused button presses that button (the window has no default button).
    if (auto *boton = qobject_cast<QPushButton *>(objeto); boton && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && boton->isEnabled()) {
            boton->click();
            return true;
        }
        return QDialog::eventFilter(objeto, evento);
    }
    int indice = -1;
    for (int i = 0; i < EditorPosicion::CantidadCampos; ++i)
        if (objeto == txtfields[i])
            indice = i;
    if (indice < 0)
        return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::FocusIn:
        txtfields_GotFocus(indice);
        break;
    case QEvent::FocusOut:
        txtfields_LostFocus(indice);
        break;
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (plataforma::gEdicionCampos().EsTeclaSalida(tecla->key())) {
            txtfields_KeyDown(indice, 13);
            return true;
        }
        if (tecla->key() == Qt::Key_Escape)
            return true;
        return !txtfields_KeyPress(indice, tecla);
    }
    case QEvent::MouseButtonPress: {
        mEditor.IndiceActual = indice;
        if (static_cast<QMouseEvent *>(evento)->button() == Qt::RightButton) {
            MostrarConsulta();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

void frmVerDatosPosicion::txtfields_GotFocus(int indice)
{
    QLineEdit *t = txtfields[indice];
    QPalette p = t->palette();
    // The disabled colours stay the style's: a box switched off must look switched off.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, ColorVB(ModGlobal::gColorFondo));
        p.setColor(g, QPalette::Text, ColorVB(ModGlobal::gColorLetra));
    }
    t->setPalette(p);
    mEditor.IndiceActual = indice;
    t->setSelection(0, int(vb::Trim(t->text()).size()));
}

void frmVerDatosPosicion::txtfields_LostFocus(int indice)
{
    QLineEdit *t = txtfields[indice];
    QPalette p = t->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Base, ColorVB(Blanco));
    t->setPalette(p);
}

void frmVerDatosPosicion::txtfields_KeyDown(int indice, int codigoTecla)
{
    if (!plataforma::gEdicionCampos().EsTeclaSalida(codigoTecla))
        return;
    mEditor.CampoValida(indice);
    Refresca();
    if (!mEditor.HayError())
        plataforma::gEdicionCampos().MueveFoco(codigoTecla, txtfields[indice]);
}

bool frmVerDatosPosicion::txtfields_KeyPress(int indice, QKeyEvent *evento)
{
    const QString texto = evento->text();
    if (texto.size() != 1 || !texto.at(0).isPrint())
        return true;
    const int original = texto.at(0).unicode();
    const int filtrado = plataforma::gEdicionCampos().FiltraTecla(txtfields[indice], original);
    if (filtrado == 0)
        return false;
    if (filtrado != original) {
        txtfields[indice]->insert(QString(QChar(char16_t(filtrado))));
        return false;
    }
    return true;
}

void frmVerDatosPosicion::MostrarConsulta()
{
    if (!mEditor.MostrarConsulta())
        return;
    Refresca();
    txtfields_KeyDown(mEditor.IndiceActual, 13);
}

void frmVerDatosPosicion::ChkFields_Click(int indice)
{
    mEditor.EstableceMarca(indice, ChkFields[indice]->isChecked() ? 1 : 0);
    Refresca();
}

// ---- buttons and closing ----

void frmVerDatosPosicion::keyPressEvent(QKeyEvent *evento)
{
    evento->ignore();
}

void frmVerDatosPosicion::cmdAceptar_Click()
{
    const bool cerrar = mEditor.Aceptar();
    Refresca();
    if (!cerrar)
        return;
    mGuardado = mEditor.UltimoGuardado();
    Form_Unload();
    accept();
}

void frmVerDatosPosicion::cmdCancelar_Click()
{
    Form_Unload();
    reject();
}

void frmVerDatosPosicion::closeEvent(QCloseEvent *evento)
{
    Form_Unload();
    QDialog::closeEvent(evento);
}

void frmVerDatosPosicion::Form_Unload()
{
    if (mDescargada)
        return;
    mDescargada = true;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
