// Diagram views against the raw SQLite work of the same rows in the same run:
// - "Ver Diagrama" (procedure and depot view) on a generated depot of 50,000 positions;
// - a hall view of N aisles, load + show + first paint + destruction, N = 500 to 50,000: growth per
//   doubling, memory per box, and cost over the same work done plainly (the raw read of its rows and
//   a plain widget of the view's size painting them, shown, painted once, destroyed);
// - the same for views whose boxes overlap, thousands of them painted in one frame;
// - saving a view of N boxes, every box moved, N = 1,000 to 200,000, against the fastest raw
//   writes of the same rows with the same conditions (a prepared UPDATE naming the values the
//   window read, one transaction);
// - interaction, per pointer move from the event to the finished paint (95th percentile): drag,
//   resize and hover in hall views of boxes spread out and of boxes stacked, against a plain widget
//   given the same events (a grid of its boxes, each label laid out once, the old and new rectangles
//   of what changed repainted, the hover's balance looked up by the index range); the double-click
//   into a child view of 3,000 positions, its destruction included, against that view opened and
//   destroyed alone; the prefix lookup of the hover box against the index range of the same rows.
// Medians over rounds (a save's ratio: the median of its rounds' own ratios); each target
// prints PASS or FAIL. The first argument sets the rounds; a second one runs only that part
// ("memoria", "deposito", "vistas", "apiladas", "guardado", "interaccion" or "prefijo"), for a profiler.
// BENCH_CORTO=1 in the environment: small sizes and one round, for CI (verdicts not enforced).
#include "ado/sqlite/motor/sqlitenativo.h"
#include "app/qtr_rtlocator.h"
#include "database/db_dll.h"
#include "database/sesion.h"
#include "diagram/abridoresdiagrama.h"
#include "diagram/frmlayoutcalle_detallado.h"
#include "diagram/frmlayoutdeposito_detallado.h"
#include "diagram/frmlayoutnave_detallado.h"
#include "diagram/indicecajas.h"
#include "diagram/layout_diagrama.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogosfalsos.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <sqlite3.h>

namespace {

const char *const Deposito = "9999";
std::vector<int> TamaniosVista = {500, 1000, 2000, 4000, 8000, 16000, 32000, 50000};
std::vector<int> TamaniosGuardado = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 200000};
std::vector<int> TamaniosInteraccion = {1000, 8000, 50000};
int Rondas = 5;   // the first argument changes it
bool Corto = false;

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

// The same series with the boxes stacked: N aisles in a square of 80 pixels, each over most others.
QByteArray DepositoApilado(int n)
{
    return QStringLiteral("S%1").arg(n / 500, 3, 10, QLatin1Char('0')).toLatin1();
}

QPoint LugarApilado(int c)
{
    return QPoint(10 + (c % 20) * 4, 10 + ((c / 20) % 20) * 4);
}

// The box double-clicked in the largest spread hall, and the positions of its aisle.
const int IndiceDobleClic = 205;
const int PosicionesDobleClic = 3000;

QByteArray DepositoDobleClic()
{
    return QStringLiteral("D%1").arg(TamaniosInteraccion.back() / 500, 3, 10, QLatin1Char('0')).toLatin1();
}

