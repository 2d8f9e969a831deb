// Speed of the access objects: opening, reading and destroying recordsets of 1,000, 50,000 and
// 500,000 rows × 9 against the raw loop over the same query, translating one statement of the program's kind, and
// a batch of 2,000 "update or insert" statements against the same rows written with one
// prepared statement in one transaction.
#include "ado/adodb.h"
#include "ado/sqlite/sqlitenativo.h"
#include "ado/sqlite/traductorsqlserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The strongest raw read: the handle opened with the program's flags, one engine call per cell
// (its value, whose type and contents are then read from it), every cell touched; the statement's
// finalization is timed as the recordset's destruction is.
double LazoDesnudo(sqlite3 *db, const char *sql, long &celdas)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    long suma = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            sqlite3_value *v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: suma += sqlite3_value_int64(v); break;
            case SQLITE_TEXT: suma += sqlite3_value_bytes(v) + *sqlite3_value_text(v); break;
            default: break;
            }
        }
        celdas += n;
    }
    sqlite3_finalize(st);
    celdas += suma & 1;
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The batch a diagram save sends: BEGIN TRANSACTION, then per box an update-or-insert.
QString LoteDeCajas(int cajas, int vuelta)
{
    QString lote = QStringLiteral("BEGIN TRANSACTION\r\n");
    for (int k = 0; k < cajas; ++k) {
        const QString codigo = QStringLiteral("'P%1'").arg(k + 1, 6, 10, QLatin1Char('0'));
        const QString x = QString::number((k * 7 + vuelta) % 800), y = QString::number((k * 3 + vuelta) % 600);
        lote += QStringLiteral("\r\nif exists (select idposicion from ma_posiciones where idposicion=") + codigo
            + QStringLiteral(" and iddeposito='D1')\r\nUPDATE ma_POSICIONES SET POSX=") + x + QStringLiteral(",POSy=") + y
            + QStringLiteral(",Width=40,height=20,Imagen='',color='255' where idposicion=") + codigo
            + QStringLiteral(" and iddeposito='D1'\r\n else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX,POSY,WIDTH,"
                             "HEIGHT,COLOR,IMAGEN) VALUES('D1',") + codigo + QLatin1Char(',') + QLatin1Char('\'') + x
            + QStringLiteral("','") + y + QStringLiteral("','40','20','255','')");
    }
    lote += QStringLiteral("\r\nDELETE FROM MA_POSICIONES_NOTAS  where iddeposito='D1' and idposicion='02'");
    return lote;
}

