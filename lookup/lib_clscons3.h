#pragma once
// The lookup driver: the one object through which the program asks the user to pick a code.
// A caller sets CampoDevuelto (and Checks, UsaCantidades), calls ConsultaSearch with a table
// or view name or a complete SELECT, and reads ValorDevuelto ("" after Cancel) or Valores.
// The driver builds one statement (mask file, built-in column lists or the table's own
// columns), shows the list dialog or the tree dialog modally, copies the result and throws
// the dialog away. It also offers three pickers over fixed options and text files.
#include "lookup/coleccion.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QDialog;

class Lib_ClsCons3 {
public:
    Lib_ClsCons3();
    ~Lib_ClsCons3();
    Lib_ClsCons3(const Lib_ClsCons3 &) = delete;
    Lib_ClsCons3 &operator=(const Lib_ClsCons3 &) = delete;

    // ---- public members ----
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;   // stock colours (settings Stk_Nivel1..4)
    QString MuestraStock;         // setting "MostrarStockenConsultas"
    Coleccion CmpsDevueltos;      // not used by ConsultaSearch (it takes its own argument)
    Coleccion Valores;            // values picked in the last lookup; Nothing after Cancel
    Coleccion Cantidades;         // the list dialog's quantity collection (never filled)
    bool Checks = false;          // the next lookup offers check boxes; cleared by every lookup
    QVariant ValorDevuelto;       // CampoDevuelto of the accepted row; "" after Cancel
    // The three settings the start-up sequence prepares; shared with it.
    QString &gConnString;
    QString &gRutaMascaraConsultas;
    bool &gUsarMascarasConsultas;
    bool UsaCantidades = false;   // the list dialog offers its quantity keys
    QString CampoDevuelto;        // column whose value is returned; cleared by every lookup

    // ---- methods ----
    // Tick any number of options ("1" first: ticked at the start); leaves them in Valores.
    QString CheckOpciones(QString &Titulo, const Coleccion &CmpsDevueltos, const QStringList &opciones);
    // Choose one option; "" after Cancel.
    QString MenuOpciones(QString &Titulo, const QStringList &opciones);
    // Runs a lookup. Nothing escapes: errors are reported by the gateway and the dialogs.
    void ConsultaSearch(QString Sql, Coleccion &CmpsDevueltos, QString &Clave, QString &CampoBusqueda,
                        QString &Where, QString &SentenciaOpcional, bool &TreeView, QString &ValoresDefault);
    // The same with the arguments given by value (for callers that pass constants).
    void ConsultaSearch(const QString &Sql, const QString &Clave = QString(), const QString &CampoBusqueda = QString(),
                        const QString &Where = QString(), const QString &SentenciaOpcional = QString(),
                        bool TreeView = false, const QString &ValoresDefault = QString());
    void GrabaConsultaDefault() {}
    // Choose one line of a text file; "" after Cancel or when the file does not exist.
    QString ConsultaDesdeArchivo(QString &Titulo, QString &QueArchivo, const QString &Separador = QString());

    // How a dialog is shown modally. Tests install a function that drives the real dialog
    // (it must end by accepting or cancelling it); nullptr restores exec().
    using Mostrador = std::function<void(QDialog &)>;
    static void EstableceMostrador(Mostrador mostrador);
    static void Muestra(QDialog &dialogo);

private:
    bool mUsaLike = false;   // setting "UsaConsultaLike" = "SI"
    QString Elige(QString &Titulo, const QStringList &items, int modo, const QStringList &marcas);
};

// The shared driver, created on first use (after the connection: it reads the settings).
Lib_ClsCons3 &gConsultas();
// Destroys it; the next gConsultas() makes a fresh one (tests).
void LiberaConsultas();