QString CalleDobleClic()
{
    return QStringLiteral("01%1").arg(IndiceDobleClic + 1, 6, 10, QLatin1Char('0'));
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

    std::vector<int> tamanios = TamaniosVista;
    tamanios.insert(tamanios.end(), TamaniosGuardado.begin(), TamaniosGuardado.end());
    tamanios.insert(tamanios.end(), TamaniosInteraccion.begin(), TamaniosInteraccion.end());
    std::sort(tamanios.begin(), tamanios.end());
    tamanios.erase(std::unique(tamanios.begin(), tamanios.end()), tamanios.end());
    std::vector<int> apilados = TamaniosVista;
    apilados.insert(apilados.end(), TamaniosInteraccion.begin(), TamaniosInteraccion.end());
    std::sort(apilados.begin(), apilados.end());
    apilados.erase(std::unique(apilados.begin(), apilados.end()), apilados.end());
    std::vector<QByteArray> depositos;
    for (int n : tamanios) {
        const QByteArray d = DepositoDeTamanio(n);
        depositos.push_back(d);
        Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Serie')").arg(QLatin1String(d)));
        inserta(d, "01", 10, 10);
        for (int c = 1; c <= n; ++c)
            inserta(d, QStringLiteral("01%1").arg(c, 6, 10, QLatin1Char('0')), 10 + (c % 200) * 70, 10 + (c / 200) * 50);
    }
    for (int n : apilados) {
        const QByteArray d = DepositoApilado(n);
        depositos.push_back(d);
        Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Apilada')").arg(QLatin1String(d)));
        inserta(d, "01", 10, 10);
        for (int c = 1; c <= n; ++c) {
            const QPoint lugar = LugarApilado(c);
            inserta(d, QStringLiteral("01%1").arg(c, 6, 10, QLatin1Char('0')), lugar.x(), lugar.y());
        }
    }
    // A balance per aisle of the largest spread depot, for the hover box's lookup.
    const QByteArray grande = DepositoDeTamanio(TamaniosInteraccion.back());
    Exec(db, QStringLiteral("INSERT INTO AC_SALDOSLAYOUT (IDDEPOSITO, IDPOSICION, IDARTICULO, SALDOPOSICION) "
                            "SELECT IDDEPOSITO, IDPOSICION, 'ART1', length(IDPOSICION) FROM MA_POSICIONES WHERE IDDEPOSITO='%1'")
             .arg(QLatin1String(grande)));
    // For the double-click, a copy of that hall whose aisle double-clicked holds positions (codes
    // of three letters or digits), in a depot of its own: the other measures read the same rows.
    const int n = TamaniosInteraccion.back();
    const QByteArray doble = DepositoDobleClic();
    depositos.push_back(doble);
    Exec(db, QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION) VALUES ('%1', 'Doble clic')").arg(QLatin1String(doble)));
    inserta(doble, "01", 10, 10);
    for (int c = 1; c <= n; ++c)
        inserta(doble, QStringLiteral("01%1").arg(c, 6, 10, QLatin1Char('0')), 10 + (c % 200) * 70, 10 + (c / 200) * 50);
    const QString calle = CalleDobleClic();
    const char *const digitos = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int p = 0; p < PosicionesDobleClic; ++p)
        inserta(doble, calle + QLatin1Char(digitos[p / 1296]) + QLatin1Char(digitos[(p / 36) % 36]) + QLatin1Char(digitos[p % 36]),
                10 + (p % 50) * 70, 10 + (p / 50) * 50);
    Exec(db, "COMMIT");
    Exec(db, "BEGIN");
    for (const QByteArray &d : depositos)
        for (const QString &s : schema::PosicionesAsistente({QString::fromLatin1(d)}))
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
    return Corto ? 1 : std::clamp(Rondas * 8000 / std::max(1, n), Rondas, 4 * Rondas);
}

int RondasGuardado(int n)
{
    return Corto ? 1 : std::clamp(Rondas * 16000 / std::max(1, n), std::min(Rondas, 5), 4 * Rondas);
}

double Percentil95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 95 / 100)];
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
    QByteArray codigo;   // kept only for the interaction (its balance lookup)
};

void LeeNaveEnCajas(sqlite3 *db, const QByteArray &deposito, std::vector<CajaCruda> &cajas, bool conCodigo = false)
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
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1)),
                         conCodigo ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0))
                                   : QByteArray()});
    }
    sqlite3_finalize(st);
    Lee(db, QStringLiteral("SELECT Nota,ifnull(width,0),ifnull(height,0),ifnull(posx,0),ifnull(posy,0),ifnull(color,0) "
                           "FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='%1' and idposicion='01' order by idposicion")
                .arg(QLatin1String(deposito)), 1);
}

// The plain widget: a copy of the boxes it was given; a paint draws the boxes met, in their order.
// Opening a view it visits them all and draws each label once. For the interaction (Prepara) it
// paints in the font of the program's boxes, keeps a grid of the boxes and each label laid out
// once, and does what the program's hall does with the pointer: the left button drags a box, or
// resizes it from the band along its edges; a move without it shows the box's balance beside the
// pointer, looked up when a box is entered from the background, and hides it on the background.
// A change repaints the old and new rectangles of what changed.
class VentanaCruda : public QWidget {
public:
    explicit VentanaCruda(std::vector<CajaCruda> cajas) : mCajas(std::move(cajas)) {}
    ~VentanaCruda() override { sqlite3_finalize(mSaldo); }
    int pintados = 0;
    const std::vector<CajaCruda> &Cajas() const { return mCajas; }

