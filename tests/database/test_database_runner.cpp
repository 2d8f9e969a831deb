// The statement builders, the transactional script runner and its error row, the server date
// and the shell command, on a real SQLite demo file.
#include "apoyopruebas.h"

#include "database/db_dll.h"
#include "database/modglobaldb.h"
#include "database/sesion.h"
#include "platform/carpetaprograma.h"
#include "platform/cp1252.h"
#include "platform/entorno.h"
#include "database/textosql.h"

#include <QElapsedTimer>
#include <algorithm>

#include <QDir>
#include <QFile>

using plataforma::TipoDialogo;

namespace {

// ---------------------------------------------------------------- builders

TEST(Constructores, UpdateEInsert)
{
    QList<CampoValor> pares;
    QStringList sentencias;
    // Each pair carries a delimiter: with "'" the value is quoted and an inner quote doubled
    // (O'Brien becomes 'O''Brien'), the text "null" becomes a bare Null, and with "@" the value is
    // left unquoted and "12,5" turns into 12.5.
    ModGlobal::AgregaCampoValor(QStringLiteral("Nombre"), QStringLiteral("O'Brien"), QStringLiteral("'"), true, pares);
    ModGlobal::AgregaCampoValor(QStringLiteral("Nota"), QStringLiteral("null"), QStringLiteral("'"), false, pares);
    ModGlobal::AgregaCampoValor(QStringLiteral("Capacidad"), QStringLiteral("12,5"), QStringLiteral("@"), false, pares);

    QString condicion = QStringLiteral("Id = 3");
    // The condition is an in/out argument: one lacking WHERE gets " WHERE " put in front, so "Id =
    // 3" becomes " WHERE Id = 3" and, after the space that ends the SET list, shows two spaces in
    // the statement.
    ModGlobal::ArmaSentenciaSQL(pares, sentencias, QStringLiteral("T"), true, condicion, true);
    EXPECT_EQ(condicion, QStringLiteral(" WHERE Id = 3"));
    // A condition that already starts with where, in any case, is used as given, so the second
    // UPDATE keeps "where Id = 3" behind a single space.
    QString conWhere = QStringLiteral("where Id = 3");
    ModGlobal::ArmaSentenciaSQL(pares, sentencias, QStringLiteral("T"), true, conWhere, true);
    QString ninguna;
    // With the fifth argument false the same pairs become an INSERT, with columns and values in
    // the order they were added.
    ModGlobal::ArmaSentenciaSQL(pares, sentencias, QStringLiteral("T"), false, ninguna, false);
    EXPECT_EQ(sentencias, (QStringList{
                              QStringLiteral("UPDATE T SET Nombre = 'O''Brien',Nota = Null,Capacidad = 12.5  WHERE Id = 3"),
                              QStringLiteral("UPDATE T SET Nombre = 'O''Brien',Nota = Null,Capacidad = 12.5 where Id = 3"),
                              QStringLiteral("INSERT INTO T (Nombre,Nota,Capacidad) VALUES ('O''Brien',Null,12.5)"),
                          }));
    ASSERT_EQ(pares.size(), 1);   // one empty entry left
    EXPECT_TRUE(pares[0].Campo.isEmpty() && pares[0].Valor.isEmpty());

    QString texto = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    // The pair list holds one empty entry at this point, yet the statement built below has only
    // column A.
    ModGlobal::AgregaCampoValor(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("'"), true, pares);
    // ArmaValoresInsert appends "(columns) VALUES (values)" straight after the given text, keeping
    // its trailing space, and leaves the pair list empty.
    ModGlobal::ArmaValoresInsert(texto, pares, true);
    EXPECT_EQ(texto, QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES (A) VALUES ('1')"));
    EXPECT_TRUE(pares.isEmpty());
    // Adding with the fourth argument false to the now empty list throws ErrorVB instead of
    // adding.
    EXPECT_THROW(ModGlobal::AgregaCampoValor(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("'"), false, pares),
                 plataforma::ErrorVB);
}

// ---------------------------------------------------------------- runner

class Guion : public BaseDemoTest {
protected:
    // Every runner test starts on the demo database with the global connection already open.
    void SetUp() override
    {
        BaseDemoTest::SetUp();
        Conecta();
    }
    // Key and value are pasted in unescaped, so the tests only pass plain text to it.
    static QString Alta(const QString &clave, const QString &valor)
    {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('") + clave + QStringLiteral("', '")
               + valor + QStringLiteral("')");
    }
    // Only PRUEBA keys are listed, so other configuration rows never affect a check, and the ORDER
    // BY makes comparisons stable.
    QStringList Claves() { return Columna(QStringLiteral("SELECT Clave FROM TA_CONFIGURACION WHERE Clave LIKE 'PRUEBA%' ORDER BY Clave")); }
    // Each AUX_ERR row is flattened to Error|Proceso|Usuario|Descripcion; IFNULL is needed because
    // concatenating a NULL description would turn the whole line NULL.
    QStringList Errores() { return Columna(QStringLiteral("SELECT Error || '|' || Proceso || '|' || Usuario || '|' || IFNULL(Descripcion,'') FROM AUX_ERR")); }

    // The defaults are chosen so a test can see which out arguments the runner wrote: numero stays
    // -1 when nothing ran.
    struct Resultado {
        bool fallo = true;
        long numero = -1;
        QString lote;
        QString texto;
    };
    Resultado Ejecuta(const QStringList &sentencias, bool ignoraDuplicados = false, bool mostrar = true)
    {
        Resultado r;
        // The fifth argument is always false here; the others come from the caller or land in
        // Resultado.
        ModGlobal::GActualizarDatoScript(sentencias, r.fallo, r.numero, ignoraDuplicados, false, r.lote, r.texto, mostrar);
        return r;
    }
};

TEST_F(Guion, ConfirmaElLoteYSaltaBlancos)
{
    // Empty and blank entries are skipped; the expected batch text starts with "BEGIN TRANSACTION
    // " and ends each statement with a carriage return, and numero is 0 on success.
    const Resultado r = Ejecuta({QString(), Alta(QStringLiteral("PRUEBA_A"), QStringLiteral("1")), QStringLiteral("  "),
                                 Alta(QStringLiteral("PRUEBA_B"), QStringLiteral("2"))});
    EXPECT_FALSE(r.fallo);
    EXPECT_EQ(r.numero, 0);
    EXPECT_EQ(r.lote, QStringLiteral("BEGIN TRANSACTION \r\r\r") + Alta(QStringLiteral("PRUEBA_A"), QStringLiteral("1"))
                          + QStringLiteral("\r") + Alta(QStringLiteral("PRUEBA_B"), QStringLiteral("2")) + QStringLiteral("\r"));
    EXPECT_EQ(Claves(), (QStringList{QStringLiteral("PRUEBA_A"), QStringLiteral("PRUEBA_B")}));
    EXPECT_TRUE(Errores().isEmpty());

    // Only blanks: nothing runs, out arguments untouched but the flag.
    RegistraSentencias();
    // Since sentencias stays empty, not even the transaction start reached the connection, and the
    // flag still goes from its default true to false.
    const Resultado vacio = Ejecuta({QString(), QStringLiteral(" ")});
    EXPECT_FALSE(vacio.fallo);
    EXPECT_EQ(vacio.numero, -1);
    EXPECT_TRUE(sentencias.isEmpty());
}

TEST_F(Guion, ClaveDuplicadaDeshaceYRegistra)
{
    struct Caso {
        bool ignora;
        bool mostrar;
        int cajas;
    };
    // Cases: reported in a message box; mostrar false runs silently; ignoraDuplicados also shows
    // nothing and leaves texto without the "2627 : " prefix. In all three the batch fails, is
    // rolled back and writes an AUX_ERR row.
    for (const Caso c : {Caso{false, true, 1}, Caso{false, false, 0}, Caso{true, true, 0}}) {
        // Cleared per case so the message box count belongs to this case alone.
        dialogos.Limpia();
        const Resultado r = Ejecuta({Alta(QStringLiteral("PRUEBA_C"), QStringLiteral("1")),
                                     Alta(QStringLiteral("PRUEBA_C"), QStringLiteral("2"))},
                                    c.ignora, c.mostrar);
        EXPECT_TRUE(r.fallo);
        EXPECT_EQ(r.numero, ADODB::nativeDuplicateKey);
        EXPECT_TRUE(Claves().isEmpty());   // the first insert is undone too
        EXPECT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), c.cajas);
        if (c.cajas) {
            EXPECT_EQ(dialogos.Llamadas().at(0).titulo, QStringLiteral("Aviso al Operador!"));
            EXPECT_EQ(dialogos.Llamadas().at(0).estilo, 16);
            EXPECT_TRUE(dialogos.Llamadas().at(0).mensaje.startsWith(QStringLiteral("2627 : ")));
        }
        EXPECT_EQ(r.texto.startsWith(QStringLiteral("2627 : ")), !c.ignora);
    }
    const QStringList errores = Errores();
    // One row per case; the third, from the ignoring case, has an empty description.
    ASSERT_EQ(errores.size(), 3);
    EXPECT_TRUE(errores[0].startsWith(QStringLiteral("2627|") + plataforma::NombrePrograma() + QStringLiteral("|DEMO|2627 : ")));
    EXPECT_EQ(errores[2], QStringLiteral("2627|") + plataforma::NombrePrograma() + QStringLiteral("|DEMO|"));
    // The Sql column holds the whole batch, starting with its BEGIN line.
    EXPECT_EQ(Columna(QStringLiteral("SELECT Sql FROM AUX_ERR")).value(0).left(21), QStringLiteral("BEGIN TRANSACTION \r\r\r"));
}

TEST_F(Guion, ErrorEnLaSegundaSentenciaDeshaceLaPrimera)
{
    const Resultado r = Ejecuta({Alta(QStringLiteral("PRUEBA_D"), QStringLiteral("1")),
                                 QStringLiteral("UPDATE NO_EXISTE SET A = 1")},
                                false, false);
    EXPECT_TRUE(r.fallo);
    EXPECT_TRUE(Claves().isEmpty());
    EXPECT_EQ(Errores().size(), 1);
    // The server error is gone from the connection's Errors collection after the batch, so it
    // cannot carry over into a later one.
    EXPECT_EQ(gBaseDatos().gCnn.Errors().Count(), 0);
}

TEST_F(Guion, FalloDelCommitNoEsExito)
{
    // The COMMIT itself fails: the batch is reported failed and nothing stays written.
    gBaseDatos().gCnn.setFaultHook([](ADODB::Connection &c, const QString &, const QString &texto) {
        if (texto == QLatin1String("COMMIT TRANSACTION")) {
            ADODB::Error e;
            e.Number = ADODB::adErrProvider;
            // The native number, not Number, is what comes back in numero and goes into AUX_ERR,
            // and Descripcion gets the "3902 : " prefix and a trailing CRLF.
            e.NativeError = 3902;
            e.Description = QStringLiteral("No se pudo confirmar");
            c.Errors().Add(e);
            throw plataforma::ErrorVB(e.Number, e.Description);
        }
        return true;
    });
    const Resultado r = Ejecuta({Alta(QStringLiteral("PRUEBA_E"), QStringLiteral("1"))}, false, false);
    EXPECT_TRUE(r.fallo);
    EXPECT_EQ(r.numero, 3902);
    EXPECT_TRUE(Claves().isEmpty());
    EXPECT_EQ(Errores(), QStringList{QStringLiteral("3902|") + plataforma::NombrePrograma()
                                     + QStringLiteral("|DEMO|3902 : No se pudo confirmar\r\n")});
}

// A stale error already in the collection does not fail the batch: success is judged only by
// errors raised while it runs.
TEST_F(Guion, ErroresViejosNoDecidenElLote)
{
    ADODB::Error viejo;
    viejo.Number = ADODB::adErrProvider;
    viejo.NativeError = 547;
    gBaseDatos().gCnn.Errors().Add(viejo);
    const Resultado r = Ejecuta({Alta(QStringLiteral("PRUEBA_F"), QStringLiteral("1"))});
    EXPECT_FALSE(r.fallo);
    EXPECT_EQ(Claves(), QStringList{QStringLiteral("PRUEBA_F")});
}

TEST_F(Guion, RegistraErrorSQL)
{
    QString proceso = QStringLiteral("  ");
    // A blank process name is replaced by the program name, and the 300-character description is
    // stored cut to 250.
    ModGlobal::RegistraErrorSQL(QStringLiteral("SELECT 1"), proceso, 8152, QString(300, QLatin1Char('d')));
    EXPECT_EQ(proceso, plataforma::NombrePrograma());
    // fecha is a datetime: the "dd/mm/yy hh:mm" text is stored as that minute.
    EXPECT_EQ(Columna(QStringLiteral("SELECT length(Descripcion) || '|' || Sql || '|' || "
                                     "(DATEDIFF(minute, fecha, GETDATE()) BETWEEN 0 AND 2) FROM AUX_ERR")),
              QStringList{QStringLiteral("250|SELECT 1|1")});
}

// A long server error text and names longer than their columns: the AUX_ERR row is still
// written, every text cut to its column; nothing goes to the error log.
TEST_F(Guion, ErrorLargoDejaSuFilaCortadaASusColumnas)
{
    // A 601-character table name that does not exist makes the server's error text longer than 600
    // characters.
    const QString tabla = QStringLiteral("T") + QString(600, QLatin1Char('x'));
    const Resultado r = Ejecuta({QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (a) VALUES (1)")}, false, false);
    ASSERT_TRUE(r.fallo);
    EXPECT_GT(r.texto.size(), 600) << "the server's text is long";

    // A 300-character user and a process name over 500 characters; the test expects them stored as
    // 30 and 500, while the runner's own row keeps the full program name and "DEMO" (4).
    gUsuarioActual = QString(300, QLatin1Char('u'));
    QString proceso = QStringLiteral("Quivera - GuardarDatos (ERROR:") + r.texto + QStringLiteral(")");
    ModGlobal::RegistraErrorSQL(r.lote, proceso, 208, r.texto);
    EXPECT_EQ(Columna(QStringLiteral("SELECT length(Proceso) || '|' || length(Descripcion) || '|' || length(Usuario) "
                                     "|| '|' || (Sql = ") + textosql::ComillaSQL(r.lote) +
                      QStringLiteral(") FROM AUX_ERR ORDER BY ID")),
              (QStringList{QStringLiteral("%1|250|4|1").arg(plataforma::NombrePrograma().size()),
                           QStringLiteral("500|250|30|1")}));
    // Cutting the texts lets the row be written, so KQERR.LOG is never created.
    EXPECT_FALSE(QFile::exists(carpeta.filePath(QStringLiteral("KQERR.LOG"))));
}

// Another connection holds the database locked: the batch waits once, up to the command
// time-out, telling the waiting on the way; the failure is reported once, in Spanish; its
// error row, which could only wait again, goes to the error log. Once the lock is gone the
// same statements are saved.
TEST_F(Guion, LoteBajoUnBloqueoAjenoSeInformaUnaVez)
{
    // IF EXISTS reads the table before writing, covering a batch that does not start with a write.
    const QString existe = QStringLiteral("IF EXISTS (SELECT 1 FROM TA_CONFIGURACION WHERE Clave = 'PRUEBA_M') "
                                          "UPDATE TA_CONFIGURACION SET Valor = '2' WHERE Clave = 'PRUEBA_M' ELSE ")
                           + Alta(QStringLiteral("PRUEBA_M"), QStringLiteral("2"));
    const struct Caso {
        const char *nombre;
        QStringList sentencias;
    } casos[] = {
        {"solo altas", {Alta(QStringLiteral("PRUEBA_L"), QStringLiteral("1")), Alta(QStringLiteral("PRUEBA_M"), QStringLiteral("2"))}},
        // A batch that reads before it writes waits all the same.
        {"lee y luego escribe", {existe, Alta(QStringLiteral("PRUEBA_L"), QStringLiteral("1"))}},
    };
    // A two-second command time-out is what the 1900–3500 ms window and the 1800 ms notice rely
    // on.
    gBaseDatos().gCnn.setCommandTimeout(2);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Columna is used here only to run the DELETE, clearing rows left by the previous case;
        // the log is removed so its contents come from this case.
        Columna(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave LIKE 'PRUEBA%'"));
        QFile::remove(carpeta.filePath(QStringLiteral("KQERR.LOG")));
        dialogos.Limpia();
        // A second connection keeps an uncommitted insert open, holding the database locked until
        // its RollbackTrans below.
        ADODB::Connection otra;
        otra.Open(QStringLiteral("Server=") + ServidorDemo());
        otra.BeginTrans();
        otra.Execute(Alta(QStringLiteral("OTRA"), QStringLiteral("1")));
        std::vector<qint64> avisos;
        // The wait notice receives elapsed milliseconds: 0 when waiting starts, growing values,
        // and -1 when it ends. It is reset after the run because the callback holds a reference to
        // this loop's vector.
        ADODB::EstableceAvisoEspera([&](qint64 ms) { avisos.push_back(ms); });

        QElapsedTimer reloj;
        reloj.start();
        const Resultado r = Ejecuta(c.sentencias);
        const qint64 ms = reloj.elapsed();
        ADODB::EstableceAvisoEspera(nullptr);

        EXPECT_TRUE(r.fallo);
        EXPECT_GE(ms, 1900);
        EXPECT_LT(ms, 3500) << "one wait, not one per statement and error row";
        ASSERT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 1);
        const QString mensaje = dialogos.LlamadasDe(TipoDialogo::MsgBox)[0].mensaje;
        EXPECT_TRUE(mensaje.contains(QStringLiteral("bloqueada por otro usuario"))) << mensaje.toStdString();
        // The operator sees the Spanish lock text, not the engine's own "Lock request" message.
        EXPECT_FALSE(mensaje.contains(QStringLiteral("Lock request")));
        ASSERT_GT(avisos.size(), 2u);
        EXPECT_EQ(avisos.front(), 0);
        EXPECT_GE(*std::max_element(avisos.begin(), avisos.end()), 1800);
        EXPECT_EQ(avisos.back(), -1) << "the waiting is over";
        // The AUX_ERR row would need the same lock, so it is written to KQERR.LOG instead, read
        // back as CP1252, naming RegistraErrorSQL and holding the batch text.
        EXPECT_TRUE(Errores().isEmpty());
        const QString log = plataforma::LeeArchivoTexto1252(carpeta.filePath(QStringLiteral("KQERR.LOG")));
        EXPECT_TRUE(log.contains(QStringLiteral("RegistraErrorSQL"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("PRUEBA_M")));

        // Releasing the other transaction frees the lock; the same batch then commits both keys
        // without any message.
        otra.RollbackTrans();
        dialogos.Limpia();
        const Resultado otraVez = Ejecuta(c.sentencias);
        EXPECT_FALSE(otraVez.fallo);
        EXPECT_EQ(Claves(), (QStringList{QStringLiteral("PRUEBA_L"), QStringLiteral("PRUEBA_M")}));
        EXPECT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 0);
    }
}

// ---------------------------------------------------------------- server date, shell, Oracle select

TEST_F(Guion, FechaServidorYAlternativas)
{
    const QDateTime ahora = QDateTime::currentDateTime();
    // Normally the server date is within two minutes of the local clock.
    EXPECT_LE(qAbs(ModGlobal::FechaServidor().secsTo(ahora)), 120);

    // The query fails: today, or FECHAOPERHASTA under UTILIZARFECHADIA.
    gBaseDatos().gCnn.setFaultHook([](ADODB::Connection &c, const QString &, const QString &texto) {
        // Any command text containing "getDate" fails, so FechaServidor has to fall back.
        if (texto.contains(QLatin1String("getDate"))) {
            ADODB::Error e;
            e.Number = ADODB::adErrSyntax;
            e.Description = QStringLiteral("sin fecha");
            c.Errors().Add(e);
            throw plataforma::ErrorVB(e.Number, e.Description);
        }
        return true;
    });
    struct Caso {
        bool usaFecha;
        const char *cfg;
        QDateTime esperado;
    };
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    // Without gUtilizarFechaDia the result is today at midnight; with it, a FECHAOPERHASTA of
    // 15/03/2024 is read day first, and a blank or unreadable value falls back to today.
    for (const Caso &c : {Caso{false, "15/03/2024", hoy}, Caso{true, "15/03/2024", QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
                          Caso{true, " ", hoy}, Caso{true, "no es fecha", hoy}}) {
        gUtilizarFechaDia = c.usaFecha;
        // The configuration lookup is replaced: only FECHAOPERHASTA has a value, every other key
        // returns a single space.
        ModGlobal::EstableceCfg([&](const QString &clave) {
            return clave == QLatin1String("FECHAOPERHASTA") ? QString::fromUtf8(c.cfg) : QStringLiteral(" ");
        });
        // One answer is queued per case for the dialog raised by the failed query.
        dialogos.EncolaRespuesta(plataforma::vbAbort);
        EXPECT_EQ(ModGlobal::FechaServidor(), c.esperado) << c.cfg;
    }
}

TEST(Comando, ComillasSoloCuandoHacenFalta)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("mis programas"))));
    // The program sits in a folder whose name has a space, to show that such a path is still
    // passed whole.
    const QString programa = dir.filePath(QStringLiteral("mis programas/odbc"));
    QFile archivo(programa);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();
    // The file must be an existing executable for the first command to be taken as one program
    // path.
    archivo.setPermissions(archivo.permissions() | QFileDevice::ExeOwner);
    QStringList vistos;
    // The executor is replaced so the commands are recorded instead of launched, then restored so
    // later tests run commands for real.
    plataforma::gEntorno().EstableceEjecutor([&](const QString &programa, const QStringList &argumentos, const QString &, const QStringList &) {
        vistos.append(programa + QLatin1Char('|') + argumentos.join(QLatin1Char('|')));
        return true;
    });
    ModGlobal::EjecutaComando(programa, true);
    ModGlobal::EjecutaComando(QStringLiteral("\"/opt/x\" -a b"), false);
    plataforma::gEntorno().EstableceEjecutor(nullptr);
    // The first path stays one program with no arguments; in the second the quotes are removed and
    // the rest is split on spaces into arguments.
    EXPECT_EQ(vistos, (QStringList{programa + QLatin1Char('|'), QStringLiteral("/opt/x|-a|b")}));
}

TEST(AdaptaSQLMotor, SoloEnOracle)
{
    // Released first so the provider is the default one and the query comes back unchanged.
    LiberaBaseDatos();
    const QString consulta = QStringLiteral("SELECT TOP 10 * FROM T");
    EXPECT_EQ(ModGlobal::AdaptaSQLMotor(consulta), consulta);
    gBaseDatos().gProveedor = DB_Dll::pORACLE();
    // Under Oracle, TOP 10 is removed and a ROWNUM <= 10 condition is added, keeping the extra
    // spaces; len is renamed LENGTH.
    EXPECT_EQ(ModGlobal::AdaptaSQLMotor(consulta), QStringLiteral("SELECT  *  FROM T WHERE ROWNUM <=  10 "));
    EXPECT_EQ(ModGlobal::AdaptaSQLMotor(QStringLiteral("len")), QStringLiteral("LENGTH"));
    // Released again so the Oracle provider does not leak into later tests.
    LiberaBaseDatos();
}

} // namespace
