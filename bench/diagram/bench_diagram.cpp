// Diagram views against the raw SQLite work of the same rows in the same run:
// - "Ver Diagrama" (procedure and depot view) on a generated depot of 50,000 positions;
// - a hall view of N aisles, load + show + first paint + destruction, N = 500 to 50,000: growth per
//   doubling, memory per box, and cost over the same work done plainly (the raw read of its rows and
//   a plain widget of the view's size painting them, shown, painted once, destroyed);
// - saving a view of N boxes, N = 1,000 to 200,000, against the fastest raw writes (prepared
//   UPDATE, INSERT when nothing was updated, one transaction).
// Medians over rounds (a save's ratio: the median of its rounds' own ratios); each target
// prints PASS or FAIL. The first argument sets the rounds; a second one runs only that part
// ("memoria", "deposito", "vistas" or "guardado"), for a profiler.
#include "ado/sqlite/sqlitenativo.h"
#include "app/qtr_rtlocator.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogosfalsos.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <sqlite3.h>

namespace {

const char *const Deposito = "9999";
const int TamaniosVista[] = {500, 1000, 2000, 4000, 8000, 16000, 32000, 50000};
const int TamaniosGuardado[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 200000};
int Rondas = 5;   // the first argument changes it

long MemoriaKB(const char *campo = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith(campo))
            return linea.mid(int(qstrlen(campo))).trimmed().split(' ').first().toLong();
    return 0;
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", error, qPrintable(sql.left(300)));
        std::exit(1);
    }
}

// Opened as the program's provider opens its file.
sqlite3 *AbreComoElPrograma(const QString &archivo)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    ADODB::sqlite::RegistraExtensiones(db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

volatile long Sumidero = 0;   // what was read is used

// Reads every row, one call per cell (texts as text, numbers as numbers).
long Lee(sqlite3 *db, const QString &sql, int columnasTexto = 0)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray b = sql.toUtf8();
    sqlite3_prepare_v2(db, b.constData(), b.size(), &st, nullptr);
    long filas = 0, suma = 0;
    const int columnas = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columnas; ++i)
            suma += (i < columnasTexto || i == columnas - 1) ? long(sqlite3_column_text(st, i) != nullptr)
                                                              : sqlite3_column_int(st, i);
        ++filas;
    }
    sqlite3_finalize(st);
    Sumidero += suma;
    return filas;
}

