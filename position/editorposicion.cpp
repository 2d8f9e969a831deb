/*
 * Holds the editing state of one storage position record and the rules that check and save it.
 * Opening records the column types, and a stored row fills the boxes, marks, descriptions and
 * stock figures. CampoValida checks one box; for the code box, ValidaCodigo decides new or stored,
 * then fixes the accepted code and depot. Aceptar validates every box, ArmaLote builds one batch
 * writing only changed columns, guarded by their loaded values, and ActualizarDatos runs it and
 * reports conversion errors, lock timeouts and rows changed elsewhere. The view learns of changes
 * through the Cambiado signal.
 */
#include "position/editorposicion.h"

#include "ado/lexicotsql.h"
#include "ado/mensajesespanol.h"
#include "app/qtr_rtlocator.h"
#include "database/db_dll.h"
#include "database/modglobaldb.h"
#include "database/textosql.h"
#include "diagram/layout_diagrama.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"
#include "platform/edicioncampos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"
#include "position/consultasposicion.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

using plataforma::Dialogos;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString TituloAviso = QStringLiteral("Aviso al operador...");

// Ignores case and the blanks at the ends (character 32 only), so the table's "IdfAMILIA" and
// "Idfamilia" name the same column.
bool Iguales(const QString &a, const QString &b)
{
    return vb::Trim(a).compare(vb::Trim(b), CI) == 0;
}

// The reservation boxes: column, view looked up, column passed, message, columns emptied.
struct Reserva {
    const char *columna;
    const char *vista;
    const char *campo;
    const char *mensaje;
    const char *vacia[3];
};
// Each reservation box's view, the column passed to the existence check, its message and the three
// other reservation boxes it empties once its code is found, so that only one of the four is left
// filled.
const Reserva Reservas[] = {
    {"IdRubro", "V_TA_Rubros", "IdRubro", " Codigo de Rubro Inexistente!", {"IdTipo", "IdfAMILIA", "IdArticulo"}},
    {"IdTipo", "V_TA_TipoArticulo", "IdTipo", " Marca de Articulo Inexistente!", {"IdRubro", "IdfAMILIA", "IdArticulo"}},
    {"IdFamilia", "V_TA_Familias", "IdFamilia", " Familia Inexistente!", {"IdRubro", "IdTipo", "IdArticulo"}},
    {"IdArticulo", "V_MA_Articulos", "IdArticulo", " Codigo de Articulo Inexistente!", {"IdRubro", "IdTipo", "IdfAMILIA"}},
};

// The user's decimal separator, used to show numbers the way the user types them.
QString SeparadorUsuario()
{
    return QLocale().decimalPoint();
}

// A number written as the user's settings write it: thousands in groups of three behind the
// group separator (or none), the decimal separator, the sign in front.
bool LeeNumeroRegional(const QString &texto, double *valor)
{
    const QLocale regional;
    const QString decimal = regional.decimalPoint();
    QString grupo = regional.groupSeparator();
    QString t = texto;
    // A blank of any width typed for the thin or hard blank some settings group with.
    if (grupo == QStringLiteral("\u00A0") || grupo == QStringLiteral("\u202F")) {
        t.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
        grupo = QStringLiteral(" ");
    }
    // With no decimal separator, or the same character for both, the two cannot be told apart, and
    // the plain form decides alone.
    if (decimal.isEmpty() || decimal == grupo)
        return false;
    const QString g = QRegularExpression::escape(grupo);
    const QString d = QRegularExpression::escape(decimal);
    // The sign is kept aside and applied at the end; digits without separators match the \d+
    // branch, so "1234" reads as 1234 as well.
    const QRegularExpression forma(QStringLiteral("^([+-]?)(\\d{1,3}(?:%1\\d{3})+|\\d+)(?:%2(\\d+))?$").arg(g, d));
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch())
        return false;
    QString plano = m.captured(2).remove(grupo);
    if (!m.captured(3).isEmpty())
        plano += QLatin1Char('.') + m.captured(3);
    bool ok = false;
    const double n = plano.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return false;
    *valor = m.captured(1) == QLatin1String("-") ? -n : n;
    return true;
}

// The plain form: digits, "." as the decimal point, an optional exponent.
bool LeeNumeroPlano(const QString &texto, double *valor)
{
    // Takes "5", "5.", ".5" and an exponent but no grouping, and reads them with the C locale so
    // "." is always the decimal point.
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!forma.match(texto).hasMatch())
        return false;
    bool ok = false;
    const double n = QLocale::c().toDouble(texto, &ok);
    if (!ok || !std::isfinite(n))
        return false;
    *valor = n;
    return true;
}

// The whole-number ADO type codes, the same codes TipoNombrado gives for tinyint, smallint, int
// and bigint.
bool EsEnteroTipo(int tipo)
{
    switch (tipo) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21: return true;
    default: return false;
    }
}

// Null or missing is false; a string is true when it reads as a nonzero number or is "true" in any
// case, so "-1" and "TRUE" are true and "no" is false; other types use QVariant's toBool.
bool EsVerdadero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        bool numero = false;
        const double d = v.toString().trimmed().toDouble(&numero);
        return numero ? d != 0 : v.toString().trimmed().compare(QLatin1String("true"), CI) == 0;
    }
    return v.toBool();
}

// Whether the gateway failed on the last statement (it has told the user already).
bool FalloLaBase()
{
    return gBaseDatos().gCnn.Errors().Count() > 0;
}

// Finds the column ignoring case and end blanks; a present column with an invalid value comes back
// as a null string variant, so callers can tell "present but null" from "absent" (invalid).
QVariant ValorDeFila(const QVariantMap &fila, const QString &columna)
{
    for (auto it = fila.constBegin(); it != fila.constEnd(); ++it)
        if (Iguales(it.key(), columna))
            return it.value().isValid() ? it.value() : QVariant(QMetaType(QMetaType::QString));
    return QVariant();
}

// A column and the value a statement gives it ("column = 'text'" or "column = number"), in the
// order the statement writes them: its SET list, then its condition.
struct ValorEscrito {
    QString columna;
    QString valor;
    bool enCondicion = false;
};

// Walks the statement with the shared T-SQL lexer, skipping blanks and comments and remembering
// the last word. A text or number right after "word =" is recorded, quotes and the N prefix
// removed and doubled quotes undone, and pairs after WHERE are marked as condition values. "UPDATE
// t SET A='x' WHERE B=5" gives (A, x, false) and (B, 5, true).
std::vector<ValorEscrito> ValoresEscritos(const QString &sql)
{
    using namespace ADODB::lexico;
    std::vector<ValorEscrito> valores;
    const QChar *s = sql.constData();
    const int n = int(sql.size());
    QString nombre;          // the word just read, while "=" may follow it
    bool igual = false;      // "=" read after that word
    bool condicion = false;
    for (int i = 0; i < n;) {
        const Token t = Lee(s, n, i);
        i = t.fin;
        if (t.clase == Clase::Espacio || t.clase == Clase::Comentario)
            continue;
        const QString texto = sql.mid(t.desde, t.fin - t.desde);
        if (!nombre.isEmpty() && igual && (t.clase == Clase::Texto || t.clase == Clase::Numero)) {
            QString valor = texto;
            if (t.clase == Clase::Texto) {
                // An N'...' literal drops two leading characters, a plain one drops one.
                valor = valor.mid(t.prefijoN ? 2 : 1);
                valor.chop(1);
                valor.replace(QLatin1String("''"), QLatin1String("'"));
            }
            valores.push_back({nombre, valor, condicion});
        }
        if (t.clase == Clase::Palabra && texto.compare(QLatin1String("where"), CI) == 0)
            condicion = true;
        // Only a "=" right after a word arms the capture; every other token resets it, so a word
        // followed by another operator records nothing.
        if (!nombre.isEmpty() && !igual && texto == QLatin1String("=")) {
            igual = true;
            continue;
        }
        nombre = t.clase == Clase::Palabra ? texto : QString();
        igual = false;
    }
    return valores;
}

