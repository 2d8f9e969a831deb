// Start-up time: from launching a process to the first paint of the program's main window, with
// a real demo database and a real login (user and password on the command line), against a
// process that shows a minimal Qt window and computes one password hash at the count the program
// stores. Both sides are this same executable, started afresh each round; medians of rounds.
#include "ado/sqlite/sqlitenativo.h"
#include "app/frmquivera.h"
#include "app/modglobal.h"
#include "platform/dialogos.h"
#include "platform/utilidades.h"
#include "schema/basedemo.h"
#include "instalacionprograma.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Ends the process at the first paint of the watched window: that is when the user sees it.
class PrimeraPintura : public QObject {
public:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, [] { std::fflush(stdout); _exit(0); }, Qt::QueuedConnection);
        return QObject::eventFilter(objeto, evento);
    }
};

// The iteration count of the user's stored credential ("PBKDF2$sha256$<count>$...").
int IteracionesGuardadas(const QString &base, const char *usuario)
{
    sqlite3 *db = nullptr;
    int cuenta = 0;
    if (sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        ADODB::sqlite::RegistraExtensiones(db); // the column's collation
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT Password FROM TA_USUARIOS WHERE NOMBRE = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, usuario, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            cuenta = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                         .section(QLatin1Char('$'), 2, 2).toInt();
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return cuenta;
}

// The baseline: a minimal window and one hash of the program's own function.
int Minimo(int argc, char **argv, int iteraciones)
{
    QApplication aplicacion(argc, argv);
    const QByteArray clave = plataforma::DerivaClavePbkdf2("demo", "0123456789abcdef", iteraciones, 32);
    if (clave.size() != 32)
        return 3;
    QWidget ventana;
    PrimeraPintura pintura;
    ventana.installEventFilter(&pintura);
    ventana.resize(640, 480);
    ventana.show();
    return aplicacion.exec();
}

// The program's start-up, step by step as its entry point runs it.
int Programa(int argc, char **argv, const QString &parametros)
{
    QApplication aplicacion(argc, argv);
    InstalacionPrograma instalacion(aplicacion);
    FrmQuivera ventana;
    const ModGlobal::ResultadoInicio resultado = ventana.Form_Load(parametros);
    if (resultado != ModGlobal::ResultadoInicio::Correcto)
        return 4;
    PrimeraPintura pintura;
    ventana.installEventFilter(&pintura);
    ventana.show();
    return aplicacion.exec();
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from starting the process to its end; negative when it failed.
double Lanza(const QString &modo, const QString &parametros)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/proc/self/exe"), {modo, parametros});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: exit %d %s\n", qPrintable(modo), p.exitCode(), p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--minimo")
        return Minimo(1, argv, QByteArray(argv[2]).toInt());
    if (argc > 2 && QByteArray(argv[1]) == "--programa")
        return Programa(1, argv, QString::fromUtf8(argv[2]));

    const int rondas = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh program folder with the demo database; the program's files go there.
    QTemporaryDir carpeta;
    const QString base = carpeta.filePath(QStringLiteral("demo.db"));
    schema::CreaBaseDemo(base);
    qputenv("LD_CARPETA_PROGRAMA", carpeta.path().toUtf8());
    qputenv("TMP", carpeta.path().toUtf8());
    qputenv("TEMP", carpeta.path().toUtf8());
    const QString parametros = QStringLiteral("@Server=sqlite:") + base + QStringLiteral(";@DbName=DEMO;@Usuario=DEMO;@Password=demo;");

    const int iteraciones = IteracionesGuardadas(base, "DEMO");
    if (iteraciones <= 0)
        return 1;
    std::vector<double> minimo, programa;
    for (int k = 0; k < rondas; ++k) {
        const double m = Lanza(QStringLiteral("--minimo"), QString::number(iteraciones));
        const double p = Lanza(QStringLiteral("--programa"), parametros);
        if (m < 0 || p < 0)
            return 1;
        minimo.push_back(m);
        programa.push_back(p);
    }
    const double mMinimo = Mediana(minimo), mPrograma = Mediana(programa);
    const bool ok = mPrograma <= 2 * mMinimo;
    std::printf("Start-up to the first paint of the main window (login DEMO on the demo database), median of %d:\n"
                "  program %.1f ms; minimal Qt window + one password hash at %d iterations %.1f ms\n"
                "  ratio %.2f (target <= 2.00) %s\n",
                rondas, mPrograma, iteraciones, mMinimo, mPrograma / mMinimo, ok ? "PASS" : "FAIL");
    return 0;
}