    void Prepara(sqlite3 *db, const QByteArray &deposito)
    {
        setMouseTracking(true);
        setFont(Layout_Diagrama::FuenteElemento());
        setAttribute(Qt::WA_OpaquePaintEvent);
        std::vector<QRect> rects;
        rects.reserve(mCajas.size());
        for (const CajaCruda &c : mCajas)
            rects.push_back(c.r);
        mRejilla.Construye(std::move(rects));
        mRotulos.resize(mCajas.size());
        for (size_t k = 0; k < mCajas.size(); ++k) {
            mRotulos[k].setText(mCajas[k].texto);
            mRotulos[k].setTextFormat(Qt::PlainText);
            mRotulos[k].prepare(QTransform(), font());
        }
        mDeposito = deposito;
        sqlite3_prepare_v2(db, "SELECT SUM(SALDOPOSICION) FROM AC_SALDOSLAYOUT WHERE IDDEPOSITO=? AND IDPOSICION>=? AND IDPOSICION<=?",
                           -1, &mSaldo, nullptr);
    }
    int Consultas() const { return mConsultas; }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        const QRect expuesto = e->rect();
        p.fillRect(expuesto, palette().window());
        p.setPen(Qt::black);
        if (mRotulos.empty()) {
            for (const CajaCruda &c : mCajas) {
                if (!c.r.intersects(expuesto))
                    continue;
                p.fillRect(c.r, c.color);
                p.drawText(c.r, Qt::AlignCenter, c.texto);
            }
        } else {
            mMet.clear();
            mRejilla.EnRegion(e->region(), [this](int k) { mMet.push_back(k); });
            std::sort(mMet.begin(), mMet.end());
            for (int k : mMet) {
                const CajaCruda &c = mCajas[size_t(k)];
                p.fillRect(c.r, c.color);
                const QSize s = mRotulos[size_t(k)].size().toSize();
                p.drawStaticText(QPoint(c.r.x() + (c.r.width() - s.width()) / 2, c.r.y() + (c.r.height() - s.height()) / 2),
                                 mRotulos[size_t(k)]);
            }
        }
        if (mStockVisible && mStock.intersects(expuesto)) {
            p.fillRect(mStock, QColor(0xFF, 0xFF, 0xC0));
            p.drawStaticText(mStock.topLeft() + QPoint(4, 2), mTextoStock);
        }
        ++pintados;
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        mArrastrada = CajaEn(p);
        if (mArrastrada < 0)
            return;
        const QRect r = mCajas[size_t(mArrastrada)].r;
        const QPoint enCaja = p - r.topLeft();
        mBordes = (enCaja.x() < 4 ? 1 : enCaja.x() >= r.width() - 4 ? 2 : 0) |
                  (enCaja.y() < 4 ? 4 : enCaja.y() >= r.height() - 4 ? 8 : 0);
        mInicio = p;
        mInicial = r;
    }
    void mouseReleaseEvent(QMouseEvent *) override { mArrastrada = -1; }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        if (mArrastrada >= 0 && (e->buttons() & Qt::LeftButton)) {
            const QPoint d = p - mInicio;
            QRect g = mInicial;
            if (mBordes == 0)
                g.translate(d);
            if (mBordes & 1)
                g.setLeft(std::min(g.left() + d.x(), g.right()));
            if (mBordes & 2)
                g.setRight(std::max(g.right() + d.x(), g.left()));
            if (mBordes & 4)
                g.setTop(std::min(g.top() + d.y(), g.bottom()));
            if (mBordes & 8)
                g.setBottom(std::max(g.bottom() + d.y(), g.top()));
            CajaCruda &c = mCajas[size_t(mArrastrada)];
            if (g == c.r)
                return;
            update(c.r);
            c.r = g;
            mRejilla.Cambia(mArrastrada, c.r);
            update(c.r);
            return;
        }
        const int k = CajaEn(p);
        if (k < 0) {
            mStockMostrado = false;
            if (mStockVisible) {
                mStockVisible = false;
                update(mStock);
            }
            return;
        }
        const QPoint lugar = p + QPoint(4, 4);
        if (mStockMostrado) {
            if (mStockVisible)
                MuestraStock(QRect(lugar, mStock.size()));
            return;
        }
        mStockMostrado = true;
        const QByteArray &desde = mCajas[size_t(k)].codigo;
        const QByteArray hasta = desde + "\xEF\xBF\xBF";
        sqlite3_bind_text(mSaldo, 1, mDeposito.constData(), mDeposito.size(), SQLITE_STATIC);
        sqlite3_bind_text(mSaldo, 2, desde.constData(), desde.size(), SQLITE_STATIC);
        sqlite3_bind_text(mSaldo, 3, hasta.constData(), hasta.size(), SQLITE_STATIC);
        const double saldo = sqlite3_step(mSaldo) == SQLITE_ROW ? sqlite3_column_double(mSaldo, 0) : 0;
        sqlite3_reset(mSaldo);
        ++mConsultas;
        const QString texto = QStringLiteral("Saldo: ") + QString::number(saldo);
        const QFont fuente = Layout_Diagrama::FuenteStock();
        mTextoStock.setText(texto);
        mTextoStock.prepare(QTransform(), fuente);
        const QFontMetrics m(fuente);
        MuestraStock(QRect(lugar, QSize(m.horizontalAdvance(texto) + 8, m.height() + 4)));
    }

public:
    // The box on top at a point, or -1.
    int CajaEn(const QPoint &p)
    {
        int arriba = -1;
        mRejilla.EnPunto(p, [&arriba](int k) { arriba = std::max(arriba, k); });
        return arriba;
    }
