#pragma once
// The connection and login dialog "Control de Acceso": application user and password,
// database, server and platform, the known connections of BASES.TXT, the registration of a
// new known connection and the desktop shortcut. The gateway and the start-up sequence show
// it through frmAcceso::Muestra (installed with frmAcceso::Instala).
#include "database/db_dll.h"

#include <QDialog>
#include <functional>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its load (list of known connections, first one applied).
    explicit frmAcceso(QWidget *parent = nullptr);

    // Shows the dialog modally on the data given; true after "Conectar", and then the data
    // holds what was typed.
    static bool Muestra(DatosAcceso &datos);
    // Makes Muestra the login dialog of the start-up sequence and of the gateway.
    static void Instala();

    // The folder where "Crear Acceso Directo" writes; "" = the user's desktop.
    static void EstableceCarpetaEscritorio(const QString &carpeta);
    static QString CarpetaEscritorio();
    // Writes the program's launcher file into the folder; its path, or "" when it failed.
    static QString CreaAccesoDirecto(const QString &carpeta);
    // The web address that Label8 shows and opens: LD_DIRECCION_PROVEEDOR when it is an
    // http or https address, else the default one.
    static QString DireccionProveedor();
    // Tests: sees the attributes of each registration test connection before it is tried.
    using ObservadorPrueba = std::function<void(const ADODB::ConexionParametros &)>;
    static void EstableceObservadorPrueba(ObservadorPrueba observador);

    bool Aceptar = false;

    QLineEdit *TxtUserId;
    QLineEdit *TxtUserPassword;
    QLineEdit *TxtDbName;
    QLineEdit *TxtServidor;
    QLineEdit *TxtPuerto;
    QComboBox *CboPlataformaDB;
    QPushButton *bcAceptar;
    QPushButton *bcCancelar;
    QListWidget *lstBases;
    QPushButton *CmdRegistrar;
    QPushButton *CmdLineaComando;
    QLabel *Label8;

    // The known connection looked up last and the port applied last.
    QString servidorBase;
    QString baseDatosBase;
    QVariant puertoBase;

    // The keys of BASES.TXT into the list; the first is selected and applied.
    void llenarlist();
    // The server and database of the first record whose key is nombre (trimmed, exact).
    void DatosBase(const QString &nombre);
    // The selected known connection into the boxes.
    void AsignarDatosBase();
    // The box's hint (a placeholder, never part of its value).
    void MensajeInicial(QLineEdit *ObjTxt);
    // Whether a connection opens with these values; tried on a connection of its own.
    bool ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
                           const QString &Password, const QString &Proveedor);
    // Registers the typed connection when there is no known-connections file yet.
    void RegistrarBases();

public slots:
    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();
    void Label8_Click();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void reject() override;

private:
    void Form_Load();
    // Server and database names must not carry what would break a connection string.
    bool NombresValidos();

    QString rutaBases;
};
