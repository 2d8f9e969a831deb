#include "app/frmquivera.h"

#include "app/qtr_rtlocator.h"
#include "app/skins.h"
#include "app/utilnet.h"
#include "database/sesion.h"
#include "database/textosql.h"
#include "platform/dialogos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

FrmQuivera *gVentanaActual = nullptr;

FrmQuivera::AbridorDeposito &Abridor()
{
    static FrmQuivera::AbridorDeposito abridor;
    return abridor;
}

} // namespace

FrmQuivera::FrmQuivera(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmQuivera"));
    setWindowTitle(QStringLiteral("Diagrama de Layout"));
    gVentanaActual = this;

    UtilNet1 = new UtilNet(this);
    UtilNet1->setObjectName(QStringLiteral("UtilNet1"));
    UtilNet1->setFixedHeight(UtilNet1->sizeHint().height());
    // The toolbar's keys are not wired here: Esc must not end the program.
    connect(UtilNet1, &UtilNet::click, this, [this](const QString &palabra) {
        QString boton = palabra;
        UtilNet1_Click(boton);
    });

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    lblPaso1[0] = new QLabel(
        QStringLiteral("Bienvenido: este Asistente le ayudara a definir el Layout de sus depositos en un entorno grafico."),
        this);
    lblPaso1[1] = new QLabel(QStringLiteral("Seleccione un Deposito:"), this);
    for (int i = 0; i < 2; ++i) {
        lblPaso1[i]->setObjectName(QStringLiteral("lblPaso1_%1").arg(i));
        lblPaso1[i]->setWordWrap(true);
    }
    CmbDeposito = new QComboBox(this);
    CmbDeposito->setObjectName(QStringLiteral("CmbDeposito"));
    // Items carry 200 blanks and the code after the description: only the description shows.
    CmbDeposito->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbDeposito->setMinimumContentsLength(40);
    CmdGenerar = new QPushButton(QStringLiteral("Ver Diagrama"), this);
    CmdGenerar->setObjectName(QStringLiteral("CmdGenerar"));
    // Return or Enter on the focused button presses it.
    CmdGenerar->setAutoDefault(true);

    auto *marco = new QGroupBox(this);
    marco->setObjectName(QStringLiteral("SSTab1"));
    auto *contenido = new QVBoxLayout(marco);
    contenido->addWidget(lblPaso1[0]);
    contenido->addWidget(lblPaso1[1]);
    auto *fila = new QHBoxLayout;
    fila->addWidget(CmbDeposito, 1);
    fila->addWidget(CmdGenerar);
    contenido->addLayout(fila);
    contenido->addStretch();

    auto *disposicion = new QVBoxLayout(this);
    disposicion->addWidget(UtilNet1);
    auto *cuerpo = new QHBoxLayout;
    cuerpo->addWidget(Picture1);
    cuerpo->addWidget(marco, 1);
    disposicion->addLayout(cuerpo);

    connect(CmbDeposito, QOverload<int>::of(&QComboBox::activated), this, &FrmQuivera::CmbDeposito_Click);
    connect(CmdGenerar, &QPushButton::clicked, this, &FrmQuivera::CmdGenerar_Click);
    resize(640, 300);
}

FrmQuivera::~FrmQuivera()
{
    if (gVentanaActual == this)
        gVentanaActual = nullptr;
}

FrmQuivera *FrmQuivera::Actual()
{
    return gVentanaActual;
}

void FrmQuivera::EstableceAbridorDeposito(AbridorDeposito abridor)
{
    Abridor() = std::move(abridor);
}

ModGlobal::ResultadoInicio FrmQuivera::Form_Load(const QString &parametros)
{
    QString conexion;
    const ModGlobal::ResultadoInicio resultado = ModGlobal::InicioAplicacion(false, parametros, conexion, 3);
    if (resultado != ModGlobal::ResultadoInicio::Correcto)
        return resultado;
    ModGlobal::AplicaSkin(this);
    ModGlobal::PreparaFormulario(this);
    try {
        QTR_RTLocator::InicializaNiveles();
        LlenarDepositos();
    } catch (const plataforma::FinPrograma &) {
        throw;
    } catch (const std::exception &error) {
        ModGlobal::TrataError(error, plataforma::vbOKOnly | plataforma::vbCritical, QStringLiteral("Form_Load"));
        return ModGlobal::ResultadoInicio::Error;
    }
    if (CmbDeposito->count() > 0) {
        CmbDeposito->setCurrentIndex(0);
        CmbDeposito_Click();
    } else {
        CmdGenerar->setEnabled(false);
        plataforma::Dialogos().MsgBox(QStringLiteral("No hay depositos disponibles para ver su diagrama."),
                                      plataforma::vbInformation, QStringLiteral("Atencion"));
    }
    Inicializa();
    return resultado;
}

