// The gateway opened on a local database file: the file asked for, asked again when it cannot
// be opened, a refused password, and any other failure in a box.
#include "apoyopruebas.h"

#include "database/db_dll.h"

#include <QFile>

using plataforma::TipoDialogo;

namespace {

class ArchivoLocal : public BaseDemoTest {
protected:
    int Depositos() { return Columna(QStringLiteral("SELECT COUNT(*) FROM TA_DEPOSITO")).value(0).toInt(); }
    QString Escribe(const QString &nombre, const QByteArray &contenido)
    {
        const QString ruta = carpeta.filePath(nombre);
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
        return ruta;
    }
};

TEST_F(ArchivoLocal, SinNombrePideElArchivo)
{
    DB_Dll &base = gBaseDatos();
    base.gKQTimeOut = 7;
    dialogos.EncolaArchivo(archivo);
    base.OpenLocalADODB();
    ASSERT_TRUE(base.gOpenFlag);
    ASSERT_EQ(dialogos.Cuenta(TipoDialogo::AbrirArchivo), 1);
    const plataforma::LlamadaDialogo pedido = dialogos.Llamadas().at(0);
    EXPECT_EQ(pedido.titulo, QStringLiteral("Buscar Base de Datos"));
    EXPECT_TRUE(pedido.filtro.contains(QLatin1String("*.db")));
    EXPECT_EQ(base.gDBName, archivo);
    EXPECT_EQ(base.gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Data Source =sqlite:") + archivo + QStringLiteral(";"));
    EXPECT_EQ(base.gCnn.CursorLocation(), ADODB::adUseClient);
    EXPECT_EQ(base.gCnn.CommandTimeout(), 7);
    EXPECT_FALSE(base.EsOracle());
    EXPECT_GT(Depositos(), 0);
}

TEST_F(ArchivoLocal, CadenaDadaConUsuarioYCursor)
{
    DB_Dll &base = gBaseDatos();
    base.gDBName = archivo;
    base.gUsuario = QStringLiteral("DEMO");
    base.gUserPassWord = QStringLiteral("demo");
    base.gCursorLocation = ADODB::adUseServer;
    base.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    ASSERT_TRUE(base.gOpenFlag);
    EXPECT_EQ(base.gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Data Source =sqlite:") + archivo
                                    + QStringLiteral(";User ID=DEMO;Password=demo;"));
    EXPECT_EQ(base.gCnn.CursorLocation(), ADODB::adUseServer);
    EXPECT_TRUE(dialogos.Llamadas().isEmpty());

    // A string given is used as it is, and the open one is closed first.
    const QString cadena = QStringLiteral("Data Source=sqlite:") + archivo + QStringLiteral(";");
    base.OpenLocalADODB(cadena);
    ASSERT_TRUE(base.gOpenFlag);
    EXPECT_EQ(base.gConnString, cadena);
    EXPECT_GT(Depositos(), 0);
}

TEST_F(ArchivoLocal, ArchivoQueNoAbreSePideOtraVez)
{
    DB_Dll &base = gBaseDatos();
    base.gDBName = carpeta.filePath(QStringLiteral("no_esta.db"));
    dialogos.EncolaArchivo(Escribe(QStringLiteral("texto.db"), QByteArray(4096, 'x')));   // not a database
    dialogos.EncolaArchivo(archivo);
    base.OpenLocalADODB();
    ASSERT_TRUE(base.gOpenFlag);
    EXPECT_EQ(dialogos.Cuenta(TipoDialogo::AbrirArchivo), 2);
    EXPECT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 0);
    EXPECT_EQ(base.gDBName, archivo);
    EXPECT_GT(Depositos(), 0);
}

TEST_F(ArchivoLocal, CancelarElArchivoNoAbreNada)
{
    DB_Dll &base = gBaseDatos();
    dialogos.EncolaArchivo(QString());
    base.OpenLocalADODB();
    EXPECT_FALSE(base.gOpenFlag);
    EXPECT_EQ(base.gCnn.State(), ADODB::adStateClosed);

    base.gDBName = carpeta.filePath(QStringLiteral("no_esta.db"));
    dialogos.EncolaArchivo(QString());
    base.OpenLocalADODB();
    EXPECT_FALSE(base.gOpenFlag);
    EXPECT_EQ(base.gCnn.State(), ADODB::adStateClosed);
    EXPECT_EQ(dialogos.Cuenta(TipoDialogo::AbrirArchivo), 2);
    EXPECT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 0);
}

