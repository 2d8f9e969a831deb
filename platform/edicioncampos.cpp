/*
 * Binds entry widgets to table columns through their "DataField" property, then moves values,
 * focus and keystrokes through those widgets. CampoDe reads that property, and widgets without a
 * non-blank name are skipped by InicializaCampos, EnlazaCampos and CargaCampos. Values come from a
 * row, given as a lookup function or as a map, pass through TextoDeValor, and are written by
 * PonValor according to the widget's concrete type. Vacia empties the same types. Focus moves walk
 * the window's focus chain, and key filtering reads the "Numerico" and "Mayusculas" properties.
 */
#include "platform/edicioncampos.h"
#include "platform/vb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace plataforma {

namespace {

// Each lookup trims this property's value, so " Nombre " and "Nombre" bind the same column.
const char *const kCampo = "DataField";

// A null widget, or one without the property, gives an empty string, which callers treat as
// unbound.
QString CampoDe(const QWidget *control)
{
    return control ? control->property(kCampo).toString().trimmed() : QString();
}

// A string counts as true when it reads "true" or "si" in any case, or when it parses to a
// non-zero number such as "1". Text that fails to parse gives 0 and so false. Other types use
// QVariant's own conversion.
bool EsVerdadero(const QVariant &valor)
{
    if (valor.typeId() == QMetaType::QString) {
        const QString t = valor.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("si"), Qt::CaseInsensitive) == 0 || (t.toDouble() != 0);
    }
    return valor.toBool();
}

// Each qobject_cast is tried in turn until one matches, and widgets of any other type are left
// untouched.
void PonValor(QWidget *control, const QVariant &valor)
{
    const QString texto = EdicionCampos::TextoDeValor(valor);
    if (auto *linea = qobject_cast<QLineEdit *>(control)) {
        linea->setText(texto);
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // An editable combo shows the text as typed. A fixed combo selects the matching item; with
        // no match, findText gives -1, which leaves no current item.
        if (combo->isEditable())
            combo->setEditText(texto);
        else
            combo->setCurrentIndex(combo->findText(texto, Qt::MatchFixedString));
    } else if (auto *marca = qobject_cast<QCheckBox *>(control)) {
        // A null value unticks the box without consulting EsVerdadero.
        marca->setChecked(!valor.isNull() && valor.isValid() && EsVerdadero(valor));
    } else if (auto *plano = qobject_cast<QPlainTextEdit *>(control)) {
        plano->setPlainText(texto);
    } else if (auto *rico = qobject_cast<QTextEdit *>(control)) {
        rico->setPlainText(texto);
    } else if (auto *etiqueta = qobject_cast<QLabel *>(control)) {
        etiqueta->setText(texto);
    }
}

// Empties the same widget types as PonValor, except QLabel, which keeps its text.
void Vacia(QWidget *control)
{
    if (auto *linea = qobject_cast<QLineEdit *>(control))
        linea->clear();
    else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Index -1 leaves no current item. An editable combo's edit text is cleared separately
        // because the index does not clear it.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
    } else if (auto *marca = qobject_cast<QCheckBox *>(control))
        marca->setChecked(false);
    else if (auto *plano = qobject_cast<QPlainTextEdit *>(control))
        plano->clear();
    else if (auto *rico = qobject_cast<QTextEdit *>(control))
        rico->clear();
}

// A widget qualifies only if it is in the same top-level window, enabled, visible relative to that
// window, reachable by Tab, and without a focus proxy.
bool PuedeRecibirFoco(const QWidget *w, const QWidget *ventana)
{
    return w->window() == ventana && w->isEnabled() && w->isVisibleTo(ventana) && (w->focusPolicy() & Qt::TabFocus)
           && !w->focusProxy();
}

} // namespace

EdicionCampos &gEdicionCampos()
{
    static EdicionCampos instancia;
    return instancia;
}

// A QDateTime at exactly 00:00 shows only "dd/mm/yyyy", and any other time adds "hh:mm:ss".
// Doubles and floats go through vb::NumeroSQL, and anything else uses QVariant's string
// conversion.
QString EdicionCampos::TextoDeValor(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return vb::NumeroSQL(valor.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime momento = valor.toDateTime();
        return vb::Format(momento, momento.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                                  : QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    }
    case QMetaType::QDate:
        return vb::Format(valor.toDate(), QStringLiteral("dd/mm/yyyy"));
    default:
        return valor.toString();
    }
}

