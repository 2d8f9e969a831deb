// Diagram views on a generated depot of 50,000 positions, timed against the raw SQLite work
// of the same statements in the same run: "Ver Diagrama" (procedure and depot view), a hall
// view of 500 aisles, an aisle view of 100 positions, and saving a view of 2,000 boxes.
// Each is taken over several rounds, raw and view in turn; prints the median ratios and the memory.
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
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>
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

int Rondas = 7;   // the first argument changes it (one round under a profiler)

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The boxes of a view written with prepared statements in one transaction: with the
// existence check, as the batch does it, or a plain UPDATE.
void GuardaPreparado(sqlite3 *db, const DocumentoDiagrama &d, bool consultaExistencia)
{
    Exec(db, "BEGIN");
    sqlite3_stmt *existe = nullptr, *st = nullptr, *alta = nullptr;
    sqlite3_prepare_v2(db, "SELECT EXISTS (SELECT idposicion FROM MA_POSICIONES WHERE IDPOSICION=? AND IDDEPOSITO=?)", -1, &existe, nullptr);
    sqlite3_prepare_v2(db, "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                           "WHERE IDPOSICION=? AND IDDEPOSITO=?", -1, &st, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO MA_POSICIONES (POSX, POSY, WIDTH, HEIGHT, IMAGEN, COLOR, IDPOSICION, IDDEPOSITO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &alta, nullptr);
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const QByteArray tag = e.Tag.toUtf8();
        bool hay = true;
        if (consultaExistencia) {
            sqlite3_bind_text(existe, 1, tag.constData(), tag.size(), SQLITE_STATIC);
            sqlite3_bind_text(existe, 2, Deposito, -1, SQLITE_STATIC);
            hay = sqlite3_step(existe) == SQLITE_ROW && sqlite3_column_int(existe, 0) != 0;
            sqlite3_reset(existe);
        }
        sqlite3_stmt *escribe = hay ? st : alta;
        sqlite3_bind_double(escribe, 1, e.Left);
        sqlite3_bind_double(escribe, 2, e.Top);
        sqlite3_bind_double(escribe, 3, e.Width);
        sqlite3_bind_double(escribe, 4, e.Height);
        sqlite3_bind_text(escribe, 5, "", -1, SQLITE_STATIC);
        sqlite3_bind_int64(escribe, 6, e.BackColor);
        sqlite3_bind_text(escribe, 7, tag.constData(), tag.size(), SQLITE_STATIC);
        sqlite3_bind_text(escribe, 8, Deposito, -1, SQLITE_STATIC);
        sqlite3_step(escribe);
        sqlite3_reset(escribe);
    }
    sqlite3_finalize(existe);
    sqlite3_finalize(st);
    sqlite3_finalize(alta);
    Exec(db, QStringLiteral("DELETE FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and IDPOSICION='02'").arg(Deposito));
    Exec(db, "COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Rondas = std::max(1, std::atoi(argv[1]));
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

    // The temporary set is filled once before timing: every timed run, raw or not, replaces it whole.
    Exec(db, "BEGIN");
    for (const QString &s : schema::PosicionesAsistente({QString::fromLatin1(Deposito)}))
        Exec(db, s);
    Exec(db, "COMMIT");

    std::vector<double> crudoDeposito, vistaDeposito, crudoNave, vistaNave, crudoCalle, vistaCalle;
    std::vector<double> guardado, crudoGuardado, crudoGuardadoSoloUpdate;
    std::unique_ptr<frmLayoutDeposito_Detallado> deposito;
    std::unique_ptr<frmLayoutNave_Detallado> nave, grande;
    std::unique_ptr<frmLayoutCalle_Detallado> calle;
    ContextoDiagrama c;
    c.lgDeposito = QString::fromLatin1(Deposito);
    c.Codigo = c.Descripcion = QStringLiteral("01");
    c.Color = QStringLiteral("255");
    ContextoDiagrama cc = c;
    cc.Codigo = QStringLiteral("010001");
    cc.Descripcion = QStringLiteral("0001");
    ContextoDiagrama cg = c;
    cg.Codigo = cg.Descripcion = QStringLiteral("02");
    long memoriaVistas = 0;
    QElapsedTimer t;

    for (int ronda = 0; ronda < Rondas; ++ronda) {
        deposito.reset();
        nave.reset();
        calle.reset();
        grande.reset();

        // ---- "Ver Diagrama": raw, the procedure's statements and the view's queries ----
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
        crudoDeposito.push_back(Ms(t));

        t.restart();
        QString exec = QStringLiteral("EXEC KQ_TMP_Posiciones_Asistente '") + Deposito + QStringLiteral("'");
        long filas = 0;
        base.EjecutaConsultaSQL(exec, filas);
        deposito = std::make_unique<frmLayoutDeposito_Detallado>(QString::fromLatin1(Deposito), QStringLiteral("Prueba"), n);
        deposito->Form_Load();
        vistaDeposito.push_back(Ms(t));

        // ---- a hall of 500 aisles ----
        t.restart();
        Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                               "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and idposicion like '01%' "
                               "and length(idposicion)=6 order by idposicion").arg(Deposito));
        Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='01'").arg(Deposito));
        crudoNave.push_back(Ms(t));
        t.restart();
        nave = std::make_unique<frmLayoutNave_Detallado>(c, n);
        nave->Form_Load();
        vistaNave.push_back(Ms(t));
        if (ronda == 0)
            memoriaVistas = MemoriaKB();   // later rounds add what the allocator keeps of the ones before

        // ---- an aisle of 100 positions, over the hall view ----
        t.restart();
        Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                               "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and idposicion like '010001%' "
                               "and length(idposicion)=9").arg(Deposito));
        Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='010001'").arg(Deposito));
        crudoCalle.push_back(Ms(t));
        t.restart();
        calle = std::make_unique<frmLayoutCalle_Detallado>(cc, n);
        calle->Form_Load();
        vistaCalle.push_back(Ms(t));

        // ---- saving 2,000 boxes ----
        grande = std::make_unique<frmLayoutNave_Detallado>(cg, n);
        grande->Form_Load();
        t.restart();
        grande->GuardarDatos();
        guardado.push_back(Ms(t));
        const DocumentoDiagrama &d = grande->Documento();
        // The batch asks, box by box, whether the row exists, then updates it (or inserts it):
        // the same rows written by prepared statements do the same.
        t.restart();
        GuardaPreparado(db, d, true);
        crudoGuardado.push_back(Ms(t));
        t.restart();
        GuardaPreparado(db, d, false);
        crudoGuardadoSoloUpdate.push_back(Ms(t));
    }

    const double rd = Mediana(crudoDeposito), vd = Mediana(vistaDeposito);
    const double rn = Mediana(crudoNave), vn = Mediana(vistaNave);
    const double rc = Mediana(crudoCalle), vc = Mediana(vistaCalle);
    const double g = Mediana(guardado), rg = Mediana(crudoGuardado), ru = Mediana(crudoGuardadoSoloUpdate);
    std::printf("Medianas de %d rondas.\n", Rondas);
    std::printf("Ver Diagrama (procedimiento + vista del deposito): %.1f ms, SQLite directo %.1f ms, razon %.2f (meta <= 1.5)\n",
                vd, rd, vd / rd);
    std::printf("Vista de nave con %d calles: %.1f ms, SQLite directo %.1f ms, razon %.2f (meta <= 1.5)\n",
                nave->Documento().Elementos.UBound(), vn, rn, vn / rn);
    std::printf("Vista de calle con %d posiciones: %.1f ms, SQLite directo %.1f ms, razon %.2f\n",
                calle->Documento().Elementos.UBound(), vc, rc, vc / rc);
    std::printf("Guardar %d cajas: %.1f ms, sentencias preparadas (existe + UPDATE por caja) %.1f ms, razon %.2f (meta <= 2)\n",
                grande->Documento().Elementos.UBound(), g, rg, g / rg);
    std::printf("  (contra solo UPDATE preparado, sin la consulta de existencia: %.1f ms, razon %.2f)\n", ru, g / ru);
    std::printf("  (primer guardado de la sesion: %.1f ms, razon %.2f; contra solo UPDATE %.2f)\n", guardado[0],
                guardado[0] / crudoGuardado[0], guardado[0] / crudoGuardadoSoloUpdate[0]);
    std::printf("Memoria: %ld KB antes de abrir las vistas, %ld KB con la vista del deposito y la de 500 calles abiertas\n",
                memoriaInicial, memoriaVistas);
    sqlite3_close(db);
    return 0;
}