double LotePreparado(sqlite3 *db, int cajas, int vuelta)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE MA_POSICIONES SET POSX=?, POSY=?, WIDTH=?, HEIGHT=?, IMAGEN=?, COLOR=? "
                           "WHERE IDPOSICION=? AND IDDEPOSITO=?", -1, &st, nullptr);
    for (int k = 0; k < cajas; ++k) {
        char codigo[16];
        std::snprintf(codigo, sizeof codigo, "P%06d", k + 1);
        sqlite3_bind_int(st, 1, (k * 7 + vuelta) % 800);
        sqlite3_bind_int(st, 2, (k * 3 + vuelta) % 600);
        sqlite3_bind_int(st, 3, 40);
        sqlite3_bind_int(st, 4, 20);
        sqlite3_bind_text(st, 5, "", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 6, 255);
        sqlite3_bind_text(st, 7, codigo, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, "D1", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DELETE FROM MA_POSICIONES_NOTAS WHERE IDDEPOSITO='D1' and IDPOSICION='02'", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const bool soloTraduccion = argc > 1 && QByteArray(argv[1]) == "--traduccion";
    const bool soloLote = argc > 1 && QByteArray(argv[1]) == "--lote";
    // "--filas N": only the recordsets of N rows (for a profiler).
    const int soloFilas = argc > 2 && QByteArray(argv[1]) == "--filas" ? QByteArray(argv[2]).toInt() : 0;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("bench.db"));
    // The same rows in three tables of 1,000, 50,000 and 500,000 rows.
    QString script;
    for (const char *tabla : {"MA_POSICIONES", "POS_1K", "POS_500K"})
        script += QStringLiteral(R"(
CREATE TABLE %1 (IDDEPOSITO varchar(10) COLLATE SQLSRV, IDPOSICION varchar(20) COLLATE SQLSRV,
  DESCRIPCION varchar(50) COLLATE SQLSRV, POSX int, POSY int, WIDTH int, HEIGHT int,
  COLOR varchar(20) COLLATE SQLSRV, IMAGEN varchar(255) COLLATE SQLSRV, PRIMARY KEY (IDDEPOSITO, IDPOSICION));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)
INSERT INTO %1 SELECT 'D1', printf('P%06d', i), 'Posicion ' || i, i % 800, i % 600, 40, 20,
  CAST(i * 7919 % 16777216 AS TEXT), CASE WHEN i % 10 = 0 THEN 'imagenes/p' || i || '.bmp' ELSE '' END FROM n;
)").replace(QLatin1String("%1"), QLatin1String(tabla))
                      .replace(QLatin1String("%2"), QLatin1String(tabla[4] == '1' ? "1000" : tabla[4] == '5' ? "500000" : "50000"));
    ADODB::sqlite::EjecutaScriptNativo(archivo, script + QStringLiteral(R"(
CREATE TABLE MA_POSICIONES_NOTAS (IDDEPOSITO char(4) COLLATE SQLSRV NOT NULL, IDPOSICION varchar(25) COLLATE SQLSRV,
  POSX int, POSY int, NOTA varchar(255) COLLATE SQLSRV, WIDTH int, HEIGHT int, COLOR int);
CREATE INDEX IX_MA_POSICIONES_NOTAS ON MA_POSICIONES_NOTAS (IDDEPOSITO, IDPOSICION);
)"));
    if (soloTraduccion) goto traduccion;
    if (soloLote) goto lote;
    {
    // The program's handle flags (see ProveedorSqlite::Abrir).
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    ADODB::sqlite::RegistraExtensiones(db);
    ADODB::Connection cnn;
    cnn.Open(QStringLiteral("Server=sqlite:") + archivo + QLatin1Char(';'));
    std::printf("Recordset open (which reads every row) + destroy, against the raw loop (no-mutex handle, one call\n"
                "per cell, every cell touched, finalize timed); medians, the two alternating in each round.\n");
    bool todo = true;
    for (const int filas : {1000, 50000, 500000}) {
        if (soloFilas && filas != soloFilas) continue;
        const QByteArray consulta = QByteArray("SELECT IDDEPOSITO, IDPOSICION, DESCRIPCION, POSX, POSY, WIDTH, HEIGHT, COLOR, IMAGEN FROM ")
            + (filas == 1000 ? "POS_1K" : filas == 50000 ? "MA_POSICIONES" : "POS_500K");
        const int vueltas = filas <= 1000 ? 301 : filas <= 50000 ? 31 : 11;
        std::vector<double> desnudo, ado;
        long celdas = 0;
        for (int k = 0; k < vueltas; ++k) {
            desnudo.push_back(LazoDesnudo(db, consulta.constData(), celdas));
            QElapsedTimer t;
            t.start();
            long cuantas = 0;
            bool bien = true;
            {
                ADODB::Recordset rs;
                rs.Open(QString::fromLatin1(consulta), &cnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly);
                cuantas = rs.RecordCount();
                if (k == 0) { // every cell as stored, checked once outside the timing
                    t.invalidate();
                    rs.MoveLast();
                    bien = rs.FieldCount() == 9 && rs.Fields(1).Value().toString() == QString::asprintf("P%06d", filas)
                        && rs.Fields(3).Value().toInt() == filas % 800
                        && rs.Fields(8).Value().toString() == (filas % 10 ? QString() : QString::asprintf("imagenes/p%d.bmp", filas));
                }
            }
            if (k > 0)
                ado.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            if (cuantas != filas || !bien) {
                std::fprintf(stderr, "recordset inesperado: %ld filas\n", cuantas);
                return 1;
            }
        }
        const double mDesnudo = Mediana(desnudo), mAdo = Mediana(ado);
        const bool ok = mAdo / mDesnudo <= 1.30;
        todo = todo && ok;
        std::printf("  %6d x 9: recordset %8.2f ms; raw loop %8.2f ms; ratio %.2f (target <= 1.30) %s\n", filas, mAdo,
                    mDesnudo, mAdo / mDesnudo, ok ? "PASS" : "FAIL");
    }
    sqlite3_close_v2(db);
    std::printf("Recordset: %s\n", todo ? "PASS" : "FAIL");
    if (soloFilas) return 0;
    }
lote:
    {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    ADODB::sqlite::RegistraExtensiones(db);
    ADODB::Connection cnn;
    cnn.Open(QStringLiteral("Server=sqlite:") + archivo + QLatin1Char(';'));
    std::vector<double> preparado, ado, corte;
    const int cajas = 2000;
    for (int k = 0; k < (soloLote ? 40 : 9); ++k) {
        preparado.push_back(LotePreparado(db, cajas, 2 * k));
        const QString texto = LoteDeCajas(cajas, 2 * k + 1);
        QElapsedTimer t;
        t.start();
        cnn.Execute(texto);
        cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        ado.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        ADODB::LoteTroceado lote;
        t.restart();
        ADODB::TraductorSqlServer::Trocea(texto, lote);
        corte.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_close_v2(db);
    const double mPreparado = Mediana(preparado), mAdo = Mediana(ado);
    std::printf("Lote de %d cajas: %.2f ms (primera vez %.2f ms, corte en piezas %.2f ms); sentencias preparadas: %.2f ms; "
                "razon %.2f (objetivo <= 2)\n",
                cajas, mAdo, ado.front(), Mediana(corte), mPreparado, mAdo / mPreparado);
    if (soloLote) return 0;
    }
    {
    // ORDER BY on 100,000 texts under the server's collation against the byte order, same rows.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    ADODB::sqlite::RegistraExtensiones(db);
    sqlite3_exec(db, "CREATE TABLE ORDEN (D varchar(50) COLLATE SQLSRV);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                     "INSERT INTO ORDEN SELECT CASE i % 10 WHEN 0 THEN 'Área ' WHEN 1 THEN 'ÑANDU ' WHEN 2 THEN 'peña ' "
                     "WHEN 3 THEN 'Calle ' WHEN 4 THEN 'calle ' ELSE 'Posicion ' END || (i * 7919 % 100003) FROM n;",
                 nullptr, nullptr, nullptr);
    auto ordena = [&](const char *sql) {
        long celdas = 0;
        return LazoDesnudo(db, sql, celdas);
    };
    std::vector<double> bytes, colacion;
    for (int k = 0; k < 7; ++k) {
        bytes.push_back(ordena("SELECT D FROM ORDEN ORDER BY D COLLATE BINARY"));
        colacion.push_back(ordena("SELECT D FROM ORDEN ORDER BY D"));
    }
    sqlite3_close_v2(db);
    const double mBytes = Mediana(bytes), mColacion = Mediana(colacion);
    std::printf("ORDER BY de 100000 textos: colacion %.2f ms; orden de bytes %.2f ms; razon %.2f (objetivo <= 2) %s\n",
                mColacion, mBytes, mColacion / mBytes, mColacion / mBytes <= 2 ? "PASS" : "FAIL");
    }
traduccion:
    const QString sentencia = QStringLiteral(
        "if exists (select idposicion from ma_posiciones where idposicion='A01' and iddeposito='D1')\r\n"
        "UPDATE ma_POSICIONES SET POSX=10,POSy=20,Width=40,height=20,Imagen='',color='255' where idposicion='A01' and iddeposito='D1'\r\n"
        " else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX,POSY,WIDTH,HEIGHT,COLOR,IMAGEN) VALUES('D1','A01','10','20','40','20','255','')");
    std::vector<double> traduccion;
    for (int k = 0; k < (soloTraduccion ? 200000 : 20000); ++k) {
        QElapsedTimer t;
        t.start();
        const auto p = ADODB::TraductorSqlServer::Traduce(sentencia);
        traduccion.push_back(static_cast<double>(t.nsecsElapsed()) / 1e3);
        if (p.empty()) return 1;
    }
    const double mTrad = Mediana(traduccion);
    std::printf("Traduccion de una sentencia: mediana %.2f us (objetivo <= 20 us); razon %.2f %s\n", mTrad, mTrad / 20.0,
                mTrad <= 20.0 ? "PASS" : "FAIL");
    // The conversion of the written values, done once per kept piece on top of the translation.
    std::vector<double> conversion;
    for (int k = 0; k < (soloTraduccion ? 200000 : 20000); ++k) {
        auto p = ADODB::TraductorSqlServer::Traduce(sentencia);
        QElapsedTimer t;
        t.start();
        ADODB::TraductorSqlServer::ConvierteValores(p);
        conversion.push_back(static_cast<double>(t.nsecsElapsed()) / 1e3);
    }
    std::printf("Conversion de los valores escritos (una vez por pieza guardada): mediana %.2f us\n", Mediana(conversion));
    return 0;
}