class Insercion {
public:
    explicit Insercion(sqlite3 *db) : mDb(db)
    {
        sqlite3_prepare_v2(db, "INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &mSt, nullptr);
    }
    ~Insercion() { sqlite3_finalize(mSt); }
    void operator()(const QByteArray &deposito, const QString &codigo, int x, int y)
    {
        const QByteArray c = codigo.toUtf8();
        sqlite3_bind_text(mSt, 1, deposito.constData(), deposito.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(mSt, 2, c.constData(), c.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(mSt, 3, c.constData(), c.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(mSt, 4, x);
        sqlite3_bind_int(mSt, 5, y);
        sqlite3_bind_int(mSt, 6, 60);
        sqlite3_bind_int(mSt, 7, 40);
        sqlite3_bind_int(mSt, 8, 0x8080FF);
        sqlite3_step(mSt);
        sqlite3_reset(mSt);
    }

private:
    sqlite3 *mDb;
    sqlite3_stmt *mSt = nullptr;
};

// Depot 9999 for "Ver Diagrama": halls "01" (500 aisles of 100 positions) and "02" (2,000
// aisles). One depot per size for the series, each with hall "01" of N aisles (codes 2 + 6).
QByteArray DepositoDeTamanio(int n)
{
    return QStringLiteral("V%1").arg(n / 500, 3, 10, QLatin1Char('0')).toLatin1();
}

void Genera(sqlite3 *db)
{
    Exec(db, "BEGIN");
    Insercion inserta(db);
    const QByteArray dep(Deposito);
    Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Deposito de prueba')").arg(Deposito));
    inserta(dep, "01", 10, 10);
    inserta(dep, "02", 200, 10);
    for (int c = 1; c <= 500; ++c) {
        const QString calle = QStringLiteral("01%1").arg(c, 4, 10, QLatin1Char('0'));
        inserta(dep, calle, 10 + (c % 25) * 70, 10 + (c / 25) * 50);
        for (int p = 1; p <= 100; ++p)
            inserta(dep, calle + QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0')), 10 + (p % 10) * 70, 10 + (p / 10) * 50);
    }
    for (int c = 1; c <= 2000; ++c)
        inserta(dep, QStringLiteral("02%1").arg(c, 4, 10, QLatin1Char('0')), 10 + (c % 50) * 70, 10 + (c / 50) * 50);

    std::vector<int> tamanios(std::begin(TamaniosVista), std::end(TamaniosVista));
    tamanios.insert(tamanios.end(), std::begin(TamaniosGuardado), std::end(TamaniosGuardado));
    std::sort(tamanios.begin(), tamanios.end());
    tamanios.erase(std::unique(tamanios.begin(), tamanios.end()), tamanios.end());
    for (int n : tamanios) {
        const QByteArray d = DepositoDeTamanio(n);
        Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Serie')").arg(QLatin1String(d)));
        inserta(d, "01", 10, 10);
        for (int c = 1; c <= n; ++c)
            inserta(d, QStringLiteral("01%1").arg(c, 6, 10, QLatin1Char('0')), 10 + (c % 200) * 70, 10 + (c / 200) * 50);
    }
    Exec(db, "COMMIT");
    Exec(db, "BEGIN");
    for (int n : tamanios)
        for (const QString &s : schema::PosicionesAsistente({QString::fromLatin1(DepositoDeTamanio(n))}))
            Exec(db, s);
    Exec(db, "COMMIT");
}

double Ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Small sizes take more rounds (their times are short, and a commit's flush to disk weighs more
// in them), up to four times as many; the saves at least five (or the rounds asked for, when fewer).
int RondasVista(int n)
{
    return std::clamp(Rondas * 8000 / std::max(1, n), Rondas, 4 * Rondas);
}

int RondasGuardado(int n)
{
    return std::clamp(Rondas * 16000 / std::max(1, n), std::min(Rondas, 5), 4 * Rondas);
}

const char *Veredicto(bool bien)
{
    return bien ? "PASS" : "FAIL";
}

NivelesDiagrama NivelesSerie()
{
    NivelesDiagrama n;
    n.Longitud[1] = 2; n.Longitud[2] = 6; n.Longitud[3] = 3; n.Longitud[4] = 0;
    n.Fin[1] = 2; n.Fin[2] = 8; n.Fin[3] = 11; n.Fin[4] = 11;
    return n;
}

ContextoDiagrama NaveDe(const QByteArray &deposito)
{
    ContextoDiagrama c;
    c.lgDeposito = QString::fromLatin1(deposito);
    c.Codigo = c.Descripcion = QStringLiteral("01");
    c.Color = QStringLiteral("255");
    return c;
}

// The raw read of what a hall view of the series reads: its aisles and its notes.
void LeeNave(sqlite3 *db, const QByteArray &deposito)
{
    Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),"
                           "ifnull(color,0),ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and "
                           "idposicion like '01%' and length(idposicion)=8 order by idposicion").arg(QLatin1String(deposito)), 2);
    Lee(db, QStringLiteral("SELECT Nota,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0) "
                           "FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='01' order by idposicion")
                .arg(QLatin1String(deposito)), 1);
}

// What the fastest plain view of a hall does with its rows: each box a filled rectangle with its
// label centred, only the boxes inside the window painted.
struct CajaCruda {
    QRect r;
    QColor color;
    QString texto;
};

void LeeNaveEnCajas(sqlite3 *db, const QByteArray &deposito, std::vector<CajaCruda> &cajas)
{
    const QByteArray sql = QStringLiteral(
        "SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),ifnull(Imagen,'') "
        "FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and idposicion like '01%' and length(idposicion)=8 order by idposicion")
        .arg(QLatin1String(deposito)).toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), sql.size(), &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int c = sqlite3_column_int(st, 6);
        cajas.push_back({QRect(sqlite3_column_int(st, 4), sqlite3_column_int(st, 5), sqlite3_column_int(st, 2), sqlite3_column_int(st, 3)),
                         QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1))});
    }
    sqlite3_finalize(st);
    Lee(db, QStringLiteral("SELECT Nota,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0) "
                           "FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='01' order by idposicion")
                .arg(QLatin1String(deposito)), 1);
}