private:
    void MuestraStock(const QRect &r)
    {
        if (mStockVisible)
            update(mStock);
        mStock = r;
        mStockVisible = true;
        update(mStock);
    }

    std::vector<CajaCruda> mCajas;
    std::vector<QStaticText> mRotulos;
    IndiceCajas mRejilla;
    std::vector<int> mMet;
    int mArrastrada = -1, mBordes = 0;
    QPoint mInicio;
    QRect mInicial;
    QByteArray mDeposito;
    sqlite3_stmt *mSaldo = nullptr;
    int mConsultas = 0;
    bool mStockMostrado = false, mStockVisible = false;
    QRect mStock;
    QStaticText mTextoStock;
};

// The baseline of a view: the raw read of its rows, then a plain top-level widget of the view's size
// that paints them, shown, painted once and destroyed.
void VistaCruda(sqlite3 *db, const QByteArray &deposito, const QSize &tamanio)
{
    std::vector<CajaCruda> cajas;
    LeeNaveEnCajas(db, deposito, cajas);
    VentanaCruda w(std::move(cajas));
    w.resize(tamanio);
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    w.repaint();
    if (w.pintados == 0) {
        std::fprintf(stderr, "la ventana directa no se pinto\n");
        std::exit(1);
    }
    Sumidero += long(w.Cajas().size());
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

// Every box moved by a pixel, as a drag does: the save then writes every box of the view.
void MueveTodas(DocumentoDiagrama &d, double paso)
{
    for (int i = 0; i < d.Elementos.UBound(); ++i)
        d.Elementos[i].Left += paso;
}

// The raw side names the values the window read as the program's batch does; its prepared text
// is the program's condition for rows of this series (every number read is a whole number other
// than 0, read as loading showed it). Exits when a box is not of that shape.
void CompruebaForma(const DocumentoDiagrama &d)
{
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const FilaGuardada &g = e.Guardada, &c = e.Cargada;
        for (double v : {g.PosX, g.PosY, g.Width, g.Height, g.Color})
            if (v == 0 || v != std::trunc(v)) {
                std::fprintf(stderr, "caja %s: un valor leido que la condicion cruda no escribe\n", qPrintable(e.Tag));
                std::exit(1);
            }
        if (g.PosX != c.PosX || g.PosY != c.PosY || g.Width != c.Width || g.Height != c.Height || g.Color != c.Color) {
            std::fprintf(stderr, "caja %s: leida y cargada difieren\n", qPrintable(e.Tag));
            std::exit(1);
        }
    }
}

// The place and size of a box as the window read them, bound from parameter desde on.
inline void EnlazaLeida(sqlite3_stmt *st, int desde, const FilaGuardada &g)
{
    sqlite3_bind_int64(st, desde, qint64(g.PosX));
    sqlite3_bind_int64(st, desde + 1, qint64(g.PosY));
    sqlite3_bind_int64(st, desde + 2, qint64(g.Width));
    sqlite3_bind_int64(st, desde + 3, qint64(g.Height));
}

// The same rows as the save batch writes, with the same conditions, the fastest raw way: one
// transaction, a prepared UPDATE per box that names the values the window read (the check for
// another user's change), the rows changed counted against the boxes.
void GuardaCrudo(sqlite3 *db, const DocumentoDiagrama &d)
{
    const QByteArray dep = d.Contexto.lgDeposito.toUtf8();
    Exec(db, "BEGIN IMMEDIATE");
    const char *const columnas = "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                                 "WHERE IDPOSICION=? AND IDDEPOSITO=? AND POSX=? AND POSY=? AND WIDTH=? AND HEIGHT=? "
                                 "AND COLOR=? AND ";
    sqlite3_stmt *sinImagen = nullptr, *conImagen = nullptr;
    sqlite3_prepare_v2(db, (QByteArray(columnas) + "(IMAGEN='' OR IMAGEN IS NULL)").constData(), -1, &sinImagen, nullptr);
    sqlite3_prepare_v2(db, (QByteArray(columnas) + "IMAGEN=?").constData(), -1, &conImagen, nullptr);
    long cambiadas = 0;
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const FilaGuardada &g = e.Guardada;
        sqlite3_stmt *st = g.Imagen.isEmpty() ? sinImagen : conImagen;
        const QByteArray tag = e.Tag.toUtf8();
        const QByteArray ruta = e.RutaImagen.toUtf8();
        const QByteArray leida = g.Imagen.toUtf8();
        sqlite3_bind_int(st, 1, int(e.Left));
        sqlite3_bind_int(st, 2, int(e.Top));
        sqlite3_bind_int(st, 3, int(e.Width));
        sqlite3_bind_int(st, 4, int(e.Height));
        sqlite3_bind_text(st, 5, ruta.constData(), ruta.size(), SQLITE_STATIC);
        sqlite3_bind_int64(st, 6, e.BackColor);
        sqlite3_bind_text(st, 7, tag.constData(), tag.size(), SQLITE_STATIC);
        sqlite3_bind_text(st, 8, dep.constData(), dep.size(), SQLITE_STATIC);
        EnlazaLeida(st, 9, g);
        sqlite3_bind_int64(st, 13, qint64(g.Color));
        if (st == conImagen)
            sqlite3_bind_text(st, 14, leida.constData(), leida.size(), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
        cambiadas += sqlite3_changes(db);
    }
    sqlite3_finalize(sinImagen);
    sqlite3_finalize(conImagen);
    if (cambiadas < d.Elementos.UBound()) {
        std::fprintf(stderr, "el guardado directo cambio %ld de %d filas\n", cambiadas, d.Elementos.UBound());
        std::exit(1);
    }
    Exec(db, "COMMIT");
}

