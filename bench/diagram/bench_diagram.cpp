// Diagram views on a generated depot of 50,000 positions, timed against the raw SQLite work
// of the same statements in the same run: "Ver Diagrama" (procedure and depot view), a hall
// view of 500 aisles, an aisle view of 100 positions, and saving a view of 2,000 boxes. Prints the ratios and the memory.
#include "ado/sqlitenativo.h"
#include "app/qtr_rtlocator.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "diagram/frmlayoutcalle_detallado.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogosfalsos.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

const char *const Deposito = "9999";

long MemoriaKB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", error, qPrintable(sql));
        std::exit(1);
    }
}

// Reads every row and column, as the views do.
long Lee(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    long filas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            sqlite3_column_text(st, i);
        ++filas;
    }
    sqlite3_finalize(st);
    return filas;
}

// Hall "01": 500 aisles of 100 positions each; hall "02": 2,000 aisles. Codes 2 + 4 + 3.
void Genera(sqlite3 *db)
{
    Exec(db, "BEGIN");
    Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Deposito de prueba')").arg(Deposito));
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    auto inserta = [&](const QString &codigo, int x, int y) {
        const QByteArray c = codigo.toUtf8();
        sqlite3_bind_text(st, 1, Deposito, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, c.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, c.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, x);
        sqlite3_bind_int(st, 5, y);
        sqlite3_bind_int(st, 6, 60);
        sqlite3_bind_int(st, 7, 40);
        sqlite3_bind_int(st, 8, 0x8080FF);
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    inserta("01", 10, 10);
    inserta("02", 200, 10);
    for (int c = 1; c <= 500; ++c) {
        const QString calle = QStringLiteral("01%1").arg(c, 4, 10, QLatin1Char('0'));
        inserta(calle, 10 + (c % 25) * 70, 10 + (c / 25) * 50);
        for (int p = 1; p <= 100; ++p)
            inserta(calle + QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0')), 10 + (p % 10) * 70, 10 + (p / 10) * 50);
    }
    for (int c = 1; c <= 2000; ++c)
        inserta(QStringLiteral("02%1").arg(c, 4, 10, QLatin1Char('0')), 10 + (c % 50) * 70, 10 + (c / 50) * 50);
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
}

double Ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    plataforma::EstableceCarpetaPrograma(dir.path());
    plataforma::DialogosFalsos dialogos;
    plataforma::GuardaDialogos guarda(dialogos);
    const QString archivo = dir.filePath(QStringLiteral("bench.db"));
    schema::CreaBaseDemo(archivo);
    schema::RegistraProcedimientos();
    sqlite3 *db = nullptr;
    sqlite3_open(archivo.toUtf8().constData(), &db);
    ADODB::sqlite::RegistraExtensiones(db);
    Genera(db);

    gUsuarioActual = QStringLiteral("DEMO");
    DB_Dll &base = gBaseDatos();
    base.gServidor = QStringLiteral("sqlite:") + archivo;
    base.gDBName = base.gUsuario = QStringLiteral("demo");
    base.gUserPassWord = DB_Dll::ClaveLoginBase(base.gDBName);
    base.OpenServerADODB(false, ADODB::adUseClient, QString(), false, false);
    NivelesDiagrama n;
    n.Longitud[1] = 2; n.Longitud[2] = 4; n.Longitud[3] = 3; n.Longitud[4] = 0;
    n.Fin[1] = 2; n.Fin[2] = 6; n.Fin[3] = 9; n.Fin[4] = 9;
    QTR_RTLocator::gLongitudNivel1 = 2; QTR_RTLocator::gLongitudNivel2 = 4; QTR_RTLocator::gLongitudNivel3 = 3;
    QTR_RTLocator::gFinNivel1 = 2; QTR_RTLocator::gFinNivel2 = 6; QTR_RTLocator::gFinNivel3 = QTR_RTLocator::gFinNivel4 = 9;
    const long memoriaInicial = MemoriaKB();

    // ---- raw: the procedure's statements and the view's queries ----
    QElapsedTimer t;
    t.start();
    Exec(db, "BEGIN");
    for (const QString &s : schema::PosicionesAsistente({QString::fromLatin1(Deposito)}))
        Exec(db, s);
    Exec(db, "COMMIT");
    Lee(db, QStringLiteral("SELECT ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),ifnull(Imagen,'') "
                           "FROM TA_DEPOSITO WHERE IDDEPOSITO='%1'").arg(Deposito));
    Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                           "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and length(idposicion)=2 "
                           "order by idposicion").arg(Deposito));
    Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion is null").arg(Deposito));
    const double crudoDeposito = Ms(t);

    t.restart();
    QString exec = QStringLiteral("EXEC KQ_TMP_Posiciones_Asistente '") + Deposito + QStringLiteral("'");
    long filas = 0;
    base.EjecutaConsultaSQL(exec, filas);
    auto deposito = std::make_unique<frmLayoutDeposito_Detallado>(QString::fromLatin1(Deposito), QStringLiteral("Prueba"), n);
    deposito->Form_Load();
    const double vistaDeposito = Ms(t);

    // ---- a hall of 500 aisles ----
    t.restart();
    Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                           "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and idposicion like '01%' "
                           "and length(idposicion)=6 order by idposicion").arg(Deposito));
    Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='01'").arg(Deposito));
    const double crudoNave = Ms(t);
    ContextoDiagrama c;
    c.lgDeposito = QString::fromLatin1(Deposito);
    c.Codigo = c.Descripcion = QStringLiteral("01");
    c.Color = QStringLiteral("255");
    t.restart();
    auto nave = std::make_unique<frmLayoutNave_Detallado>(c, n);
    nave->Form_Load();
    const double vistaNave = Ms(t);
    const long memoriaVistas = MemoriaKB();

    // ---- an aisle of 100 positions, over the hall view ----
    t.restart();
    Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                           "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and idposicion like '010001%' "
                           "and length(idposicion)=9").arg(Deposito));
    Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='010001'").arg(Deposito));
    const double crudoCalle = Ms(t);
    ContextoDiagrama cc = c;
    cc.Codigo = QStringLiteral("010001");
    cc.Descripcion = QStringLiteral("0001");
    t.restart();
    auto calle = std::make_unique<frmLayoutCalle_Detallado>(cc, n);
    calle->Form_Load();
    const double vistaCalle = Ms(t);

    // ---- saving 2,000 boxes ----
    c.Codigo = c.Descripcion = QStringLiteral("02");
    auto grande = std::make_unique<frmLayoutNave_Detallado>(c, n);
    grande->Form_Load();
    t.restart();
    grande->GuardarDatos();
    const double guardado = Ms(t);
    t.restart();
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                           "WHERE IDPOSICION=? AND IDDEPOSITO=?", -1, &st, nullptr);
    const DocumentoDiagrama &d = grande->Documento();
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const QByteArray tag = e.Tag.toUtf8();
        sqlite3_bind_double(st, 1, e.Left);
        sqlite3_bind_double(st, 2, e.Top);
        sqlite3_bind_double(st, 3, e.Width);
        sqlite3_bind_double(st, 4, e.Height);
        sqlite3_bind_text(st, 5, "", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 6, e.BackColor);
        sqlite3_bind_text(st, 7, tag.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, Deposito, -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, QStringLiteral("DELETE FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and IDPOSICION='02'").arg(Deposito));
    Exec(db, "COMMIT");
    const double crudoGuardado = Ms(t);

    std::printf("Ver Diagrama (procedimiento + vista del deposito): %.1f ms, SQLite directo %.1f ms, razon %.2f (meta <= 1.5)\n",
                vistaDeposito, crudoDeposito, vistaDeposito / crudoDeposito);
    std::printf("Vista de nave con %d calles: %.1f ms, SQLite directo %.1f ms, razon %.2f (meta <= 1.5)\n",
                nave->Documento().Elementos.UBound(), vistaNave, crudoNave, vistaNave / crudoNave);
    std::printf("Vista de calle con %d posiciones: %.1f ms, SQLite directo %.1f ms, razon %.2f\n",
                calle->Documento().Elementos.UBound(), vistaCalle, crudoCalle, vistaCalle / crudoCalle);
    std::printf("Guardar %d cajas: %.1f ms, sentencias preparadas %.1f ms, razon %.2f (meta <= 2)\n",
                d.Elementos.UBound(), guardado, crudoGuardado, guardado / crudoGuardado);
    std::printf("Memoria: %ld KB antes de abrir las vistas, %ld KB con la vista del deposito y la de 500 calles abiertas\n",
                memoriaInicial, memoriaVistas);
    sqlite3_close(db);
    return 0;
}