class VentanaCruda : public QWidget {
public:
    explicit VentanaCruda(const std::vector<CajaCruda> &cajas) : mCajas(cajas) {}
    int pintados = 0;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        const QRect expuesto = e->rect();
        p.fillRect(expuesto, palette().window());
        p.setPen(Qt::black);
        for (const CajaCruda &c : mCajas) {
            if (!c.r.intersects(expuesto))
                continue;
            p.fillRect(c.r, c.color);
            p.drawText(c.r, Qt::AlignCenter, c.texto);
        }
        ++pintados;
    }

private:
    const std::vector<CajaCruda> &mCajas;
};

// The baseline of a view: the raw read of its rows, then a plain top-level widget of the view's size
// that paints them, shown, painted once and destroyed.
void VistaCruda(sqlite3 *db, const QByteArray &deposito, const QSize &tamanio)
{
    std::vector<CajaCruda> cajas;
    LeeNaveEnCajas(db, deposito, cajas);
    VentanaCruda w(cajas);
    w.resize(tamanio);
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    w.repaint();
    if (w.pintados == 0) {
        std::fprintf(stderr, "la ventana directa no se pinto\n");
        std::exit(1);
    }
    Sumidero += long(cajas.size());
}

// Counts the paints of a widget.
class Pintados : public QObject {
public:
    int cuenta = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++cuenta;
        return false;
    }
};

