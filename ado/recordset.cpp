#include "ado/adodb.h"
#include "ado/erroresado.h"
#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include <QRegularExpression>

namespace ADODB {

namespace {

const QString kOrigen = QStringLiteral("ADODB.Recordset");

bool EsNombreDeTabla(QStringView s)
{
    static const QRegularExpression re(QStringLiteral("^[\\w#$@.\\[\\]\"]+$"));
    for (const QChar c : s)
        if (c.isSpace()) return false;   // a statement; the pattern would say so at more cost
    return re.match(s.toString()).hasMatch();
}

QString NombreOrigen(const RecordsetData &d, int c)
{
    const QString origen = d.columnasOrigen.value(c);
    return origen.isEmpty() ? d.campos[static_cast<size_t>(c)].Name() : origen;
}

QString Columna(const RecordsetData &d, int c)
{
    return TraductorSqlServer::CitaIdentificador(NombreOrigen(d, c));
}

// The WHERE condition that finds the current row: its primary key when the recordset holds it,
// else every original value. The values to bind are added to valores.
QString CondicionDeFila(const RecordsetData &d, Provider *proveedor, QVariantList &valores)
{
    const int n = d.Columnas();
    std::vector<int> columnasClave;
    for (const QString &k : proveedor->ClavePrimaria(d.tablaBase)) {
        int encontrada = -1;
        for (int c = 0; c < n; ++c) {
            const QString origen = d.columnasOrigen.value(c).isEmpty() ? d.campos[static_cast<size_t>(c)].Name()
                                                                      : d.columnasOrigen.value(c);
            if (origen.compare(k, Qt::CaseInsensitive) == 0) encontrada = c;
        }
        if (encontrada < 0) { columnasClave.clear(); break; }
        columnasClave.push_back(encontrada);
    }
    if (columnasClave.empty())
        for (int c = 0; c < n; ++c) columnasClave.push_back(c);
    QStringList condiciones;
    for (int c : columnasClave) {
        const QVariant &original = d.Celda(d.posicion, c);
        if (original.isNull()) {
            condiciones << Columna(d, c) + QStringLiteral(" IS NULL");
        } else {
            condiciones << Columna(d, c) + QStringLiteral("=?");
            valores << original;
        }
    }
    return condiciones.join(QStringLiteral(" AND "));
}

// The open connection a write of the recordset's table goes through; throws when there is none
// or the recordset reads no single table. Its Errors are cleared.
Connection *ConexionParaEscribir(RecordsetData &d)
{
    Connection *conexion = d.vidaConexion.expired() ? nullptr : d.conexion;
    if (!conexion || conexion->State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    conexion->Errors().Clear();
    if (d.tablaBase.isEmpty() && !d.textoTabla.isEmpty()) {   // found on the first write
        d.tablaBase = TraductorSqlServer::TablaBase(d.textoTabla);
        d.textoTabla.clear();
    }
    if (d.tablaBase.isEmpty())
        conexion->Lanza({CreaError(adErrProvider, QStringLiteral("Insufficient base table information for updating or refreshing."),
                                   0, QString(), kOrigen)});
    return conexion;
}

} // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::attach(std::shared_ptr<RecordsetData> d)
{
    m_data = std::move(d);
    if (!m_data) return;
    m_data->EnlazaCampos();
    m_data->abierto = true;
    m_data->posicion = 0;
    m_data->editMode = 0;
}

void Recordset::Open(const QString &source, Connection *connection, int cursorType, int lockType, long)
{
    (void)cursorType;   // client-side: every cursor is static
    if (State() == adStateOpen) LanzaErrorAdo(adErrObjectOpen, kOrigen);
    if (!connection || connection->State() != adStateOpen) LanzaErrorAdo(adErrInvalidConnection, kOrigen);
    connection->Errors().Clear();
    if (!connection->PasaGancho(QStringLiteral("Open"), source)) return;
    const QStringView recortado = QStringView(source).trimmed();
    const QString texto = EsNombreDeTabla(recortado) ? QStringLiteral("SELECT * FROM ") + recortado.toString() : source;
    ResultadoLote r;
    try {
        r = connection->provider()->Ejecutar(texto, connection->CommandTimeout());
    } catch (const ErrorProveedor &e) {
        connection->Lanza(e.Errores());
    }
    if (r.conjuntos.empty()) return;   // a command without rows leaves the recordset closed, as ADO does
    auto d = r.conjuntos.front();
    d->conexion = connection;
    d->vidaConexion = connection->vida();
    d->origen = source;
    d->cursorType = adOpenStatic;
    d->lockType = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    if (d->tablaBase.isEmpty()) d->textoTabla = texto;
    attach(d);
}

void Recordset::Close()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    if (m_data->editMode != 0) LanzaErrorAdo(adErrIllegalOperation, kOrigen);   // CancelUpdate or Update first
    m_data->abierto = false;
    m_data->crudas.reset();
    m_data->celdas.clear();
    m_data->celdas.shrink_to_fit();
    m_data->filas = 0;
}

int Recordset::State() const
{
    return m_data && m_data->abierto ? adStateOpen : adStateClosed;
}

bool Recordset::BOF() const
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    return m_data->filas == 0 || m_data->posicion < 0;
}