TEST_F(ArchivoLocal, ClaveRechazadaSeReintentaUnaVez)
{
    // A provider that refuses the file's password (the embedded engine never does).
    struct Caso {
        bool ignora;
        const char *tecleada;   // nullptr: not asked
        bool abre;
    } casos[] = {{true, nullptr, true}, {false, "tecleada", true}, {false, "", false}};
    for (const Caso &c : casos) {
        LiberaBaseDatos();
        dialogos.Limpia();
        DB_Dll &base = gBaseDatos();
        base.gDBName = archivo;
        base.gUserPassWord = QStringLiteral("guardada");
        base.gIgnoraPassWord = c.ignora;
        if (c.tecleada)
            dialogos.EncolaTexto(QString::fromUtf8(c.tecleada));
        QStringList vistas;
        base.gCnn.setFaultHook([&](ADODB::Connection &cn, const QString &operacion, const QString &texto) {
            if (operacion != QLatin1String("Conectar"))
                return true;
            vistas.append(texto);
            if (texto.contains(QLatin1String("Database Password")))
                return true;
            ADODB::Error e;
            e.Number = ADODB::adErrProvider;
            e.SQLState = QStringLiteral("3031");
            e.Description = QStringLiteral("Contraseña no valida.");
            cn.Errors().Add(e);
            return false;
        });
        base.OpenLocalADODB();
        EXPECT_EQ(base.gOpenFlag, c.abre) << c.ignora;
        EXPECT_EQ(dialogos.Cuenta(TipoDialogo::InputBox), c.tecleada ? 1 : 0);
        if (c.tecleada) {
            EXPECT_EQ(dialogos.Llamadas().at(0).mensaje, QStringLiteral("ingrese el password:"));
            EXPECT_EQ(dialogos.Llamadas().at(0).titulo, QStringLiteral("Password Access"));
        }
        EXPECT_EQ(vistas.size(), c.abre ? 2 : 1);
        if (c.abre) {
            const QString clave = c.ignora ? QStringLiteral("guardada") : QString::fromUtf8(c.tecleada);
            EXPECT_TRUE(base.gConnString.endsWith(QStringLiteral(" Jet OLEDB:Database Password=") + clave + ";"));
            // What the hook (and any message) sees never holds the password.
            EXPECT_FALSE(vistas.at(1).contains(clave));
        }
        base.gCnn.setFaultHook(nullptr);
    }
}

TEST_F(ArchivoLocal, OtroErrorEnUnaCaja)
{
    DB_Dll &base = gBaseDatos();
    base.gDBName = archivo;
    base.gUsuario = QStringLiteral("a;b");
    base.OpenLocalADODB(QString(), QStringLiteral("UId"), QString());
    EXPECT_FALSE(base.gOpenFlag);
    ASSERT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 1);
    const plataforma::LlamadaDialogo caja = dialogos.Llamadas().at(0);
    EXPECT_TRUE(caja.mensaje.startsWith(QStringLiteral("-2147467259  "))) << caja.mensaje.toStdString();
    EXPECT_FALSE(caja.mensaje.contains(QLatin1String("a;b")));
    EXPECT_EQ(caja.estilo, plataforma::vbCritical);
    EXPECT_EQ(dialogos.Cuenta(TipoDialogo::AbrirArchivo), 0);
}

} // namespace