void EdicionCampos::InicializaCampos(QWidget *formulario, int modo) const
{
    // Only mode 1 does anything; a null form or any other mode returns at once.
    if (!formulario || modo != 1)
        return;
    // findChildren searches recursively, so boxes inside nested containers are emptied too.
    const QList<QWidget *> hijos = formulario->findChildren<QWidget *>();
    for (QWidget *hijo : hijos) {
        if (!CampoDe(hijo).isEmpty())
            Vacia(hijo);
    }
}

// Counts only widgets with a field name, and writes the table name onto each of them.
int EdicionCampos::EnlazaCampos(const QList<QWidget *> &controles, const QString &tabla, const QString &) const
{
    int enlazados = 0;
    for (QWidget *control : controles) {
        if (CampoDe(control).isEmpty())
            continue;
        control->setProperty("DataTable", tabla);
        ++enlazados;
    }
    return enlazados;
}

void EdicionCampos::CargaCampos(const QList<QWidget *> &controles,
                                const std::function<QVariant(const QString &)> &valor) const
{
    // An empty function leaves every widget as it is.
    if (!valor)
        return;
    for (QWidget *control : controles) {
        const QString campo = CampoDe(control);
        if (campo.isEmpty())
            continue;
        const QVariant v = valor(campo);
        // An invalid QVariant means the column is absent. A null but valid value still passes and
        // shows as empty.
        if (!v.isValid())
            continue; // the row has no such column
        PonValor(control, v);
    }
}

void EdicionCampos::CargaCampos(const QList<QWidget *> &controles, const QVariantMap &fila) const
{
    // Keys are trimmed and compared case-insensitively in the map's order, so the first matching
    // key wins. A key holding an invalid QVariant becomes a null string, so it reads as present
    // but empty rather than absent.
    CargaCampos(controles, [&fila](const QString &campo) -> QVariant {
        for (auto it = fila.constBegin(); it != fila.constEnd(); ++it) {
            if (it.key().trimmed().compare(campo, Qt::CaseInsensitive) == 0)
                return it.value().isValid() ? it.value() : QVariant(QMetaType(QMetaType::QString));
        }
        return QVariant();
    });
}

int EdicionCampos::BuscaControlPorCampo(const QString &columna, const QList<QWidget *> &controles) const
{
    const QString buscada = columna.trimmed();
    for (int i = 0; i < controles.size(); ++i) {
        // An empty column never matches, not even widgets whose field is also empty. With two
        // widgets on one column, the lower index wins.
        if (CampoDe(controles[i]).compare(buscada, Qt::CaseInsensitive) == 0 && !buscada.isEmpty())
            return i;
    }
    return -1;
}

bool EdicionCampos::EsTeclaSalida(int codigoTecla) const
{
    // 13 is the carriage-return character code; the Qt constants cover key events.
    return codigoTecla == 13 || codigoTecla == Qt::Key_Return || codigoTecla == Qt::Key_Enter;
}

void EdicionCampos::MueveFoco(int codigoTecla, QWidget *desde) const
{
    if (!desde)
        desde = QApplication::focusWidget();
    if (!desde)
        return;
    const QWidget *ventana = desde->window();
    // 38 or Qt's Up key moves backwards; any other code moves forwards.
    const bool atras = codigoTecla == 38 || codigoTecla == Qt::Key_Up;
    // The walk stops when it comes back to desde, so a window with no other focusable widget
    // leaves the focus where it is.
    for (QWidget *w = atras ? desde->previousInFocusChain() : desde->nextInFocusChain(); w && w != desde;
         w = atras ? w->previousInFocusChain() : w->nextInFocusChain()) {
        if (PuedeRecibirFoco(w, ventana)) {
            w->setFocus(atras ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

int EdicionCampos::FiltraTecla(QWidget *control, int caracter) const
{
    // A null widget and zero or negative characters pass through unchanged.
    if (!control || caracter <= 0)
        return caracter;
    // Numerico is checked first, so a box with both properties filters digits but does not
    // upper-case.
    if (control->property("Numerico").toBool()) {
        const bool permitido = (caracter >= '0' && caracter <= '9') || caracter == '-' || caracter == '.'
                               || caracter == ',' || caracter == 8;
        return permitido ? caracter : 0;
    }
    if (control->property("Mayusculas").toBool())
        return QChar(char16_t(caracter)).toUpper().unicode();
    return caracter;
}

} // namespace plataforma