bool Recordset::EOF_() const
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    return m_data->filas == 0 || m_data->posicion >= m_data->filas;
}

// Moving with a pending edit saves it first, as ADO does.
static void TerminaEdicion(Recordset &rs, RecordsetData &d)
{
    if (d.editMode != 0) rs.Update();
}

void Recordset::MoveFirst()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    TerminaEdicion(*this, *m_data);
    if (m_data->filas == 0) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    m_data->posicion = 0;
}

void Recordset::MoveNext()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    TerminaEdicion(*this, *m_data);
    // Before the first row (also after deleting the only one) a move reaches the next row or EOF.
    if (m_data->posicion >= m_data->filas) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    ++m_data->posicion;
}

void Recordset::MovePrevious()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    TerminaEdicion(*this, *m_data);
    if (BOF()) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    --m_data->posicion;
}

void Recordset::MoveLast()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    TerminaEdicion(*this, *m_data);
    if (m_data->filas == 0) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    m_data->posicion = m_data->filas - 1;
}

long Recordset::RecordCount() const
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    return m_data->filas;
}

long Recordset::AbsolutePosition() const
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    if (BOF() || EOF_()) return -1;
    return m_data->posicion + 1;
}

std::vector<std::vector<QVariant>> Recordset::GetRows(long filas)
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    TerminaEdicion(*this, *m_data);
    if (BOF() || EOF_()) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    const long desde = m_data->posicion;
    long hasta = m_data->filas;
    if (filas >= 0 && desde + filas < hasta) hasta = desde + filas;
    const int columnas = m_data->Columnas();
    std::vector<std::vector<QVariant>> r(static_cast<size_t>(columnas));
    for (int c = 0; c < columnas; ++c) {
        r[static_cast<size_t>(c)].reserve(static_cast<size_t>(hasta - desde));
        for (long f = desde; f < hasta; ++f) r[static_cast<size_t>(c)].push_back(m_data->Celda(f, c));
    }
    m_data->posicion = hasta;
    return r;
}

int Recordset::FieldCount() const
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    return m_data->Columnas();
}

Field &Recordset::Fields(int index)
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    if (index < 0 || index >= m_data->Columnas()) LanzaErrorAdo(adErrItemNotFound, kOrigen);
    return m_data->campos[static_cast<size_t>(index)];
}

Field &Recordset::Fields(const QString &name)
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    const int k = m_data->IndiceDe(name);
    if (k < 0) LanzaErrorAdo(adErrItemNotFound, kOrigen);
    return m_data->campos[static_cast<size_t>(k)];
}

void Recordset::AddNew()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    if (m_data->lockType == adLockReadOnly || m_data->lockType == adLockUnspecified)
        LanzaErrorAdo(adErrFeatureNotAvailable, kOrigen);
    TerminaEdicion(*this, *m_data);
    m_data->Materializa();
    m_data->buffer.assign(m_data->campos.size(), QVariant());
    m_data->cambiados.assign(m_data->campos.size(), 0);
    m_data->editMode = 2;
}