// Untimed, after the raw save: the rows back as the window read them, so that the program's save
// finds them as it expects.
void DeshaceCrudo(sqlite3 *db, const DocumentoDiagrama &d)
{
    const QByteArray dep = d.Contexto.lgDeposito.toUtf8();
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                           "WHERE IDPOSICION=? AND IDDEPOSITO=?", -1, &st, nullptr);
    for (int i = 0; i < d.Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = d.Elementos[i];
        const FilaGuardada &g = e.Guardada;
        const QByteArray tag = e.Tag.toUtf8();
        const QByteArray leida = g.Imagen.toUtf8();
        EnlazaLeida(st, 1, g);
        sqlite3_bind_text(st, 5, leida.constData(), leida.size(), SQLITE_STATIC);
        sqlite3_bind_int64(st, 6, qint64(g.Color));
        sqlite3_bind_text(st, 7, tag.constData(), tag.size(), SQLITE_STATIC);
        sqlite3_bind_text(st, 8, dep.constData(), dep.size(), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Rondas = std::max(1, std::atoi(argv[1]));
    Corto = qEnvironmentVariableIntValue("BENCH_CORTO") != 0;
    if (Corto) {
        Rondas = 1;
        TamaniosVista = {500, 1000};
        TamaniosGuardado = {1000, 2000};
        TamaniosInteraccion = {1000, 2000};
    }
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
        const int grande = TamaniosVista.back();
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
    auto series = [&](const char *titulo, QByteArray (*deposito)(int), bool crecimientoJuzgado) {
        std::printf("\n%s (carga + mostrar + primer pintado + destruir) contra lo mismo hecho directo: "
                    "lectura SQLite de sus filas + un QWidget simple del tamanio de la vista que rellena cada caja visible y "
                    "centra su etiqueta, mostrado, pintado una vez y destruido; al lado, la razon a la lectura sola:\n", titulo);
        int nAnterior = 0;
        for (int tam : TamaniosVista) {
            const QByteArray dep = deposito(tam);
            QSize tamanio;
            {
                auto v = AbreNave(dep);   // untimed: the window's size for the baseline
                tamanio = v->size();
            }
            std::vector<double> crudo, lectura, vista, crecimiento;
            const QByteArray depAnterior = nAnterior > 0 ? deposito(nAnterior) : QByteArray();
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
                    std::exit(1);
                }
            }
            const double r = Mediana(crudo), m = Mediana(vista), l = Mediana(lectura);
            const bool bienCrudo = m <= 2 * r;
            todo &= bienCrudo;
            std::printf("  %6d cajas: %8.1f ms, directo %7.1f ms, razon %.2f (meta <= 2) %s; solo lectura %.1f ms, razon %.2f", tam,
                        m, r, m / r, Veredicto(bienCrudo), l, m / l);
            if (nAnterior > 0) {
                // Per doubling: time ratio at most 1.1 x the box ratio (2.2 for 2x), the median of the
                // rounds' own ratios.
                const double razonCajas = double(tam) / nAnterior, razonTiempo = Mediana(crecimiento);
                const bool lineal = razonTiempo <= 1.1 * razonCajas;
                if (crecimientoJuzgado)
                    todo &= lineal;
                std::printf("; x%.2f cajas -> x%.2f tiempo (meta <= %.2f) %s", razonCajas, razonTiempo, 1.1 * razonCajas,
                            crecimientoJuzgado ? Veredicto(lineal) : "(sin meta)");
            }
            std::printf("\n");
            nAnterior = tam;
        }
    };
    if (corre("vistas"))
        series("Vista de nave de N cajas separadas", &DepositoDeTamanio, true);
    if (corre("apiladas"))
        series("Vista de nave de N cajas apiladas (miles pintadas por cuadro)", &DepositoApilado, false);

    // ---- saving a view of N boxes ----
    std::printf("\nGuardar N cajas, todas movidas, contra las escrituras directas mas rapidas de las mismas filas con las "
                "mismas condiciones (UPDATE preparado con los valores leidos, una transaccion):\n");
    for (int tam : TamaniosGuardado) {
        if (!corre("guardado"))
            break;
        const QByteArray dep = DepositoDeTamanio(tam);
        auto v = std::make_unique<frmLayoutNave_Detallado>(NaveDe(dep), NivelesSerie());
        v->Form_Load();
        DocumentoDiagrama &d = v->Documento();
        std::vector<double> crudo, guardado, razones;
        for (int ronda = 0; ronda < RondasGuardado(tam); ++ronda) {
            // Untimed: every box moved, there and back in turns; both sides then write every row.
            MueveTodas(d, ronda % 2 == 0 ? 1 : -1);
            CompruebaForma(d);
            t.start();
            GuardaCrudo(db, d);
            crudo.push_back(Ms(t));
            DeshaceCrudo(db, d);
            t.restart();
            v->GuardarDatos();
            guardado.push_back(Ms(t));
            razones.push_back(guardado.back() / crudo.back());
            if (d.ErrorGuardar || d.FilasEsperadas() != tam) {
                std::fprintf(stderr, "el guardado de %d cajas fallo o no las escribio todas\n", tam);
                return 1;
            }
        }
        // The ratio is the median of each round's own: the two saves of a round run back to back.
        const double r = Mediana(crudo), g = Mediana(guardado), razon = Mediana(razones);
        const bool bien = razon <= 1.5;
        todo &= bien;
        std::printf("  %6d cajas: %8.1f ms, directo %8.1f ms, razon %.2f (meta <= 1.5) %s\n", tam, g, r, razon, Veredicto(bien));
    }
    // ---- interaction: per pointer move, from the event to the finished paint ----
    if (corre("interaccion")) {
        std::printf("\nInteraccion, por movimiento del puntero desde el evento hasta el pintado terminado, percentil 95 "
                    "(vista de nave fuera de pantalla; %d movimientos por gesto):\n", Corto ? 20 : 200);
        const int movimientos = Corto ? 20 : 200;
        // Sends one pointer event and returns once what it asked to repaint is painted.
        auto evento = [](QWidget *w, QEvent::Type tipo, const QPoint &p, Qt::MouseButton boton, Qt::MouseButtons botones) {
            QMouseEvent e(tipo, QPointF(p), QPointF(w->mapToGlobal(p)), boton, botones, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
            QCoreApplication::sendPostedEvents();
        };
        auto mide = [&](QWidget *w, QEvent::Type tipo, const QPoint &p, Qt::MouseButton boton, Qt::MouseButtons botones) {
            QElapsedTimer reloj;
            reloj.start();
            evento(w, tipo, p, boton, botones);
            return Ms(reloj);
        };
        // A gesture from a point: the pointer goes right and back by one pixel a move.
        auto gesto = [&](QWidget *w, const QPoint &desde, Qt::MouseButtons botones) {
            std::vector<double> ms;
            for (int k = 1; k <= movimientos; ++k) {
                const int paso = k <= movimientos / 2 ? k : movimientos - k;
                ms.push_back(mide(w, QEvent::MouseMove, desde + QPoint(paso, paso / 2), Qt::NoButton, botones));
            }
            return ms;
        };
        for (const bool apilada : {false, true}) {
            std::printf("  cajas %s:\n", apilada ? "apiladas" : "separadas");
            for (int tam : TamaniosInteraccion) {
                const QByteArray dep = apilada ? DepositoApilado(tam) : DepositoDeTamanio(tam);
                auto v = AbreNave(dep);
                LienzoDiagrama *l = v->Lienzo();
                Pintados pintados;
                l->installEventFilter(&pintados);
                // A box well inside the window, away from the others' frames in the spread layout.
                const int indice = apilada ? tam / 2 : std::min(tam - 1, 205);
                const QRect caja = l->Rectangulo(CajaEnLienzo::Elemento(indice));
                const QPoint centro = caja.center();
                if (l->CajaEn(centro) != CajaEnLienzo::Elemento(indice) && !apilada) {
                    std::fprintf(stderr, "la caja %d no esta arriba en su centro\n", indice);
                    return 1;
                }
                const CajaEnLienzo arriba = l->CajaEn(centro);
                // Drag: press in the box's middle, move, release.
                evento(l, QEvent::MouseButtonPress, centro, Qt::LeftButton, Qt::LeftButton);
                const std::vector<double> arrastre = gesto(l, centro, Qt::LeftButton);
                evento(l, QEvent::MouseButtonRelease, centro, Qt::LeftButton, Qt::NoButton);
                const int pintadosArrastre = pintados.cuenta;
                // Resize: press on the right band of the box on top there.
                const QRect arribaR = l->Rectangulo(arriba);
                const QPoint banda(arribaR.right() - 1, arribaR.center().y());
                evento(l, QEvent::MouseButtonPress, banda, Qt::LeftButton, Qt::LeftButton);
                const std::vector<double> redimension = gesto(l, banda, Qt::LeftButton);
                evento(l, QEvent::MouseButtonRelease, banda, Qt::LeftButton, Qt::NoButton);
                // Hover: across boxes and the gaps between them (each box entered from the background
                // queries its balance).
                const QPoint inicio = apilada ? QPoint(5, 60) : l->Rectangulo(CajaEnLienzo::Elemento(std::min(tam - 1, 201))).topLeft();
                auto recorrido = [&](QWidget *w) {
                    std::vector<double> ms;
                    for (int k = 0; k < movimientos; ++k)
                        ms.push_back(mide(w, QEvent::MouseMove, inicio + QPoint((k * 7) % 700, 20 + (k / 100) * 50), Qt::NoButton,
                                          Qt::NoButton));
                    return ms;
                };
                const int consultasAntes = v->ConsultasSaldo();
                const std::vector<double> sobre = recorrido(l);
                const int consultas = v->ConsultasSaldo() - consultasAntes;
                l->removeEventFilter(&pintados);
                if (pintadosArrastre < movimientos / 2) {
                    std::fprintf(stderr, "el arrastre no se pinto (%d)\n", pintadosArrastre);
                    return 1;
                }
                const double pa = Percentil95(arrastre), pr = Percentil95(redimension), ps = Percentil95(sobre);
                // The plain widget, given the same pointer events.
                std::vector<CajaCruda> cajas;
                LeeNaveEnCajas(db, dep, cajas, true);
                VentanaCruda cruda(std::move(cajas));
                cruda.resize(l->size());
                cruda.Prepara(db, dep);
                cruda.show();
                while (!cruda.windowHandle() || !cruda.windowHandle()->isExposed())
                    QCoreApplication::processEvents();
                cruda.repaint();
                const int arribaCruda = cruda.CajaEn(centro);
                if (arribaCruda < 0 || cruda.Cajas()[size_t(arribaCruda)].r != arribaR) {
                    std::fprintf(stderr, "el widget simple no tiene arriba la misma caja\n");
                    return 1;
                }
                evento(&cruda, QEvent::MouseButtonPress, centro, Qt::LeftButton, Qt::LeftButton);
                const std::vector<double> arrastreCrudo = gesto(&cruda, centro, Qt::LeftButton);
                evento(&cruda, QEvent::MouseButtonRelease, centro, Qt::LeftButton, Qt::NoButton);
                evento(&cruda, QEvent::MouseButtonPress, banda, Qt::LeftButton, Qt::LeftButton);
                const std::vector<double> redimensionCruda = gesto(&cruda, banda, Qt::LeftButton);
                evento(&cruda, QEvent::MouseButtonRelease, banda, Qt::LeftButton, Qt::NoButton);
                const std::vector<double> sobreCrudo = recorrido(&cruda);
                if (cruda.Consultas() != consultas) {
                    std::fprintf(stderr, "saldos consultados: el programa %d, el widget simple %d\n", consultas, cruda.Consultas());
                    return 1;
                }
                const double ca = Percentil95(arrastreCrudo), cr = Percentil95(redimensionCruda), cs = Percentil95(sobreCrudo);
                v.reset();
                std::printf("    %6d cajas: arrastre %6.2f ms, redimension %6.2f ms, puntero encima %6.2f ms (%d saldos); "
                            "widget simple %6.2f / %6.2f / %6.2f ms; razones %.2f / %.2f / %.2f",
                            tam, pa, pr, ps, consultas, ca, cr, cs, pa / ca, pr / cr, ps / cs);
                if (apilada) {
                    const bool bien = pa <= 2 * ca && pr <= 2 * cr && ps <= 2 * cs;
                    todo &= bien;
                    std::printf(" (meta <= 2 cada una) %s\n", Veredicto(bien));
                } else {
                    const bool bien = std::max({pa, pr, ps}) <= 16;
                    if (tam == TamaniosInteraccion.back())
                        todo &= bien;
                    std::printf("; cada gesto <= 16 ms %s%s\n", Veredicto(bien),
                                tam == TamaniosInteraccion.back() ? "" : " (meta a 50000 cajas)");
                }
            }
        }

        // The double-click into a child view: from the event to the child view painted, against the
        // same child view opened directly (its own load).
        {
            const int tam = TamaniosInteraccion.back();
            const QByteArray dep = DepositoDobleClic();
            auto v = AbreNave(dep);
            LienzoDiagrama *l = v->Lienzo();
            const int indice = std::min(tam - 1, IndiceDobleClic);
            const QPoint centro = l->Rectangulo(CajaEnLienzo::Elemento(indice)).center();
            const int posiciones = PosicionesDobleClic;
            ContextoDiagrama contextoHijo;
            std::unique_ptr<frmLayoutCalle_Detallado> hija;
            AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutCalle_Detallado"), [&](const ContextoDiagrama &c) {
                contextoHijo = c;
                hija = std::make_unique<frmLayoutCalle_Detallado>(c, NivelesSerie());
                hija->Form_Load();
                MuestraYPinta(*hija);
            });
            std::vector<double> doble, directa;
            for (int ronda = 0; ronda < (Corto ? 1 : 4 * Rondas); ++ronda) {
                evento(l, QEvent::MouseButtonPress, centro, Qt::LeftButton, Qt::LeftButton);
                evento(l, QEvent::MouseButtonRelease, centro, Qt::LeftButton, Qt::NoButton);
                double ms = mide(l, QEvent::MouseButtonDblClick, centro, Qt::LeftButton, Qt::LeftButton);
                if (!hija || hija->Documento().Elementos.UBound() != posiciones) {
                    std::fprintf(stderr, "la vista hija tiene %d cajas, no %d\n", hija ? hija->Documento().Elementos.UBound() : -1,
                                 posiciones);
                    return 1;
                }
                t.start();
                hija.reset();
                doble.push_back(ms + Ms(t));
                evento(l, QEvent::MouseButtonRelease, centro, Qt::LeftButton, Qt::NoButton);
                t.start();
                {
                    frmLayoutCalle_Detallado directo(contextoHijo, NivelesSerie());
                    directo.Form_Load();
                    MuestraYPinta(directo);
                }
                directa.push_back(Ms(t));
            }
            AbridoresDiagrama::EstableceVista(QStringLiteral("frmLayoutCalle_Detallado"), nullptr);
            const double md = Mediana(doble), mh = Mediana(directa);
            const bool bien = md <= 16 + mh;
            todo &= bien;
            std::printf("  doble clic a la vista hija (%d cajas; la hija %d), hasta la hija pintada, y su destruccion: %.2f ms; "
                        "la vista hija sola (carga + pintado + destruccion) %.2f ms; exceso %.2f ms (meta <= 16) %s\n",
                        tam, posiciones, md, mh, md - mh, Veredicto(bien));
        }

    }
    // The hover box's prefix lookup through the program, against the index range of the same rows.
    if (corre("prefijo")) {
        {
            const int tam = TamaniosInteraccion.back();
            const QByteArray dep = DepositoDeTamanio(tam);
            const ParametrosDiagrama parametros = ParametrosDiagrama::Nave(NivelesSerie());
            std::vector<double> programa, rango;
            double sumaPrograma = 0, sumaRango = -1;
            // The raw side keeps its statement, as the plain widget's hover does: each lookup binds
            // the new values to it.
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT SUM(SALDOPOSICION) FROM AC_SALDOSLAYOUT WHERE IDDEPOSITO=? AND IDPOSICION>=? AND IDPOSICION<=?",
                               -1, &st, nullptr);
            for (int ronda = 0; ronda < (Corto ? 5 : 201); ++ronda) {
                const QString codigo = QStringLiteral("01%1").arg(1 + (ronda * 7919) % tam, 6, 10, QLatin1Char('0'));
                const QString sql = parametros.ConsultaSaldo(QString::fromLatin1(dep), codigo);
                t.start();
                {
                    ADODB::Recordset rs;
                    QString texto = sql;
                    base.AbrirRecordset(texto, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
                    sumaPrograma = rs.Fields(QStringLiteral("Saldo")).Value().toDouble();
                }
                programa.push_back(Ms(t));
                const QByteArray desde = codigo.toUtf8(), hasta = desde + "\xEF\xBF\xBF";
                t.restart();
                sqlite3_bind_text(st, 1, dep.constData(), dep.size(), SQLITE_STATIC);
                sqlite3_bind_text(st, 2, desde.constData(), desde.size(), SQLITE_STATIC);
                sqlite3_bind_text(st, 3, hasta.constData(), hasta.size(), SQLITE_STATIC);
                if (sqlite3_step(st) == SQLITE_ROW)
                    sumaRango = sqlite3_column_double(st, 0);
                sqlite3_reset(st);
                rango.push_back(Ms(t));
                if (sumaRango != sumaPrograma || sumaRango <= 0) {
                    std::fprintf(stderr, "el saldo de %s difiere: %g y %g\n", qPrintable(codigo), sumaPrograma, sumaRango);
                    return 1;
                }
            }
            sqlite3_finalize(st);
            const double mp = Mediana(programa), mr = Mediana(rango);
            const bool bien = mp <= 2 * mr;
            todo &= bien;
            std::printf("  busqueda por prefijo (LIKE 'codigo%%', %d filas): %.3f ms; rango del indice %.3f ms; razon %.2f (meta <= 2) %s\n",
                        tam, mp, mr, mp / mr, Veredicto(bien));
        }
    }

    std::printf("\n%s%s\n", todo ? "PASS: todas las metas" : "FAIL: alguna meta no se cumple",
                Corto ? " (modo corto: sin exigir)" : "");
    sqlite3_close(db);
    return 0;
}
