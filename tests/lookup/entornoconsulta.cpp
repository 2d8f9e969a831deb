#include "entornoconsulta.h"
#include "preparaconsultas.h"

#include "ado/sqlitenativo.h"
#include "app/modglobal.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "platform/carpetaprograma.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <sqlite3.h>

void EntornoConsulta::SetUp()
{
    ASSERT_TRUE(mDir.isValid());
    plataforma::EstableceCarpetaPrograma(mDir.path());
    mArchivo = mDir.filePath(QStringLiteral("demo.db"));
    schema::CreaBaseDemo(mArchivo);
    schema::RegistraProcedimientos();
    mGuardaDialogos = std::make_unique<plataforma::GuardaDialogos>(mDialogos);
    mGuardaFin = std::make_unique<plataforma::GuardaFinPrograma>();
    LiberaConsultas();
    LiberaBaseDatosUDBC();
    LiberaBaseDatos();
    ModGlobal::InstalaServicios();
    gUsuarioActual = QStringLiteral("DEMO");
    DB_Dll &base = gBaseDatos();
    base.gServidor = QStringLiteral("sqlite:") + mArchivo;
    base.gDBName = QStringLiteral("demo");
    base.gUsuario = QStringLiteral("demo");
    base.gUserPassWord = DB_Dll::ClaveLoginBase(base.gDBName);
    base.OpenServerADODB(false, ADODB::adUseClient, QString(), false, true);
    ASSERT_TRUE(base.gOpenFlag);
    PreparaConsultas();
}

void EntornoConsulta::TearDown()
{
    OlvidaConsultas();
    LiberaBaseDatosUDBC();
    LiberaBaseDatos();
    mGuardaFin.reset();
    mGuardaDialogos.reset();
    plataforma::EstableceCarpetaPrograma(QString());
}

void EntornoConsulta::AlMostrarLista(std::function<void(Lib_FrmCons3 &)> accion)
{
    Lib_ClsCons3::EstableceMostrador([this, accion](QDialog &d) {
        ++mostrados;
        auto *lista = qobject_cast<Lib_FrmCons3 *>(&d);
        ASSERT_NE(lista, nullptr);
        sqlMostrado = lista->SqlOriginal().trimmed();
        d.activateWindow();
        accion(*lista);
        if (d.isVisible())
            lista->cmdCancelar_Click();
    });
}

void EntornoConsulta::AlMostrarArbol(std::function<void(Lib_FrmCons3Tree &)> accion)
{
    Lib_ClsCons3::EstableceMostrador([this, accion](QDialog &d) {
        ++mostrados;
        auto *arbol = qobject_cast<Lib_FrmCons3Tree *>(&d);
        ASSERT_NE(arbol, nullptr);
        sqlMostrado = arbol->Sql;
        d.activateWindow();
        accion(*arbol);
        if (d.isVisible())
            arbol->cmdCancelar_Click();
    });
}

namespace {
struct Base {
    sqlite3 *db = nullptr;
    explicit Base(const QString &archivo)
    {
        sqlite3_open(archivo.toUtf8().constData(), &db);
        ADODB::sqlite::RegistraExtensiones(db);
    }
    ~Base() { sqlite3_close(db); }
};
} // namespace

void EntornoConsulta::Ejecuta(const QString &sql)
{
    Base b(mArchivo);
    char *error = nullptr;
    ASSERT_EQ(sqlite3_exec(b.db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

QStringList EntornoConsulta::Filas(const QString &sql)
{
    Base b(mArchivo);
    sqlite3_stmt *st = nullptr;
    QStringList filas;
    if (sqlite3_prepare_v2(b.db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(b.db);
        return filas;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList columnas;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            columnas.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
        filas.append(columnas.join('|'));
    }
    sqlite3_finalize(st);
    return filas;
}

void EntornoConsulta::Ajuste(const QString &clave, const QString &valor)
{
    Ejecuta(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '%1'; INSERT INTO TA_CONFIGURACION "
                           "(Grupo, Clave, Valor, ValorAux, PoliticaNegocio) VALUES ('CONSULTAS', '%1', '%2', '', 0)")
                .arg(clave, valor));
}

void Tecla(QWidget *w, int tecla, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(w, Qt::Key(tecla), mods);
}

void Escribe(QWidget *w, const QString &texto)
{
    QTest::keyClicks(w, texto);
}
