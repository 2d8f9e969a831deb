#include "ado/adodb.h"
#include "ado/erroresado.h"
#include "ado/mensajesespanol.h"

namespace ADODB {

namespace {
const QString kOrigen = QStringLiteral("ADODB.Connection");
}

Connection::Connection() : m_vida(std::make_shared<Connection *>(this)) {}

Connection::~Connection()
{
    if (m_provider) m_provider->Cerrar();
}

void Connection::Lanza(const std::vector<Error> &errores)
{
    for (const Error &e : errores) m_errors.Add(EnEspanol(e));
    const Error primero = errores.empty() ? CreaError(adErrProvider, TextoErrorAdo(adErrProvider)) : EnEspanol(errores.front());
    throw plataforma::ErrorVB(primero.Number, primero.Description, primero.Source);
}

bool Connection::PasaGancho(const QString &operacion, const QString &texto)
{
    if (!m_faultHook) return true;
    const FaultHook gancho = m_faultHook;
    if (gancho(*this, operacion, texto)) return true;
    if (m_errors.Count() > 0) {
        const Error &e = m_errors.Item(0);
        throw plataforma::ErrorVB(e.Number, e.Description, e.Source);
    }
    return false;
}

void Connection::Open(const QString &connectionString, const QString &user, const QString &password, long)
{
    if (State() == adStateOpen) LanzaErrorAdo(adErrObjectOpen, kOrigen);
    if (!connectionString.isEmpty() && connectionString != m_connectionString) {
        m_connectionString = connectionString;
        m_parametros = ConexionParametros(connectionString);
    } else if (m_parametros.Pares().empty()) {
        m_parametros = ConexionParametros(m_connectionString);
    }
    AbreCon(m_parametros, user, password);
}

void Connection::Open(const ConexionParametros &parametros, const QString &user, const QString &password, long)
{
    if (State() == adStateOpen) LanzaErrorAdo(adErrObjectOpen, kOrigen);
    m_parametros = parametros;
    m_connectionString = parametros.Texto();
    AbreCon(parametros, user, password);
}

void Connection::AbreCon(ConexionParametros parametros, const QString &user, const QString &password)
{
    if (!user.isEmpty()) parametros.Establece(QStringLiteral("UId"), user);
    if (!password.isEmpty()) parametros.Establece(QStringLiteral("Pwd"), password);
    m_errors.Clear();
    const QString rechazo = parametros.ValorNoAdmitido();
    if (!rechazo.isEmpty())
        Lanza({CreaError(adErrProvider, rechazo, 0, QStringLiteral("08001"), kOrigen)});
    if (!PasaGancho(QStringLiteral("Conectar"), parametros.TextoSeguro())) return;
    const QString nombre = EligeProveedor(parametros);
    std::unique_ptr<Provider> proveedor = CreaProveedor(nombre);
    if (!proveedor) {
        const QString texto = nombre == QLatin1String("odbc") ? QStringLiteral("Proveedor ODBC no disponible")
                                                             : QStringLiteral("Proveedor no disponible: ") + nombre;
        Lanza({CreaError(adErrProvider, texto, 0, QStringLiteral("IM002"), kOrigen)});
    }
    try {
        proveedor->Abrir(parametros, m_connectionTimeout);
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
    if (m_isolationLevel != adXactReadCommitted) {
        try {
            proveedor->EstableceAislamiento(m_isolationLevel);
        } catch (const ErrorProveedor &e) {
            proveedor->Cerrar();
            Lanza(e.Errores());
        }
    }
    m_provider = std::move(proveedor);
    m_defaultDatabase = m_provider->BaseDatosPorDefecto();
}

void Connection::setIsolationLevel(int nivel)
{
    if (State() == adStateOpen) {
        m_errors.Clear();
        try {
            m_provider->EstableceAislamiento(nivel);
        } catch (const ErrorProveedor &e) {
            Lanza(e.Errores());
        }
    }
    m_isolationLevel = nivel;
}

void Connection::Close()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    m_provider->Cerrar();
    m_provider.reset();
}

void Connection::SueltaMemoria()
{
    if (m_provider) m_provider->SueltaMemoria();
}

int Connection::State() const
{
    return m_provider && m_provider->EstaAbierto() ? adStateOpen : adStateClosed;
}

void Connection::setDefaultDatabase(const QString &db)
{
    if (State() == adStateOpen) {
        try {
            m_provider->EstableceBaseDatos(db);
        } catch (const ErrorProveedor &e) {
            m_errors.Clear();
            Lanza(e.Errores());
        }
    }
    m_defaultDatabase = db;
}

std::shared_ptr<Recordset> Connection::Execute(const QString &commandText, long *recordsAffected, long)
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    m_errors.Clear();
    auto rs = std::make_shared<Recordset>();
    if (recordsAffected) *recordsAffected = 0;
    if (!PasaGancho(QStringLiteral("Execute"), commandText)) return rs;
    ResultadoLote r;
    try {
        r = m_provider->Ejecutar(commandText, m_commandTimeout);
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
    if (recordsAffected) *recordsAffected = r.huboDml ? r.registrosAfectados : -1;
    if (!r.conjuntos.empty()) {
        auto d = r.conjuntos.front();
        d->conexion = this;
        d->vidaConexion = m_vida;
        d->origen = commandText;
        d->cursorType = adOpenForwardOnly;
        d->lockType = adLockReadOnly;
        rs->attach(d);
    }
    return rs;
}

long Connection::BeginTrans()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    m_errors.Clear();
    try {
        return m_provider->IniciaTransaccion();
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
}

void Connection::CommitTrans()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    m_errors.Clear();
    try {
        m_provider->ConfirmaTransaccion();
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
}

void Connection::RollbackTrans()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    m_errors.Clear();
    try {
        m_provider->RevierteTransaccion();
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
}

std::shared_ptr<Recordset> Connection::OpenSchema(int schema, const QVariantList &restrictions)
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    m_errors.Clear();
    std::shared_ptr<RecordsetData> d;
    try {
        if (schema == adSchemaTables) d = m_provider->EsquemaTablas(restrictions);
        else if (schema == adSchemaColumns) d = m_provider->EsquemaColumnas(restrictions);
        else Lanza({CreaError(adErrFeatureNotAvailable,
                              QStringLiteral("Object or provider is not capable of performing requested operation."), 0,
                              QString(), kOrigen)});
    } catch (const ErrorProveedor &e) {
        Lanza(e.Errores());
    }
    d->conexion = this;
    d->vidaConexion = m_vida;
    d->lockType = adLockReadOnly;
    auto rs = std::make_shared<Recordset>();
    rs->attach(d);
    return rs;
}

QString Connection::Dialect() const
{
    if (m_provider) return m_provider->Dialecto();
    const ConexionParametros p(m_connectionString);
    if (p.Proveedor().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive)) return QStringLiteral("ORACLE");
    return EligeProveedor(p) == QLatin1String("sqlite") ? QStringLiteral("SQLITE") : QStringLiteral("SQLSERVER");
}

} // namespace ADODB