void FrmQuivera::LlenarDepositos()
{
    DB_Dll &base = gBaseDatos();
    QString sql = QStringLiteral("SELECT IDDEPOSITO, DESCRIPCION FROM V_TA_DEPOSITO order by descripcion");
    ADODB::Recordset rs;
    base.AbrirRecordset(sql, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
    CmbDeposito->clear();
    if (rs.State() != ADODB::adStateOpen)
        return;
    const plataforma::Utilidades &u = plataforma::gUtilidades();
    if (!rs.BOF() || !rs.EOF_()) {
        rs.MoveFirst();
        while (!rs.EOF_()) {
            const QString descripcion = u.ValorNoNulo(rs.Fields(QStringLiteral("Descripcion")).Value()).toString();
            // The code sits in the last four characters, whatever its stored width.
            const QString codigo = u.ValorNoNulo(rs.Fields(QStringLiteral("IdDeposito")).Value()).toString().leftJustified(4);
            CmbDeposito->addItem(descripcion + QString(200, QLatin1Char(' ')) + codigo);
            rs.MoveNext();
        }
    }
    try {
        base.CierraRecordset(rs);
    } catch (...) {
    }
}

void FrmQuivera::CmbDeposito_Click()
{
    const QString texto = CmbDeposito->currentText();
    if (texto.isEmpty())
        return;
    lgDeposito = vb::Right(texto, 4);
    lgDepositoDescripcion = vb::Trim(texto.left(qMax(0, int(texto.size()) - 4)));
    setWindowTitle(QStringLiteral("Quivera - ") + lgDepositoDescripcion);
}

void FrmQuivera::CmdGenerar_Click()
{
    const QString texto = CmbDeposito->currentText();
    if (CmbDeposito->count() == 0 || texto.isEmpty())
        return;
    QString sql = QStringLiteral("EXEC KQ_TMP_Posiciones_Asistente ") + textosql::ComillaSQL(vb::Right(texto, 4));
    DB_Dll &base = gBaseDatos();
    QString fallo;
    try {
        long filas = 0;
        base.gCnn.Errors().Clear();
        base.EjecutaConsultaSQL(sql, filas);
        if (base.gCnn.Errors().Count() > 0)
            fallo = base.gCnn.Errors().Item(0).Description;
    } catch (const plataforma::ErrorVB &error) {
        fallo = error.Description;
    }
    CmbDeposito_Click();
    if (!fallo.isNull()) {
        // The view would show the rows of an earlier run: it is not opened.
        plataforma::Dialogos().MsgBox(QStringLiteral("No se pudo preparar el diagrama de ") + lgDepositoDescripcion +
                                          QStringLiteral(".\r\n") + fallo,
                                      plataforma::vbCritical, QStringLiteral("Aviso al operador"));
        return;
    }
    if (Abridor())
        Abridor()(lgDeposito, lgDepositoDescripcion);
    else
        plataforma::Dialogos().MsgBox(QStringLiteral("El diagrama del deposito no esta disponible."),
                                      plataforma::vbInformation, QStringLiteral("Atencion"));
}

void FrmQuivera::Inicializa()
{
    mTabla = QStringLiteral("MA_Posiciones");
    try {
        AbrirRecordset(mTabla);
    } catch (...) {
    }
    ModGlobal::Randomize();
    EstableceToolbar({false, false, false, false, false, false, false, true});
}

void FrmQuivera::AbrirRecordset(const QString &tabla)
{
    DB_Dll &base = gBaseDatos();
    if (!mRecordset)
        mRecordset = std::make_unique<ADODB::Recordset>();
    QString sql = QStringLiteral("SELECT TOP 1 * FROM ") + tabla;
    base.AbrirRecordset(sql, *mRecordset, &base.gCnn, ADODB::adOpenDynamic, ADODB::adLockOptimistic, -1, true);
}

void FrmQuivera::DetalleOn()
{
    EstableceToolbar({false, false, false, false, false, false, true, true});
}

void FrmQuivera::InicializaDetalle()
{
    // The window has no data-entry fields of its own.
}

void FrmQuivera::EstableceToolbar(const QList<bool> &habilitados)
{
    const QList<void (UtilNet::*)(bool)> escrituras = {
        &UtilNet::setNuevoEnabled,   &UtilNet::setBorrarEnabled,   &UtilNet::setReporteEnabled,
        &UtilNet::setConsultaEnabled, &UtilNet::setPlanillaEnabled, &UtilNet::setCancelarEnabled,
        &UtilNet::setGrabarEnabled,  &UtilNet::setCerrarEnabled};
    for (int i = 0; i < escrituras.size() && i < habilitados.size(); ++i)
        (UtilNet1->*escrituras[i])(habilitados[i]);
}

void FrmQuivera::UtilNet1_Click(QString &boton)
{
    boton = vb::UCase(boton);
    if (vb::IgualesTexto(vb::Trim(boton), QStringLiteral("CERRAR")))
        close();
}

void FrmQuivera::closeEvent(QCloseEvent *evento)
{
    Form_Unload();
    evento->accept();
}

void FrmQuivera::Form_Unload()
{
    if (mDescargada)
        return;
    mDescargada = true;
    try {
        ModGlobal::RegistraEgreso();
    } catch (...) {
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    try {
        if (mRecordset && mRecordset->State() == ADODB::adStateOpen)
            mRecordset->Close();
    } catch (...) {
    }
    mRecordset.reset();
    hide();
}
