#pragma once
// Data-entry boxes bound to table columns: each box (QLineEdit, QComboBox, QCheckBox,
// QPlainTextEdit, QTextEdit, QLabel) names its column in the dynamic property "DataField".
// Shared through gEdicionCampos().
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace plataforma {

class EdicionCampos {
public:
    // Prepares the window's entry boxes (those with a "DataField"); mode 1 empties them:
    // texts cleared, check boxes unticked, combo boxes with no current item.
    void InicializaCampos(QWidget *formulario, int modo = 0) const;
    // Marks each box with a non-blank "DataField" as belonging to the table (property
    // "DataTable"); the values arrive through CargaCampos. Returns how many were bound.
    int EnlazaCampos(const QList<QWidget *> &controles, const QString &tabla,
                     const QString &cadenaConexion = QString()) const;
    // Each bound box gets the value of its column from the current row. The row is given
    // as a function from column name to value (this layer sits below the recordsets) or as
    // a map whose keys are matched without regard to case. Null shows as empty; a box
    // whose column the row lacks is left as it is.
    void CargaCampos(const QList<QWidget *> &controles, const std::function<QVariant(const QString &)> &valor) const;
    void CargaCampos(const QList<QWidget *> &controles, const QVariantMap &fila) const;
    // Index of the control bound to the column (trimmed, letter case ignored), -1 if none.
    int BuscaControlPorCampo(const QString &columna, const QList<QWidget *> &controles) const;
    // Whether the key leaves a field: Enter (13, or Qt's Return and Enter keys).
    bool EsTeclaSalida(int codigoTecla) const;
    // Focus to the next field of the window in tab order (Up arrow: the previous one),
    // starting at desde, or at the widget that has the focus when desde is null.
    void MueveFoco(int codigoTecla, QWidget *desde = nullptr) const;
    // A typed character as the box accepts it: with the property "Mayusculas" set letters
    // become upper case; with "Numerico" set only digits, "-", "." and "," and Backspace (8)
    // pass, anything else is cancelled (0). Other boxes take every character unchanged.
    int FiltraTecla(QWidget *control, int caracter) const;

    // The text a column value shows in a box.
    static QString TextoDeValor(const QVariant &valor);
};

EdicionCampos &gEdicionCampos();

} // namespace plataforma