// The value an error message quotes: between quotes, or after "value = ".
QString ValorCitado(const QString &descripcion)
{
    // The first single-quoted text wins, with doubled quotes undone; otherwise the word after
    // "value = ", without a final full stop.
    static const QRegularExpression citado(QStringLiteral("'((?:[^']|'')*)'"));
    static const QRegularExpression valor(QStringLiteral("value = (\\S+)"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = citado.match(descripcion);
    if (m.hasMatch())
        return m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
    m = valor.match(descripcion);
    if (!m.hasMatch())
        return QString();
    QString v = m.captured(1);
    if (v.endsWith(QLatin1Char('.')))
        v.chop(1);
    return v;
}

// The ADO type codes of the type an error message converts to; {-1} for a date or time; none
// when it names no type.
std::vector<int> TipoNombrado(const QString &descripcion)
{
    static const QRegularExpression tipo(
        QStringLiteral("\\b(smallmoney|money|tinyint|smallint|bigint|int[1248]?|numeric|decimal|float|real|bit|"
                       "smalldatetime|datetime2?|date|time)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The last name given is the type converted to ("... varchar value 'x' to data type int").
    QString nombre;
    for (auto it = tipo.globalMatch(descripcion); it.hasNext();)
        nombre = it.next().captured(1).toLower();
    if (nombre.isEmpty())
        return {};
    if (nombre == QLatin1String("tinyint") || nombre == QLatin1String("int1")) return {16, 17};
    if (nombre == QLatin1String("smallint") || nombre == QLatin1String("int2")) return {2, 18};
    if (nombre == QLatin1String("int") || nombre == QLatin1String("int4")) return {3, 19};
    if (nombre == QLatin1String("bigint") || nombre == QLatin1String("int8")) return {20, 21};
    if (nombre == QLatin1String("numeric") || nombre == QLatin1String("decimal")) return {131, 14, 139};
    if (nombre == QLatin1String("float")) return {5};
    if (nombre == QLatin1String("real")) return {4};
    if (nombre.endsWith(QLatin1String("money"))) return {6};
    if (nombre == QLatin1String("bit")) return {11};
    // Only date and time names reach here: smalldatetime, datetime, datetime2, date and time.
    return {-1};
}

// A literal of ValorColumna as CamposCambiados compares values: no value for Null, else the
// value trimmed.
std::optional<QString> Comparable(const QString &literal)
{
    // ValorColumna gives the word Null or a quoted literal; the quotes are cut and doubled quotes
    // undone, so "'Ab '" compares as "Ab", and no value differs from every text, an empty one
    // included.
    if (literal.compare(QLatin1String("Null"), CI) == 0)
        return std::nullopt;
    QString valor = literal.mid(1, literal.size() - 2);
    return vb::Trim(valor.replace(QLatin1String("''"), QLatin1String("'")));
}

// Two texts that both read as plain numbers compare as numbers, so "5" equals "5.0" and "1e1"
// equals "10"; otherwise they compare as case-sensitive texts without end blanks.
bool MismoValor(const QString &a, const QString &b)
{
    double x = 0, y = 0;
    if (LeeNumeroPlano(a.trimmed(), &x) && LeeNumeroPlano(b.trimmed(), &y))
        return x == y;
    return vb::Trim(a) == vb::Trim(b);
}

} // namespace

// ---- definitions ----

const EditorPosicion::DefinicionCampo &EditorPosicion::Campo(int indice)
{
    // Caption, column, lookup view (empty for none), a number, and the position of the column in
    // CampoDescripcion (-1 for boxes with no description label); the index in this table is the
    // box index used throughout.
    static const DefinicionCampo campos[CantidadCampos] = {
        {QStringLiteral("Código"), QStringLiteral("IdPosicion"), QString(), 25, -1},
        {QStringLiteral("Descripción"), QStringLiteral("Descripcion"), QString(), 0, -1},
        {QStringLiteral("Capacidad"), QStringLiteral("CAPACIDAD"), QString(), 0, -1},
        {QStringLiteral("Unidad Stock"), QStringLiteral("IDUNIDAD"), QStringLiteral("V_ta_unidad"), 0, 3},
        {QStringLiteral("Rubro"), QStringLiteral("IdRubro"), QStringLiteral("V_ta_rubros"), 0, 2},
        {QStringLiteral("Marca"), QStringLiteral("IdTipo"), QStringLiteral("V_ta_tipoarticulo"), 0, 1},
        {QStringLiteral("Articulo"), QStringLiteral("IdArticulo"), QStringLiteral("V_ma_articulos"), 0, 0},
        {QStringLiteral("Familia"), QStringLiteral("Idfamilia"), QStringLiteral("V_ta_familias"), 15, 4},
        {QStringLiteral("Orden Ingreso"), QStringLiteral("OrdenIngreso"), QString(), 0, -1},
    };
    return campos[indice];
}

const EditorPosicion::DefinicionMarca &EditorPosicion::Marca(int indice)
{
    // Each mark's caption, column and starting value; Habilitado and Titulo start set.
    static const DefinicionMarca marcas[CantidadMarcas] = {
        {QStringLiteral("Habilitado"), QStringLiteral("HABILITADO"), 1},
        {QStringLiteral("Picking"), QStringLiteral("Picking"), 0},
        {QStringLiteral("Titulo"), QStringLiteral("Titulo"), 1},
    };
    return marcas[indice];
}

QString EditorPosicion::CampoDescripcion(int indice)
{
    // The columns whose descriptions are shown; a column's position here indexes mDescripciones.
    static const char *const campos[CantidadDescripciones] = {"IdArticulo", "IdTipo", "IdRubro", "IdUnidad",
                                                              "IdFamilia"};
    return QLatin1String(campos[indice]);
}

// Boxes other than the code start as one blank, marks at their starting values and every
// description as "...".
EditorPosicion::EditorPosicion(QObject *padre) : QObject(padre)
{
    for (int i = 1; i < CantidadCampos; ++i)
        mTextos[i] = QStringLiteral(" ");
    for (int k = 0; k < CantidadMarcas; ++k)
        mMarcas[k] = Marca(k).ValorInicial;
    mDescripciones.fill(QStringLiteral("..."));
    mStock = QStringLiteral("0");
    mDisponible = QStringLiteral("0");
}

int EditorPosicion::IndiceDeCampo(const QString &columna) const
{
    for (int i = 0; i < CantidadCampos; ++i)
        if (Iguales(Campo(i).DataField, columna))
            return i;
    return -1;
}

int EditorPosicion::IndiceMarca(const QString &columna) const
{
    for (int k = 0; k < CantidadMarcas; ++k)
        if (Iguales(Marca(k).DataField, columna))
            return k;
    return -1;
}

// ---- state ----

void EditorPosicion::EstableceTexto(int indice, const QString &texto)
{
    // A disabled box ignores typing; no Cambiado is emitted here.
    if (!CampoHabilitado(indice) || mTextos[indice] == texto)
        return;
    mTextos[indice] = texto;
}

bool EditorPosicion::CampoHabilitado(int indice) const
{
    // The code box is open until a code is accepted or loaded; the other boxes only while the
    // detail is on.
    return indice == 0 ? !mCodigoBloqueado : mDetalle;
}

void EditorPosicion::EstableceMarca(int indice, int valor)
{
    if (mMarcas[indice] == valor)
        return;
    mMarcas[indice] = valor;
    emit Cambiado();
}

QString EditorPosicion::CaptionMarca(int indice) const
{
    // Habilitado cleared shows "Bloqueado" as its caption.
    if (indice == 0 && mMarcas[0] == 0)
        return QStringLiteral("Bloqueado");
    return Marca(indice).Caption;
}

QString EditorPosicion::ToolTipMarca(int indice) const
{
    if (indice != 2)
        return QString();
    return mMarcas[2] != 0 ? QStringLiteral("Es Titulo, No puede Recibir movimientos")
                           : QStringLiteral("No Es Titulo, Recibe movimientos");
}

// ---- opening ----

void EditorPosicion::Inicializa()
{
    // The single row read only fills mColumnas with the table's column types and sizes; its values
    // are dropped, and the detail starts cleared and disabled.
    mNuevo = mModifica = false;
    mTabla = QStringLiteral("MA_Posiciones");
    QVariantMap fila;
    AbreRegistro(QStringLiteral("SELECT TOP 1 * FROM ") + mTabla, &fila);
    InicializaDetalle();
    DetalleOn(false);
}

void EditorPosicion::CargaRegistro()
{
    VerRelacion();
    QVariantMap fila;
    const QString sql = QStringLiteral("select * from ma_posiciones where iddeposito=") + textosql::ComillaSQL(eIdDeposito) +
                        QStringLiteral(" and idposicion=") + textosql::ComillaSQL(eIdPosicion);
    // Only a found row is loaded; CampoValida(0) then runs the code rules on it, which outside a
    // save reads the same row again, enables the detail and fixes the accepted code and depot.
    if (AbreRegistro(sql, &fila) && !fila.isEmpty()) {
        CargarDatos(fila);
        VerRelacion();
        CampoValida(0);
        // The code of a stored record is never changed here.
        mCodigoBloqueado = true;
    }
    emit Cambiado();
}

// Clears the row, then records every column's type and defined size in mColumnas under its trimmed
// upper-case name, even when no row comes back; only the first row's values are copied. Returns
// false when the set did not open or the gateway threw.
bool EditorPosicion::AbreRegistro(const QString &sql, QVariantMap *fila)
{
    fila->clear();
    DB_Dll &base = gBaseDatos();
    ADODB::Recordset rs;
    QString sentencia = sql;
    try {
        base.AbrirRecordset(sentencia, rs, &base.gCnn, ADODB::adOpenDynamic, ADODB::adLockOptimistic, -1, true);
        if (rs.State() != ADODB::adStateOpen)
            return false;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            ADODB::Field &f = rs.Fields(i);
            mColumnas.insert(f.Name().trimmed().toUpper(), Columna{f.Type(), f.DefinedSize()});
            if (!rs.BOF() && !rs.EOF_())
                fila->insert(f.Name(), f.Value());
        }
        base.CierraRecordset(rs);
        return true;
    } catch (const std::exception &) {
        // The gateway has reported it.
        return false;
    }
}

// ---- rules ----

void EditorPosicion::DetalleOn(bool on)
{
    // Turning the detail off also reopens the code box.
    mDetalle = on;
    if (!on)
        mCodigoBloqueado = false;
    emit Cambiado();
}

void EditorPosicion::InicializaDetalle()
{
    // The code box (index 0) keeps its text; the others are emptied rather than set back to the
    // blank the constructor gives them.
    for (int i = 1; i < CantidadCampos; ++i)
        mTextos[i].clear();
    for (int k = 0; k < CantidadMarcas; ++k)
        mMarcas[k] = Marca(k).ValorInicial;
    mDescripciones.fill(QStringLiteral("..."));
    ReiniciaStock();
    emit Cambiado();
}

void EditorPosicion::ReiniciaStock()
{
    mStock = QStringLiteral("0");
    mDisponible = QStringLiteral("0");
    mMaximoBarra = 100;
    mValorBarra = 0;
}

// Marks the record as stored and keeps the whole row in mCargada for the change checks and the
// save's guard. Floating values go through TextoNumero so they show the user's decimal separator,
// others through EdicionCampos; a column missing from the row leaves its box as it was. The texts
// and marks then become the baseline that CampoCambiado and MarcaCambiada compare with.
void EditorPosicion::CargarDatos(const QVariantMap &fila)
{
    mModifica = true;
    mNuevo = false;
    mCargada = fila;
    for (int i = 0; i < CantidadCampos; ++i) {
        const QVariant v = ValorDeFila(fila, Campo(i).DataField);
        if (!v.isValid())
            continue;
        if (!v.isNull() && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float))
            mTextos[i] = TextoNumero(v.toDouble());
        else
            mTextos[i] = plataforma::EdicionCampos::TextoDeValor(v);
    }
    // A mark is 1 when its column reads true by EsVerdadero, else 0, a missing column included.
    for (int k = 0; k < CantidadMarcas; ++k)
        mMarcas[k] = EsVerdadero(ValorDeFila(fila, Marca(k).DataField)) ? 1 : 0;
    mTextosCargados = mTextos;
    mMarcasCargadas = mMarcas;
    // The figures are those of the row shown, whatever code the window was opened with.
    LeeStock(vb::Trim(ValorDeFila(fila, QStringLiteral("IdPosicion")).toString()));
    emit Cambiado();
}

void EditorPosicion::LeeStock(const QString &codigo)
{
    // The figures are reset first, so any failure below leaves stock and available at "0" and the
    // bar empty.
    ReiniciaStock();
    DB_Dll &base = gBaseDatos();
    ADODB::Recordset rs;
    // Sums, in the current depot, the balances of every position whose code matches the LIKE
    // pattern built from this code; ISNULL turns no rows into 0.
    QString sql = QStringLiteral("SELECT ISNULL(SUM(SALDOPOSICION),0) AS SALDO FROM AC_SALDOSLAYOUT WHERE  iddeposito=") +
                  textosql::ComillaSQL(eIdDeposito) + QStringLiteral(" and IDPOSICION LIKE ") +
                  textosql::ComillaSQL(Layout_Diagrama::PrefijoLike(codigo) + QLatin1Char('%')) + QStringLiteral(" ");
    double saldo = 0;
    try {
        base.AbrirRecordset(sql, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
        if (rs.State() != ADODB::adStateOpen || rs.BOF() || rs.EOF_())
            return;
        saldo = rs.Fields(QStringLiteral("Saldo")).Value().toDouble();
        base.CierraRecordset(rs);
    } catch (const std::exception &) {
        return;
    }
    mStock = TextoNumero(saldo);
    double capacidad = 0;
    // The available figure and the bar need a readable capacity; a blank or unreadable one leaves
    // them as reset.
    if (!LeeNumero(mTextos[IndiceDeCampo(QStringLiteral("capacidad"))], &capacidad))
        return;
    mDisponible = TextoNumero(capacidad - saldo);
    if (capacidad <= 0)
        return;
    // The bar shows the share used; a stock above the capacity fills it.
    const double escala = capacidad > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() / capacidad : 1.0;
    mMaximoBarra = std::max(1, int(std::lround(capacidad * escala)));
    mValorBarra = int(std::clamp<double>(std::lround(saldo * escala), 0.0, double(mMaximoBarra)));
}

// For each description label, finds the box whose column it describes and that has a view, and
// reads that code's Descripcion from the view. An empty or NUL-holding code gives "..."; a failed
// read stops the walk and leaves the remaining labels as they were.
void EditorPosicion::VerRelacion()
{
    for (int j = 0; j < CantidadDescripciones; ++j) {
        for (int i = 0; i < CantidadCampos; ++i) {
            const DefinicionCampo &c = Campo(i);
            if (vb::Trim(c.DataField).isEmpty() || vb::Trim(c.Tag).isEmpty() || !Iguales(c.DataField, CampoDescripcion(j)))
                continue;
            const QString texto = vb::Trim(mTextos[i]);
            // A text no lookup can carry is not looked up: its box refuses it when validated.
            if (texto.isEmpty() || textosql::TieneCaracterNulo(texto)) {
                mDescripciones[j] = QStringLiteral("...");
                continue;
            }
            QString descripcion;
            bool fallo = false;
            try {
                descripcion = gBaseDatos()
                                  .DatosTabla(c.Tag, texto, QStringLiteral("Descripcion"), vb::Trim(CampoDescripcion(j)),
                                              8, QString(), true, false)
                                  .toString();
                // An empty answer is a failure only when the connection holds errors; otherwise
                // the code is not in the view.
                fallo = descripcion.isEmpty() && FalloLaBase();
            } catch (const std::exception &) {
                fallo = true;
            }
            if (fallo) {
                // The reading failed and the gateway told it: the labels keep what they show.
                mError = true;
                emit Cambiado();
                return;
            }
            mDescripciones[j] = descripcion;
            if (descripcion.isEmpty()) {
                mError = true;
                emit Cambiado();
                Dialogos().MsgBox(QStringLiteral("Codigo Inexistente, Tabla ") + c.Tag, plataforma::vbInformation,
                                  TituloAviso);
                // The selection goes to the box the user is in, which need not be the box whose
                // code was missing.
                const int actual = IndiceActual;
                emit SeleccionaTexto(actual, 0, int(vb::Trim(mTextos[actual]).size()));
            }
        }
    }
    emit Cambiado();
}

// Checks one box and shows at most one message; mError is cleared first and set by any refusal,
// and Datosvalidos reads it after each box. An exception goes to ManejaError: Retry runs the whole
// check again, any other answer returns without a message.
void EditorPosicion::CampoValida(int indice)
{
    mError = false;
    while (true) {
        QString mensaje;
        try {
            const QString texto = vb::Trim(mTextos[indice]);
            const QString columna = Campo(indice).DataField;
            if (textosql::TieneCaracterNulo(texto)) {
                // Refused before any statement holds it, in every box.
                mensaje = textosql::AvisoCaracterNulo();
            } else if (Iguales(columna, QStringLiteral("IDPosicion"))) {
                // During a save the code is not checked again: ValidaCodigo would reload a found
                // row and overwrite the user's edits in the boxes.
                if (!mGuardando)
                    ValidaCodigo(texto, mensaje);
            } else if (Iguales(columna, QStringLiteral("IdUnidad"))) {
                // The unit is checked only when the Titulo mark is clear or missing, so a title
                // position may keep any unit.
                const int titulo = IndiceMarca(QStringLiteral("titulo"));
                if (titulo < 0 || mMarcas[titulo] == 0) {
                    if (!gBaseDatos().ExisteEnTabla(QStringLiteral("V_TA_Unidad"), texto, QStringLiteral("idunidad"),
                                                    nullptr, 8, QString(), true)) {
                        if (FalloLaBase()) {
                            // Not known to be missing: the lookup itself failed and was told.
                            mError = true;
                            emit Cambiado();
                            return;
                        }
                        mensaje = QStringLiteral(" Codigo de Unidad Inexistente!");
                    }
                }
                if (mensaje.isEmpty())
                    VerRelacion();
            } else if (Iguales(columna, QStringLiteral("IdRubro")) || Iguales(columna, QStringLiteral("IdTipo")) ||
                       Iguales(columna, QStringLiteral("IdFamilia")) || Iguales(columna, QStringLiteral("IdArticulo"))) {
                ValidaReserva(indice, texto, mensaje);
            } else if (mGuardando && !CampoCambiado(indice) &&
                       (Iguales(columna, QStringLiteral("Capacidad")) || Iguales(columna, QStringLiteral("OrdenIngreso")))) {
                // A number box left as loaded is not written: what another program stored there
                // does not stop the save of the other boxes.
            } else if (Iguales(columna, QStringLiteral("Capacidad"))) {
                // A blank capacity is stored as unlimited; anything else must read whole.
                double capacidad = 0;
                // A blank capacity passes with 0, which ValorColumna writes as 999999 in a numeric
                // column; a negative one is refused.
                if (!texto.isEmpty() && !LeeNumero(texto, &capacidad))
                    mensaje = QStringLiteral(" Debe Ingresar un valor Numerico");
                else if (capacidad < 0)
                    mensaje = QStringLiteral(" La capacidad debe ser Mayor o igual a 0");
            } else if (Iguales(columna, QStringLiteral("OrdenIngreso"))) {
                double orden = 0;
                const bool entero = EsEnteroTipo(mColumnas.value(columna.toUpper()).Tipo);
                // An entry order goes into a whole-number column: a number past its range is told
                // as such, a fraction is refused, not rounded.
                if (!texto.isEmpty() && !LeeNumero(texto, &orden))
                    mensaje = QStringLiteral(" Debe Ingresar un valor Numerico");
                else if (entero && (orden < -2147483648.0 || orden > 2147483647.0))
                    mensaje = QStringLiteral("La cantidad ingresada está fuera de rango");
                else if (entero && orden != std::floor(orden))
                    mensaje = QStringLiteral(" Debe Ingresar un valor Numerico");
            }
        } catch (const std::exception &e) {
            if (plataforma::gUtilidades().ManejaError(e, QStringLiteral("CAMPO_VALIDA")) == plataforma::vbRetry)
                continue;
            emit Cambiado();
            return;
        }
        if (!mensaje.isEmpty()) {
            mError = true;
            emit Cambiado();
            Dialogos().MsgBox(mensaje, plataforma::vbCritical + plataforma::vbOKOnly, TituloAviso);
        }
        emit Cambiado();
        return;
    }
}

// Looks the code up in the current depot: a found row is loaded, otherwise the detail is cleared
// for a new record. The shape rules then run in order: allowed characters for a new code, total
// length, digit count, an existing upper level unless this is the first level, and an upper level
// without reservation when the upper level is "Imputable". Only when every rule passes is the
// detail enabled and the code and depot fixed for the save.
void EditorPosicion::ValidaCodigo(const QString &texto, QString &mensaje)
{
    using namespace QTR_RTLocator;
    if (texto.isEmpty()) {
        mensaje = QStringLiteral(" Debe informar el Codigo!");
        return;
    }
    QVariantMap fila;
    const QString sql = QStringLiteral("select * from ma_posiciones where iddeposito=") + textosql::ComillaSQL(eIdDeposito) +
                        QStringLiteral(" and idposicion=") + textosql::ComillaSQL(texto);
    if (!AbreRegistro(sql, &fila)) {
        // The gateway told the user; nothing is decided on a query that did not run.
        mError = true;
        return;
    }
    // The boxes are loaded or cleared before the shape rules run, so a code refused below still
    // leaves that row's data, or an empty detail, in the boxes.
    if (fila.isEmpty()) {
        mNuevo = true;
        mModifica = false;
        InicializaDetalle();
    } else {
        mNuevo = false;
        mModifica = true;
        CargarDatos(fila);
    }
    // A new code only of the characters the views take: no code is stored that a view cannot
    // show or find by its prefix.
    if (mNuevo && !Layout_Diagrama::CodigoAceptable(texto, int(texto.size()))) {
        mensaje = QStringLiteral(" Codigo Incorrecto, contiene caracteres no permitidos!");
        return;
    }
    const int largo = int(texto.size());
    if (largo > gLongitudCodigo) {
        mensaje = QStringLiteral(" Codigo Incorrecto, Supera Longitud permitida!");
        return;
    }
    if (!EsLongitudValida(texto)) {
        mensaje = QStringLiteral(" Cantidad de Digitos Incorrecto!");
        return;
    }
    QString motivo;
    // A first-level code needs no upper level; motivo then stays empty, which skips the
    // reservation check below as well.
    if (largo != gLongitudNivel1) {
        if (!ExistePosicionSuperior(texto, eIdDeposito, motivo)) {
            mensaje = QStringLiteral("No existe un Nivel Superior para Agrupar esta Posicion");
            return;
        }
    }
    if (motivo.compare(QLatin1String("Imputable"), CI) == 0) {
        const QString superior = CodigoSuperior(texto);
        // Only the level above in this depot counts.
        QString consulta = QStringLiteral("SELECT * FROM MA_POSICiones WHERE iddeposito=") +
                           textosql::ComillaSQL(eIdDeposito) + QStringLiteral(" AND RTRIM(LTRIM(IDPOSICION)) = ") +
                           textosql::ComillaSQL(superior) +
                           QStringLiteral(" AND (NOT IDARTICULO IS NULL OR NOT IdTipo IS NULL  OR NOT IDFAMILIA IS NULL "
                                          "OR NOT IDRUBRO IS NULL)");
        DB_Dll &base = gBaseDatos();
        ADODB::Recordset rs;
        // A row found means the upper level has an article, brand, family or category set. An
        // exception here reaches CampoValida's handler.
        base.AbrirRecordset(consulta, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
        const bool reservado = rs.State() == ADODB::adStateOpen && !rs.EOF_();
        if (rs.State() == ADODB::adStateOpen)
            base.CierraRecordset(rs);
        if (reservado) {
            mensaje = QStringLiteral("El Nivel Superior Recibe movimientos, no se pueden agregar niveles");
            return;
        }
    }
    DetalleOn(true);
    // Accepted: this code in this depot is the row the save writes, and the code box stays
    // locked for the rest of the edit.
    mCodigoAceptado = texto;
    mDepositoAceptado = eIdDeposito;
    // The box shows the code that will be stored.
    mTextos[0] = texto;
    mCodigoBloqueado = true;
}

void EditorPosicion::ValidaReserva(int indice, const QString &texto, QString &mensaje)
{
    // Finds this box's reservation entry; an empty code only resets its own label. A code present
    // in its view empties the entry's other three boxes and refreshes every description; a missing
    // code sets the entry's message, unless the lookup itself failed.
    const QString columna = Campo(indice).DataField;
    for (const Reserva &r : Reservas) {
        if (!Iguales(columna, QLatin1String(r.columna)))
            continue;
        if (texto.isEmpty()) {
            // No code, no description: the label follows the emptied box.
            for (int j = 0; j < CantidadDescripciones; ++j)
                if (Iguales(columna, CampoDescripcion(j)))
                    mDescripciones[j] = QStringLiteral("...");
            return;
        }
        if (!gBaseDatos().ExisteEnTabla(QLatin1String(r.vista), texto, QLatin1String(r.campo), nullptr, 8, QString(), true)) {
            if (FalloLaBase())
                mError = true;   // the lookup failed and was told: nothing is known missing
            else
                mensaje = QLatin1String(r.mensaje);
            return;
        }
        // Names with no box are skipped; IndiceDeCampo ignores case, so "IdfAMILIA" still finds
        // the family box.
        for (const char *otra : r.vacia) {
            const int i = IndiceDeCampo(QLatin1String(otra));
            if (i >= 0)
                mTextos[i].clear();
        }
        VerRelacion();
        return;
    }
}

// Boxes are checked in table order, the code box first, and the first box that sets mError stops
// the run, so one attempt shows at most one message.
bool EditorPosicion::Datosvalidos()
{
    mError = false;
    for (int i = 0; i < CantidadCampos; ++i) {
        CampoValida(i);
        if (mError)
            break;
    }
    return !mError;
}

// ---- lookups ----

bool EditorPosicion::MostrarConsulta()
{
    // Works on the box the user is in; a box outside the table, a disabled box, a box without a
    // view or no installed lookups returns false and changes nothing. The family view goes through
    // the tree lookup, every other view through the list lookup.
    const int indice = IndiceActual;
    if (indice < 0 || indice >= CantidadCampos || !CampoHabilitado(indice))
        return false;
    const QString vista = vb::Trim(Campo(indice).Tag);
    ConsultasPosicion *consultas = ConsultasInstaladas();
    if (vista.isEmpty() || !consultas)
        return false;
    QString codigo;
    if (vista.compare(QLatin1String("v_ta_Familias"), CI) == 0)
        codigo = consultas->ConsultaSearchArbol(QStringLiteral("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS"),
                                                QStringLiteral("IDFAMILIA"));
    else
        codigo = consultas->CamposConsulta(Campo(indice).Tag);
    // The answer replaces the box text even when empty, so a cancelled lookup clears the box.
    mTextos[indice] = vb::Trim(codigo);
    emit Cambiado();
    return true;
}

// ---- saving ----

bool EditorPosicion::LeeNumero(const QString &texto, double *valor)
{
    // A null valor only tests the text. With "." as group separator, "1.5" fails the regional form
    // (a group needs three digits) and reads as 1.5 in the plain form.
    const QString t = texto.trimmed();
    double n = 0;
    // The user's settings first: "1.000" is a thousand where "." groups thousands.
    if (!LeeNumeroRegional(t, &n) && !LeeNumeroPlano(t, &n))
        return false;
    if (valor)
        *valor = n;
    return true;
}

// The shortest text that reads back as the same double, with its point swapped for the user's
// separator: 1234.5 shows as "1234,5" where "," is the decimal; no grouping is added, so LeeNumero
// reads it back.
QString EditorPosicion::TextoNumero(double valor)
{
    QString t = vb::NumeroSQL(valor);
    const QString separador = SeparadorUsuario();
    if (separador != QLatin1String("."))
        t.replace(QLatin1Char('.'), separador);
    return t;
}

// Turns a box text into the SQL literal for its column's type. Text: blank is Null, the code is
// written trimmed, other texts cut to the defined size. Dates: blank or unreadable is Null. Money
// and numeric: unreadable reads as 0, money is rounded to four decimals, and a capacity of 0 in a
// numeric column is written as 999999. Any other type is quoted as typed.
QString EditorPosicion::ValorColumna(const QString &columna, const Columna &tipo, const QString &texto)
{
    const QString recortado = vb::Trim(texto);
    const QString Null = QStringLiteral("Null");
    if (DB_Dll::ADOText(tipo.Tipo)) {
        if (recortado.isEmpty())
            return Null;
        if (Iguales(columna, QStringLiteral("IdPosicion")))
            return textosql::ComillaSQL(recortado);
        return textosql::ComillaSQL(plataforma::gUtilidades().LimitaLongitud(texto, tipo.Tamanio > 0 ? int(tipo.Tamanio) : -1));
    }
    if (DB_Dll::adodate(tipo.Tipo)) {
        QDateTime fecha;
        if (!recortado.isEmpty() && textosql::LeeFecha(recortado, &fecha))
            return textosql::FechaSQL(fecha);
        return Null;
    }
    if (DB_Dll::ADOCurrency(tipo.Tipo) || DB_Dll::ADONumeric(tipo.Tipo)) {
        double n = 0;
        if (!LeeNumero(recortado, &n))
            n = 0;
        if (Iguales(columna, QStringLiteral("Capacidad")) && DB_Dll::ADONumeric(tipo.Tipo) && n == 0)
            n = 999999;
        if (DB_Dll::ADOCurrency(tipo.Tipo))
            n = std::round(n * 10000.0) / 10000.0;
        return textosql::ComillaSQL(vb::NumeroSQL(n));
    }
    return textosql::ComillaSQL(texto);
}

// True only for a loaded string value that does not read as its column's type: unreadable text in
// a date column, or text that is no plain number in a column that is neither text nor date.
// Non-string values never count.
bool EditorPosicion::FueraDeSuTipo(const QString &columna, const QVariant &valor) const
{
    if (!valor.isValid() || valor.isNull() || valor.typeId() != QMetaType::QString)
        return false;
    const int tipo = mColumnas.value(columna.trimmed().toUpper()).Tipo;
    if (DB_Dll::ADOText(tipo))
        return false;
    if (DB_Dll::adodate(tipo))
        return !textosql::LeeFecha(valor.toString());
    double numero = 0;
    return !LeeNumeroPlano(valor.toString().trimmed(), &numero);
}

// Different texts count as a change only when the literals they would write differ: "5" against
// "5.0" both write 5, and "0" against "" in Capacidad both write 999999, so neither is a change.
bool EditorPosicion::CampoCambiado(int indice) const
{
    const QString &antes = mTextosCargados[indice];
    const QString &ahora = mTextos[indice];
    if (vb::Trim(antes) == vb::Trim(ahora))
        return false;
    const QString columna = Campo(indice).DataField;
    // Read as a number it would write 0, as 0 typed would: any edit of it is the user's.
    if (FueraDeSuTipo(columna, ValorDeFila(mCargada, columna)))
        return true;
    const Columna tipo = mColumnas.value(columna.trimmed().toUpper());
    try {
        return Comparable(ValorColumna(columna, tipo, antes)) != Comparable(ValorColumna(columna, tipo, ahora));
    } catch (const std::exception &) {
        return true;   // a text no statement carries: the save refuses it on its own
    }
}

bool EditorPosicion::MarcaCambiada(int indice) const
{
    return mMarcas[indice] != mMarcasCargadas[indice];
}

// Changed boxes in table order, then changed marks; the code column is never listed.
QStringList EditorPosicion::ColumnasCambiadas() const
{
    QStringList columnas;
    for (int i = 0; i < CantidadCampos; ++i)
        if (!Iguales(Campo(i).DataField, QStringLiteral("IdPosicion")) && CampoCambiado(i))
            columnas << Campo(i).DataField;
    for (int k = 0; k < CantidadMarcas; ++k)
        if (!vb::Trim(Marca(k).DataField).isEmpty() && MarcaCambiada(k))
            columnas << vb::Trim(Marca(k).DataField);
    return columnas;
}

// Adds one AND term per column with its loaded value: IS NULL for null, FechaSQL for dates, a
// quoted text for strings and text columns, 1 or 0 for booleans, the NumeroSQL form for numbers. A
// column absent from the loaded row adds nothing; a loaded double 50.0 in Capacidad adds " AND
// Capacidad = 50".
QString EditorPosicion::CondicionCargada(const QStringList &columnas) const
{
    // The row is written only while it still holds what was loaded, column by column.
    QString condicion;
    for (const QString &columna : columnas) {
        const QVariant v = ValorDeFila(mCargada, columna);
        if (!v.isValid())
            continue;
        condicion += QStringLiteral(" AND ");
        if (v.isNull()) {
            condicion += columna + QStringLiteral(" IS NULL");
            continue;
        }
        const int tipo = mColumnas.value(columna.trimmed().toUpper()).Tipo;
        if (FueraDeSuTipo(columna, v)) {
            // Compared in its own type the text would stop the statement: compared as a text,
            // long enough that no longer value is cut to it.
            condicion += QStringLiteral("CAST(") + columna + QStringLiteral(" AS varchar(8000)) = ") +
                         textosql::ComillaSQL(v.toString());
            continue;
        }
        condicion += columna;
        if (DB_Dll::adodate(tipo) && v.canConvert<QDateTime>())
            condicion += QStringLiteral(" = ") + textosql::FechaSQL(v.toDateTime());
        else if (DB_Dll::ADOText(tipo) || v.typeId() == QMetaType::QString)
            condicion += QStringLiteral(" = ") + textosql::ComillaSQL(v.toString());
        else if (v.typeId() == QMetaType::Bool)
            condicion += v.toBool() ? QStringLiteral(" = 1") : QStringLiteral(" = 0");
        else
            condicion += QStringLiteral(" = ") + vb::NumeroSQL(v.toDouble());
    }
    return condicion;
}

// Of the columns changed here, keeps those whose reread value differs from the loaded one,
// compared as trimmed text with null apart, and names each by its box label, its mark caption, or
// else the column.
QStringList EditorPosicion::CamposCambiados(const QVariantMap &actual) const
{
    QStringList etiquetas;
    for (const QString &columna : ColumnasCambiadas()) {
        const QVariant antes = ValorDeFila(mCargada, columna);
        const QVariant ahora = ValorDeFila(actual, columna);
        const bool igual = antes.isNull() == ahora.isNull() &&
                           (antes.isNull() || vb::Trim(antes.toString()) == vb::Trim(ahora.toString()));
        if (igual)
            continue;
        const int i = IndiceDeCampo(columna);
        const int k = IndiceMarca(columna);
        etiquetas << (i >= 0 ? Campo(i).Etiqueta : k >= 0 ? Marca(k).Caption : columna);
    }
    return etiquetas;
}

// Builds the save batch into mLote and returns it, filling the shared ModGlobal pair list after
// clearing it. Nothing is built without an accepted code, and a stored row with no change gives an
// empty batch. A new row writes every box, every mark and the depot; a stored row writes only its
// changed columns, under a WHERE on the accepted depot and code and on the loaded values of those
// columns, so a row changed meanwhile matches nothing.
QString EditorPosicion::ArmaLote()
{
    mLote.clear();
    if (mCodigoAceptado.isEmpty() || (!mModifica && !mNuevo))
        return QString();
    // A stored row: only what was changed here, the key not among it.
    const QStringList cambiadas = mModifica ? ColumnasCambiadas() : QStringList();
    if (mModifica && cambiadas.isEmpty())
        return QString();
    // For a new row every column is written; for a stored row only the changed ones.
    auto escrita = [&](const QString &columna) { return !mModifica || cambiadas.contains(columna); };
    QList<CampoValor> &pares = ModGlobal::gCamposValores();
    pares.clear();
    for (int i = 0; i < CantidadCampos; ++i) {
        const QString columna = Campo(i).DataField;
        if (!escrita(columna))
            continue;
        // The code written is the one accepted, whatever the box shows.
        const QString texto = i == IndiceDeCampo(QStringLiteral("IdPosicion")) ? mCodigoAceptado : mTextos[i];
        pares.append({columna, ValorColumna(columna, mColumnas.value(columna.trimmed().toUpper()), texto)});
    }
    for (int k = 0; k < CantidadMarcas; ++k)
        if (!vb::Trim(Marca(k).DataField).isEmpty() && escrita(vb::Trim(Marca(k).DataField)))
            pares.append({vb::Trim(Marca(k).DataField), textosql::ComillaSQL(QString::number(mMarcas[k]))});
    // Only a new row writes the depot; a stored row names it in the WHERE.
    if (!mModifica)
        pares.append({QStringLiteral("Iddeposito"), textosql::ComillaSQL(mDepositoAceptado)});

    QStringList sentencias{QString()};
    QString condicion;
    if (mModifica)
        condicion = QStringLiteral(" Where IDDEPOSITO = ") + textosql::ComillaSQL(mDepositoAceptado) +
                    QStringLiteral(" AND IDPOSICION=") + textosql::ComillaSQL(mCodigoAceptado) +
                    CondicionCargada(cambiadas);
    ModGlobal::ArmaSentenciaSQL(pares, sentencias, mTabla, mModifica, condicion, false);
    QString lote;
    // Empty statements are skipped, and each kept statement is preceded by a carriage return.
    for (const QString &s : sentencias)
        if (!vb::Trim(s).isEmpty())
            lote += QLatin1Char('\r') + s;
    mLote = lote;
    return lote;
}

// Picks the box whose value the server refused, from the error text and the batch in mLote,
// considering only columns that have a box, in the order the batch writes them. It tries a
// non-text column whose value equals the quoted one, then any column with it, then a column of the
// named type that may refuse its value, any column of that type, a non-text column that may
// refuse, and any non-text column; with no match it gives the code box (0).
int EditorPosicion::CajaRechazada(const QString &descripcion) const
{
    const QString citado = ValorCitado(descripcion);
    const std::vector<int> tipos = TipoNombrado(descripcion);
    auto tipoDe = [this](const QString &columna) { return mColumnas.value(columna.trimmed().toUpper()).Tipo; };
    auto delTipo = [&](int tipo) {
        // {-1} stands for a date or time name, which matches any date column.
        return tipos == std::vector<int>{-1} ? DB_Dll::adodate(tipo)
                                             : std::find(tipos.begin(), tipos.end(), tipo) != tipos.end();
    };
    // Whether the column may refuse the value: one that does not read as its type, or one other
    // than the row held (what the row held, the column took).
    auto puedeRechazar = [&](const ValorEscrito &v) {
        double numero = 0;
        if (DB_Dll::adodate(tipoDe(v.columna)) ? !textosql::LeeFecha(v.valor) : !LeeNumeroPlano(v.valor.trimmed(), &numero))
            return true;
        if (v.enCondicion)
            return false;   // a loaded value that reads as its type
        if (!mModifica)
            return true;    // a new row: every value is new to the column
        const QVariant cargado = ValorDeFila(mCargada, v.columna);
        // A stored row's value equal to the loaded one was already accepted by the column and is
        // not suspected; a loaded null or missing value makes the written one new.
        return !cargado.isValid() || cargado.isNull() || !MismoValor(cargado.toString(), v.valor);
    };
    // The boxes' values as the statement writes them, and the loaded ones it compares with.
    std::vector<ValorEscrito> valores;
    for (const ValorEscrito &v : ValoresEscritos(mLote))
        if (IndiceDeCampo(v.columna) >= 0)
            valores.push_back(v);
    auto primero = [&](auto &&condicion) {
        for (const ValorEscrito &v : valores)
            if (condicion(v))
                return IndiceDeCampo(v.columna);
        return -1;
    };
    int indice = -1;
    if (!citado.isEmpty()) {
        // The value the server quotes; in a column that converts, else in any (a rule of the site's).
        indice = primero([&](const ValorEscrito &v) { return !DB_Dll::ADOText(tipoDe(v.columna)) && MismoValor(v.valor, citado); });
        if (indice < 0)
            indice = primero([&](const ValorEscrito &v) { return MismoValor(v.valor, citado); });
    }
    if (indice < 0 && !tipos.empty()) {
        // The first value of the type named that its column may refuse, else the first of that type.
        indice = primero([&](const ValorEscrito &v) { return delTipo(tipoDe(v.columna)) && puedeRechazar(v); });
        if (indice < 0)
            indice = primero([&](const ValorEscrito &v) { return delTipo(tipoDe(v.columna)); });
    }
    if (indice < 0)
        indice = primero([&](const ValorEscrito &v) { return !DB_Dll::ADOText(tipoDe(v.columna)) && puedeRechazar(v); });
    if (indice < 0)
        indice = primero([&](const ValorEscrito &v) { return !DB_Dll::ADOText(tipoDe(v.columna)); });
    return indice >= 0 ? indice : 0;
}

bool EditorPosicion::AvisaConversion(const ADODB::Error &error)
{
    // Only native errors in this list are treated as conversion errors; any other returns false
    // and is handled as a general failure.
    static const long conversiones[] = {245, 8114, 8115, 220, 241, 242, 244, 248};
    if (std::find(std::begin(conversiones), std::end(conversiones), error.NativeError) == std::end(conversiones))
        return false;
    // The box whose value the server refused: the one it quotes or the one of the type it names,
    // in the order the statement writes them (a loaded value compared in its condition too).
    const int indice = CajaRechazada(error.Description);
    mError = true;
    const QString crlf = QStringLiteral("\r\n");
    Dialogos().MsgBox(QStringLiteral("Verifique las siguientes opciones: ") + crlf + crlf +
                          QStringLiteral("1) Ha ingresado letras donde debe ingresar numeros") + crlf + crlf +
                          QStringLiteral("2) Debe ingresar una fecha y el formato es incorrecto") + crlf + crlf +
                          QStringLiteral("En el campo: ") + Campo(indice).Tag + QLatin1Char('/') + Campo(indice).DataField,
                      plataforma::vbCritical + plataforma::vbOKOnly, QStringLiteral("Error en conversion de datos"));
    // The view is asked to focus the chosen box; the message names that box's view and column,
    // with an empty view for boxes without one.
    emit PideFoco(indice);
    return true;
}

QString EditorPosicion::ProcesoError(const QString &descripcion)
{
    // The log text is capped at 500 characters.
    return plataforma::gUtilidades().LimitaLongitud(
        plataforma::NombrePrograma() + QStringLiteral(" - ACTUALIZARDATOS (ERROR:") + descripcion + QStringLiteral(")"), 500);
}

// Logs the batch with the raw description, sets mError, and shows aviso when given, else the
// description.
void EditorPosicion::FallaGuardado(const QString &lote, const QString &descripcion, const QString &aviso)
{
    QString proceso = ProcesoError(descripcion);
    ModGlobal::RegistraErrorSQL(lote, proceso, 0, QStringLiteral(" "));
    mError = true;
    Dialogos().MsgBox(aviso.isEmpty() ? descripcion : aviso, plataforma::vbCritical + plataforma::vbOKOnly,
                      QStringLiteral("Aviso al operador"));
}

// Builds the batch, with ManejaError deciding whether a failure is retried, then runs it. The
// connection's first error is read before any thrown text: conversion errors get their own
// message, a lock timeout is logged to file and offers a retry of the whole save, and any other
// error is logged and shown. AnotaGuardado runs only after a successful write or when there was
// nothing to write.
void EditorPosicion::ActualizarDatos()
{
    if (mCodigoAceptado.isEmpty() || (!mModifica && !mNuevo)) {
        // Nothing validated the code: nothing is written and the user is told so.
        mError = true;
        Dialogos().MsgBox(QStringLiteral("No se guardaron los datos: el Codigo de la posicion no fue validado."),
                          plataforma::vbCritical + plataforma::vbOKOnly, QStringLiteral("Aviso al operador"));
        return;
    }
    QString lote;
    while (true) {
        try {
            lote = ArmaLote();
            break;
        } catch (const std::exception &e) {
            mError = true;
            if (plataforma::gUtilidades().ManejaError(e, QStringLiteral("Actualizar Datos")) != plataforma::vbRetry)
                return;
        }
    }
    if (lote.isEmpty()) {
        // Nothing changed here: nothing to write, and nothing went wrong.
        AnotaGuardado();
        return;
    }
    DB_Dll &base = gBaseDatos();
    ADODB::Connection &cnn = base.gCnn;
    long afectados = 0;
    QString descripcionLanzada;
    try {
        QString sentencia = lote;
        base.EjecutaConsultaSQL(sentencia, afectados);
    } catch (const std::exception &e) {
        descripcionLanzada = QString::fromStdString(e.what());
    }
    if (cnn.Errors().Count() > 0) {
        const ADODB::Error primero = cnn.Errors().Item(0);
        // The errors are cleared once read, so FalloLaBase does not see them after the next
        // statement.
        cnn.Errors().Clear();
        if (AvisaConversion(primero))
            return;
        const QString descripcion = ADODB::DescripcionEnEspanol(primero.Number, primero.NativeError, primero.Description);
        if (ModGlobal::EsEsperaAgotada(primero)) {
            // Behind the lock the error row would only wait again: it goes to the error log, and
            // the user chooses at once. The statement wrote nothing.
            ModGlobal::RegistraErrorSQLEnArchivo(lote, ProcesoError(primero.Description), 0, QStringLiteral(" "));
            mError = true;
            if (ModGlobal::PreguntaReintento(descripcion, QStringLiteral("No se guardaron los datos: siguen en la ventana.")) ==
                plataforma::vbRetry) {
                mError = false;
                // The retry starts the whole save over, batch included; mError is cleared first so
                // only the new attempt decides.
                ActualizarDatos();   // the whole save again
            }
            return;
        }
        FallaGuardado(lote, primero.Description, descripcion);
        return;
    }
    if (!descripcionLanzada.isEmpty()) {
        FallaGuardado(lote, descripcionLanzada);
        return;
    }
    // No error and no row affected: the row is read again to tell a row changed elsewhere from one
    // that is gone.
    if (afectados < 1) {
        QVariantMap actual;
        const QString sql = QStringLiteral("select * from ma_posiciones where iddeposito=") +
                            textosql::ComillaSQL(mDepositoAceptado) + QStringLiteral(" and idposicion=") +
                            textosql::ComillaSQL(mCodigoAceptado);
        // AbreRegistro overwrites mColumnas from the reread; the types the batch was built with
        // are saved and put back around it.
        QHash<QString, Columna> columnas = mColumnas;
        const bool leida = AbreRegistro(sql, &actual);
        mColumnas = columnas;
        if (leida && !actual.isEmpty()) {
            const QStringList cambiados = CamposCambiados(actual);
            FallaGuardado(lote, QStringLiteral("La posicion ") + mCodigoAceptado +
                                    QStringLiteral(" fue modificada por otro usuario mientras se editaba") +
                                    (cambiados.isEmpty() ? QString()
                                                         : QStringLiteral(" (") + cambiados.join(QStringLiteral(", ")) +
                                                               QStringLiteral(")")) +
                                    QStringLiteral(".\r\nNo se guardaron los datos: cierre esta ventana y vuelva a "
                                                   "abrirla para ver los datos actuales."));
        } else {
            FallaGuardado(lote, QStringLiteral("No se guardaron los datos: la posicion ") + mCodigoAceptado +
                                    QStringLiteral(" ya no existe en el deposito ") + mDepositoAceptado +
                                    QStringLiteral("."));
        }
        return;
    }
    AnotaGuardado();
}

void EditorPosicion::AnotaGuardado()
{
    // The description as the row now holds it: blank is Null, a long one cut to the column.
    const QString texto = mTextos[IndiceDeCampo(QStringLiteral("Descripcion"))];
    const long tamanio = mColumnas.value(QStringLiteral("DESCRIPCION")).Tamanio;
    mGuardado = Guardado{mCodigoAceptado, vb::Trim(texto).isEmpty() ? QString()
                                          : plataforma::gUtilidades().LimitaLongitud(texto, tamanio > 0 ? int(tamanio) : -1)};
}

bool EditorPosicion::Aceptar()
{
    if (Dialogos().MsgBox(QStringLiteral("Desea Guardar los Datos de la posicion?"),
                          plataforma::vbYesNo + plataforma::vbQuestion) != plataforma::vbYes)
        return false;
    // mGuardando covers the whole validation and save, so CampoValida skips the code check and
    // unchanged number boxes. The window closes only when validation passed and the save set no
    // error, nothing to write included.
    mGuardando = true;
    bool cerrar = false;
    if (Datosvalidos()) {
        ActualizarDatos();
        cerrar = !mError;
    }
    mGuardando = false;
    emit Cambiado();
    return cerrar;
}