void Recordset::Update()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    RecordsetData &d = *m_data;
    if (d.editMode == 0) return;
    Connection *conexion = ConexionParaEscribir(d);
    const int n = d.Columnas();
    auto columna = [&](int c) { return Columna(d, c); };
    const QString tabla = TraductorSqlServer::CitaIdentificador(d.tablaBase);
    Provider *proveedor = conexion->provider();
    QString sql;
    QVariantList valores;
    if (d.editMode == 2) {
        QStringList nombres, marcas;
        for (int c = 0; c < n; ++c) {
            if (!d.cambiados[static_cast<size_t>(c)]) continue;
            nombres << columna(c);
            marcas << proveedor->MarcaDeValor(d.tablaBase, NombreOrigen(d, c));
            valores << d.buffer[static_cast<size_t>(c)];
        }
        sql = nombres.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabla)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabla, nombres.join(QLatin1Char(',')),
                                                                                        marcas.join(QLatin1Char(',')));
    } else {
        QStringList asignaciones;
        for (int c = 0; c < n; ++c) {
            if (!d.cambiados[static_cast<size_t>(c)]) continue;
            asignaciones << columna(c) + QLatin1Char('=') + proveedor->MarcaDeValor(d.tablaBase, NombreOrigen(d, c));
            valores << d.buffer[static_cast<size_t>(c)];
        }
        if (asignaciones.isEmpty()) { d.editMode = 0; return; }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tabla, asignaciones.join(QLatin1Char(',')),
                                                              CondicionDeFila(d, proveedor, valores));
    }
    ResultadoEscritura r;
    try {
        r = proveedor->EjecutarParametrizado(sql, valores);
    } catch (const ErrorProveedor &e) {
        conexion->Lanza(e.Errores());   // the edit stays pending: CancelUpdate discards it
    }
    if (d.editMode == 1 && r.registrosAfectados == 0)
        conexion->Lanza({CreaError(adErrRowNotFound, TextoErrorAdo(adErrRowNotFound), 0, QString(), kOrigen)});
    const size_t columnas = static_cast<size_t>(n);
    if (d.editMode == 2) {
        // An integer key the engine assigned shows in the new row.
        if (r.ultimoId.isValid()) {
            const QStringList pk = proveedor->ClavePrimaria(d.tablaBase);
            if (pk.size() == 1) {
                const int k = d.IndiceDe(pk.front());
                if (k >= 0 && !d.cambiados[static_cast<size_t>(k)] && d.campos[static_cast<size_t>(k)].Type() == adInteger)
                    d.buffer[static_cast<size_t>(k)] = r.ultimoId.toInt();
            }
        }
        for (const QVariant &v : d.buffer) d.celdas.push_back(v);
        ++d.filas;
        d.posicion = d.filas - 1;
    } else {
        const size_t inicio = static_cast<size_t>(d.posicion) * columnas;
        for (size_t c = 0; c < columnas; ++c) d.celdas[inicio + c] = d.buffer[c];
    }
    d.editMode = 0;
    d.buffer.clear();
    d.cambiados.clear();
}

void Recordset::Delete()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    RecordsetData &d = *m_data;
    if (d.lockType == adLockReadOnly || d.lockType == adLockUnspecified) LanzaErrorAdo(adErrFeatureNotAvailable, kOrigen);
    if (d.editMode == 2) { CancelUpdate(); return; }   // the row being added was never written
    if (d.posicion < 0 || d.posicion >= d.filas) LanzaErrorAdo(adErrNoCurrentRecord, kOrigen);
    Connection *conexion = ConexionParaEscribir(d);
    Provider *proveedor = conexion->provider();
    QVariantList valores;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(TraductorSqlServer::CitaIdentificador(d.tablaBase), CondicionDeFila(d, proveedor, valores));
    ResultadoEscritura r;
    try {
        r = proveedor->EjecutarParametrizado(sql, valores);
    } catch (const ErrorProveedor &e) {
        conexion->Lanza(e.Errores());
    }
    if (r.registrosAfectados == 0)
        conexion->Lanza({CreaError(adErrRowNotFound, TextoErrorAdo(adErrRowNotFound), 0, QString(), kOrigen)});
    d.editMode = 0;
    d.buffer.clear();
    d.cambiados.clear();
    // The row leaves the recordset; the cursor stands just before the row that followed it.
    d.Materializa();
    const size_t columnas = d.campos.size();
    const size_t desde = static_cast<size_t>(d.posicion) * columnas;
    TablaCeldas resto;
    for (size_t i = 0; i < d.celdas.size(); ++i)
        if (i < desde || i >= desde + columnas) resto.push_back(std::move(d.celdas[i]));
    d.celdas = std::move(resto);
    --d.filas;
    --d.posicion;
}

void Recordset::CancelUpdate()
{
    if (State() != adStateOpen) LanzaErrorAdo(adErrObjectClosed, kOrigen);
    m_data->editMode = 0;
    m_data->buffer.clear();
    m_data->cambiados.clear();
}

int Recordset::EditMode() const
{
    return m_data ? m_data->editMode : 0;
}

} // namespace ADODB