// Shows a view and returns once its drawing has been painted on screen.
void MuestraYPinta(frmLayout_Detallado &v)
{
    Pintados pintados;
    v.Lienzo()->installEventFilter(&pintados);
    v.show();
    while (!v.windowHandle() || !v.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    v.repaint();
    v.Lienzo()->removeEventFilter(&pintados);
    if (pintados.cuenta == 0) {
        std::fprintf(stderr, "la vista no se pinto\n");
        std::exit(1);
    }
}

// Load + show + first paint.
std::unique_ptr<frmLayoutNave_Detallado> AbreNave(const QByteArray &deposito)
{
    auto v = std::make_unique<frmLayoutNave_Detallado>(NaveDe(deposito), NivelesSerie());
    v->Form_Load();
    MuestraYPinta(*v);
    return v;
}

// The same rows as the save batch writes, the fastest raw way: one transaction, a prepared
// UPDATE per box and a prepared INSERT when it updated nothing, the notes deleted.
void GuardaCrudo(sqlite3 *db, const DocumentoDiagrama &d)
{
    const QByteArray dep = d.Contexto.lgDeposito.toUtf8();
    Exec(db, "BEGIN");
    sqlite3_stmt *cambia = nullptr, *alta = nullptr, *notas = nullptr;
    sqlite3_prepare_v2(db, "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                           "WHERE IDPOSICION=? AND IDDEPOSITO=?", -1, &cambia, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO MA_POSICIONES (POSX, POSY, WIDTH, HEIGHT, IMAGEN, COLOR, IDPOSICION, IDDEPOSITO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &alta, nullptr);
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const QByteArray tag = e.Tag.toUtf8();
        const QByteArray ruta = e.RutaImagen.toUtf8();
        auto escribe = [&](sqlite3_stmt *st) {
            sqlite3_bind_int(st, 1, int(e.Left));
            sqlite3_bind_int(st, 2, int(e.Top));
            sqlite3_bind_int(st, 3, int(e.Width));
            sqlite3_bind_int(st, 4, int(e.Height));
            sqlite3_bind_text(st, 5, ruta.constData(), ruta.size(), SQLITE_STATIC);
            sqlite3_bind_int64(st, 6, e.BackColor);
            sqlite3_bind_text(st, 7, tag.constData(), tag.size(), SQLITE_STATIC);
            sqlite3_bind_text(st, 8, dep.constData(), dep.size(), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        escribe(cambia);
        if (sqlite3_changes(db) == 0)
            escribe(alta);
    }
    sqlite3_finalize(cambia);
    sqlite3_finalize(alta);
    sqlite3_prepare_v2(db, "DELETE FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO=? AND IDPOSICION=?", -1, &notas, nullptr);
    sqlite3_bind_text(notas, 1, dep.constData(), dep.size(), SQLITE_STATIC);
    sqlite3_bind_text(notas, 2, "01", 2, SQLITE_STATIC);
    sqlite3_step(notas);
    sqlite3_finalize(notas);
    Exec(db, "COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Rondas = std::max(1, std::atoi(argv[1]));
    const QByteArray parte = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    auto corre = [&parte](const char *nombre) { return parte.isEmpty() || parte == nombre; };
    QTemporaryDir dir;
    plataforma::EstableceCarpetaPrograma(dir.path());
    plataforma::DialogosFalsos dialogos(false);
    plataforma::GuardaDialogos guarda(dialogos);
    const QString archivo = dir.filePath(QStringLiteral("bench.db"));
    schema::CreaBaseDemo(archivo);
    schema::RegistraProcedimientos();
    sqlite3 *db = AbreComoElPrograma(archivo);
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
    QTR_RTLocator::gLongitudNivel1 = 2; QTR_RTLocator::gLongitudNivel2 = 6; QTR_RTLocator::gLongitudNivel3 = 3;
    QTR_RTLocator::gFinNivel1 = 2; QTR_RTLocator::gFinNivel2 = 8; QTR_RTLocator::gFinNivel3 = QTR_RTLocator::gFinNivel4 = 11;
    bool todo = true;
    QElapsedTimer t;

    // ---- memory of an open view of 50,000 boxes, before any other view was opened ----
    if (corre("memoria")) {
        const int grande = TamaniosVista[std::size(TamaniosVista) - 1];
        const long antes = MemoriaKB(), picoAntes = MemoriaKB("VmHWM:");
        auto v = AbreNave(DepositoDeTamanio(grande));
        const long abierta = MemoriaKB(), pico = MemoriaKB("VmHWM:");
        const double porCaja = double(abierta - antes) * 1024.0 / grande;
        const bool bien = porCaja < 2048;
        todo &= bien;
        std::printf("Memoria de la vista de %d cajas abierta: %.0f bytes por caja (meta < 2048) %s; pico de la carga %.0f bytes por caja\n",
                    grande, porCaja, Veredicto(bien), double(pico - picoAntes) * 1024.0 / grande);
    }

    // ---- "Ver Diagrama": the procedure's statements and the depot view's queries ----
    std::vector<double> crudoDeposito, vistaDeposito;
    for (int ronda = 0; corre("deposito") && ronda < Rondas; ++ronda) {
        t.start();
        Exec(db, "BEGIN");
        for (const QString &s : schema::PosicionesAsistente({QString::fromLatin1(Deposito)}))
            Exec(db, s);
        Exec(db, "COMMIT");
        Lee(db, QStringLiteral("SELECT ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),ifnull(Imagen,'') "
                               "FROM TA_DEPOSITO WHERE IDDEPOSITO='%1'").arg(Deposito));
        Lee(db, QStringLiteral("SELECT idposicion,descripcion,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0),"
                               "ifnull(Imagen,'') FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='%1' and length(idposicion)=2 "
                               "order by idposicion").arg(Deposito), 2);
        Lee(db, QStringLiteral("SELECT Nota FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion is null").arg(Deposito), 1);
        crudoDeposito.push_back(Ms(t));

        t.restart();
        QString exec = QStringLiteral("EXEC KQ_TMP_Posiciones_Asistente '") + Deposito + QStringLiteral("'");
        long filas = 0;
        base.EjecutaConsultaSQL(exec, filas);
        auto deposito = std::make_unique<frmLayoutDeposito_Detallado>(QString::fromLatin1(Deposito), QStringLiteral("Prueba"), n);
        deposito->Form_Load();
        MuestraYPinta(*deposito);
        vistaDeposito.push_back(Ms(t));
    }
    std::printf("Medianas; %d rondas (vistas y guardados chicos, hasta 4 veces mas; guardados, al menos 5 si no se piden menos).\n", Rondas);
    if (corre("deposito"))
        std::printf("Ver Diagrama (procedimiento + vista del deposito + primer pintado): %.1f ms, SQLite directo %.1f ms, razon %.2f\n",
                    Mediana(vistaDeposito), Mediana(crudoDeposito), Mediana(vistaDeposito) / Mediana(crudoDeposito));

    // ---- a hall view of N boxes: load + show + first paint + destruction ----
    std::printf("\nVista de nave de N cajas (carga + mostrar + primer pintado + destruir) contra lo mismo hecho directo: "
                "lectura SQLite de sus filas + un QWidget simple del tamanio de la vista que rellena cada caja visible y "
                "centra su etiqueta, mostrado, pintado una vez y destruido:\n");
    int nAnterior = 0;
    for (int tam : TamaniosVista) {
        if (!corre("vistas"))
            break;
        const QByteArray dep = DepositoDeTamanio(tam);
        QSize tamanio;
        {
            auto v = AbreNave(dep);   // untimed: the window's size for the baseline
            tamanio = v->size();
        }
        std::vector<double> crudo, lectura, vista, crecimiento;
        const QByteArray depAnterior = nAnterior > 0 ? DepositoDeTamanio(nAnterior) : QByteArray();
        for (int ronda = 0; ronda < RondasVista(tam); ++ronda) {
            // The previous size again, right before this one: the growth is each round's own.
            double msAnterior = 0;
            if (nAnterior > 0) {
                t.start();
                AbreNave(depAnterior);
                msAnterior = Ms(t);
            }
            t.start();
            LeeNave(db, dep);
            lectura.push_back(Ms(t));
            t.restart();
            VistaCruda(db, dep, tamanio);
            crudo.push_back(Ms(t));
            t.restart();
            int cajas = 0;
            {
                auto v = AbreNave(dep);
                cajas = v->Documento().Elementos.UBound();
            }
            vista.push_back(Ms(t));
            if (nAnterior > 0)
                crecimiento.push_back(vista.back() / msAnterior);
            if (cajas != tam) {
                std::fprintf(stderr, "la vista de %s tiene %d cajas\n", dep.constData(), cajas);
                return 1;
            }
        }
        const double r = Mediana(crudo), m = Mediana(vista), l = Mediana(lectura);
        const bool bienCrudo = m <= 3 * r;
        todo &= bienCrudo;
        std::printf("  %6d cajas: %8.1f ms, directo %7.1f ms (solo lectura %.1f ms), razon %.2f (meta <= 3) %s", tam, m, r, l,
                    m / r, Veredicto(bienCrudo));
        if (nAnterior > 0) {
            // Per doubling: time ratio at most 1.1 x the box ratio (2.2 for 2x), the median of the
            // rounds' own ratios.
            const double razonCajas = double(tam) / nAnterior, razonTiempo = Mediana(crecimiento);
            const bool lineal = razonTiempo <= 1.1 * razonCajas;
            todo &= lineal;
            std::printf("; x%.2f cajas -> x%.2f tiempo (meta <= %.2f) %s", razonCajas, razonTiempo, 1.1 * razonCajas,
                        Veredicto(lineal));
        }
        std::printf("\n");
        nAnterior = tam;
    }

    // ---- saving a view of N boxes ----
    std::printf("\nGuardar N cajas contra las escrituras directas mas rapidas (UPDATE preparado, INSERT si no cambio nada, "
                "una transaccion):\n");
    for (int tam : TamaniosGuardado) {
        if (!corre("guardado"))
            break;
        const QByteArray dep = DepositoDeTamanio(tam);
        auto v = std::make_unique<frmLayoutNave_Detallado>(NaveDe(dep), NivelesSerie());
        v->Form_Load();
        std::vector<double> crudo, guardado, razones;
        for (int ronda = 0; ronda < RondasGuardado(tam); ++ronda) {
            t.start();
            GuardaCrudo(db, v->Documento());
            crudo.push_back(Ms(t));
            t.restart();
            v->GuardarDatos();
            guardado.push_back(Ms(t));
            razones.push_back(guardado.back() / crudo.back());
            if (v->Documento().ErrorGuardar) {
                std::fprintf(stderr, "el guardado de %d cajas fallo\n", tam);
                return 1;
            }
        }
        // The ratio is the median of each round's own: the two saves of a round run back to back.
        const double r = Mediana(crudo), g = Mediana(guardado), razon = Mediana(razones);
        const bool bien = razon <= 1.5;
        todo &= bien;
        std::printf("  %6d cajas: %8.1f ms, directo %8.1f ms, razon %.2f (meta <= 1.5) %s\n", tam, g, r, razon, Veredicto(bien));
    }
    std::printf("\n%s\n", todo ? "PASS: todas las metas" : "FAIL: alguna meta no se cumple");
    sqlite3_close(db);
    return 0;
}
