#include "basededatosprueba.h"

#include <QDateTime>

using namespace ADODB;
using plataforma::ErrorVB;

namespace {

class RecordsetPrueba : public BaseDeDatosPrueba {
protected:
    void SetUp() override
    {
        BaseDeDatosPrueba::SetUp();
        Abre();
    }
};

long NumeroDeError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.Number;
    }
    return 0;
}

// A statement whose first column has this type and these values; run twice: the second run takes
// the kept statement.
struct CasoTipado { const char *sql; int tipo; QVariantList valores; };
void CompruebaColumna(Connection &cnn, const CasoTipado &c)
{
    for (int vez = 0; vez < 2; ++vez) {
        auto rs = cnn.Execute(QString::fromLatin1(c.sql));
        EXPECT_EQ(rs->Fields(0).Type(), c.tipo) << c.sql;
        QVariantList valores;
        for (; !rs->EOF_(); rs->MoveNext()) valores << rs->Fields(0).Value();
        EXPECT_EQ(valores, c.valores) << c.sql;
    }
}

TEST_F(RecordsetPrueba, RecorreLasFilas)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDPOSICION FROM MA_POSICIONES WHERE IDDEPOSITO='D1' ORDER BY IDPOSICION"), &m_cnn, adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.BOF());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    QStringList codigos;
    for (; !rs.EOF_(); rs.MoveNext()) codigos << rs.Fields(0).Value().toString();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("A"), QStringLiteral("A01"), QStringLiteral("B")}));
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(NumeroDeError([&] { rs.MoveNext(); }), adErrNoCurrentRecord);
    EXPECT_EQ(NumeroDeError([&] { rs.Fields(0).Value(); }), adErrNoCurrentRecord);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    rs.MovePrevious();
    EXPECT_EQ(rs.Fields(QStringLiteral("idposicion")).Value().toString(), QStringLiteral("A01"));
    rs.MoveFirst();
    const auto filas = rs.GetRows(2);
    ASSERT_EQ(filas.size(), 1u);
    ASSERT_EQ(filas[0].size(), 2u);
    EXPECT_EQ(filas[0][1].toString(), QStringLiteral("A01"));
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    EXPECT_EQ(NumeroDeError([&] { rs.Fields(QStringLiteral("NO_HAY")); }), adErrItemNotFound);
    EXPECT_EQ(NumeroDeError([&] { rs.Open(QStringLiteral("SELECT 1"), &m_cnn); }), adErrObjectOpen);
    rs.Close();
    EXPECT_EQ(NumeroDeError([&] { rs.Close(); }), adErrObjectClosed);
    EXPECT_EQ(NumeroDeError([&] { rs.EOF_(); }), adErrObjectClosed);

    Recordset vacio;
    vacio.Open(QStringLiteral("SELECT * FROM MA_POSICIONES WHERE 1=0"), &m_cnn);
    EXPECT_TRUE(vacio.BOF());
    EXPECT_TRUE(vacio.EOF_());
    EXPECT_EQ(vacio.RecordCount(), 0);
    EXPECT_EQ(NumeroDeError([&] { vacio.MoveFirst(); }), adErrNoCurrentRecord);
    EXPECT_EQ(vacio.FieldCount(), 9);

    Recordset sinConexion;
    ADODB::Connection cerrada;
    EXPECT_EQ(NumeroDeError([&] { sinConexion.Open(QStringLiteral("SELECT 1"), &cerrada); }), adErrInvalidConnection);
    sinConexion.Open(QStringLiteral("TA_DEPOSITO"), &m_cnn);   // a bare table name
    EXPECT_EQ(sinConexion.RecordCount(), 2);
}

// Declared column types give the ADO type code, the defined size and the value's type.
// A field by its name: any letter case, blanks around it aside, the first of two of one name; a
// name of another alphabet as its lower case reads.
TEST_F(RecordsetPrueba, CampoPorNombre)
{
    const struct {
        const char *sql;
        std::vector<std::pair<const char *, int>> casos;   // a name and the value of its field (0: none)
    } consultas[] = {
        {"SELECT 1 AS Saldo, 2 AS saldo, 5 AS [a@], 6 AS [A`], 7 AS [Mi Campo]",
         {{"SALDO", 1}, {"  saldo\t", 1}, {"A@", 5}, {"a`", 6}, {"mi campo", 7}, {"nada", 0}, {"sald", 0}, {"saldos", 0},
          {"a", 0}, {"", 0}, {"ñandú", 0}}},
        {"SELECT 1 AS Saldo, 3 AS [Ñandú], 4 AS [\u212A], 2 AS saldo",
         {{"saldo", 1}, {"ñandú", 3}, {"ÑANDÚ", 3}, {"k", 4}, {"K", 4}, {" Saldo ", 1}, {"nada", 0}}},
    };
    for (const auto &c : consultas) {
        auto rs = m_cnn.Execute(QString::fromUtf8(c.sql));
        for (const auto &[nombre, valor] : c.casos) {
            if (valor == 0) {
                EXPECT_EQ(NumeroDeError([&] { rs->Fields(QString::fromUtf8(nombre)); }), adErrItemNotFound) << nombre;
                continue;
            }
            EXPECT_EQ(rs->Fields(QString::fromUtf8(nombre)).Value().toInt(), valor) << nombre;
        }
    }
    // More columns than are looked for one by one.
    QStringList columnas;
    for (int k = 0; k < 20; ++k) columnas << QStringLiteral("%1 AS C%1").arg(k);
    auto rs = m_cnn.Execute(QStringLiteral("SELECT ") + columnas.join(QLatin1Char(',')) + QStringLiteral(", 99 AS c3"));
    EXPECT_EQ(rs->Fields(QStringLiteral(" c19")).Value().toInt(), 19);
    EXPECT_EQ(rs->Fields(QStringLiteral("C3")).Value().toInt(), 3);
    EXPECT_EQ(NumeroDeError([&] { rs->Fields(QStringLiteral("C20")); }), adErrItemNotFound);
}

TEST_F(RecordsetPrueba, TiposDeLasColumnas)
{
    m_cnn.Execute(QStringLiteral("INSERT INTO AUX_ERR (Proceso, fecha, Error, Descripcion, Sql, PC, Usuario, Saldo, Activo, Peso, Nivel, Tipo) "
                                 "VALUES ('p', '20240506 07:08:09.010', 5, 'd', 's', 'pc', 'u', 12.5, 1, 0.25, 3, 'X')"));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT *, Error * 2 AS doble, Proceso + 'x' AS texto FROM AUX_ERR"));
    struct Caso { const char *campo; int tipo; long tamano; int meta; };
    const Caso casos[] = {
        {"Id", adInteger, 4, QMetaType::Int}, {"Proceso", adVarChar, 50, QMetaType::QString},
        {"fecha", adDBTimeStamp, 16, QMetaType::QDateTime}, {"Error", adInteger, 4, QMetaType::Int},
        {"Sql", adLongVarChar, 2147483647, QMetaType::QString}, {"Saldo", adCurrency, 8, QMetaType::Double},
        {"Activo", adBoolean, 2, QMetaType::Bool}, {"Peso", adDouble, 8, QMetaType::Double},
        {"Nivel", adUnsignedTinyInt, 1, QMetaType::Int}, {"Tipo", adChar, 1, QMetaType::QString},
        {"doble", adInteger, 4, QMetaType::Int}, {"texto", adVarChar, 2, QMetaType::QString},
    };
    for (const Caso &c : casos) {
        Field &f = rs->Fields(QString::fromLatin1(c.campo));
        EXPECT_EQ(f.Type(), c.tipo) << c.campo;
        EXPECT_EQ(f.DefinedSize(), c.tamano) << c.campo;
        EXPECT_EQ(f.Value().typeId(), c.meta) << c.campo;
    }
    EXPECT_EQ(rs->Fields(QStringLiteral("FECHA")).Value().toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
    EXPECT_TRUE(rs->Fields(QStringLiteral("Descripcion")).Value().toString() == QStringLiteral("d"));
}

// A date the statement computes is a date field, as a date column is, and a column its UNION
// branches give in several types has the type of highest precedence; a text that only looks like
// a date stays a text. Run twice: the second run takes the kept statement.
TEST_F(RecordsetPrueba, TiposDeColumnasCalculadas)
{
    m_cnn.Execute(QStringLiteral("INSERT INTO AUX_ERR (Proceso, fecha, Error) VALUES ('p', '20240506 07:08:09.010', 5)"));
    const QDateTime fin2011(QDate(2011, 12, 31), QTime(0, 0)), dia(QDate(2024, 5, 6), QTime(0, 0)),
        fin2024(QDate(2024, 5, 31), QTime(0, 0));
    const CasoTipado casos[] = {
        {"SELECT EOMONTH('2011-12-01') AS v", adDBDate, {fin2011}},
        {"SELECT DATEFROMPARTS(2011, 12, 31) AS v FROM AUX_ERR", adDBDate, {fin2011}},
        {"SELECT CAST(fecha AS date) AS v FROM AUX_ERR", adDBDate, {dia}},
        {"SELECT v = TRY_CONVERT(date, fecha) FROM AUX_ERR", adDBDate, {dia}},
        {"SELECT CASE WHEN Error > 0 THEN EOMONTH(fecha) END AS v FROM AUX_ERR", adDBDate, {fin2024}},
        {"SELECT (SELECT EOMONTH(fecha) FROM AUX_ERR) AS v", adDBDate, {fin2024}},
        {"SELECT x.v FROM (SELECT EOMONTH(fecha) AS v FROM AUX_ERR) x", adDBDate, {fin2024}},
        {"SELECT * FROM (SELECT EOMONTH(fecha) v FROM AUX_ERR) AS x", adDBDate, {fin2024}},
        {"SELECT DATEADD(day, 1, fecha) AS v, Proceso FROM AUX_ERR", adDBTimeStamp, {QDateTime(QDate(2024, 5, 7), QTime(7, 8, 9, 10))}},
        {"SELECT DATEADD(day, 1, CAST(fecha AS date)) AS v FROM AUX_ERR", adDBDate, {QDateTime(QDate(2024, 5, 7), QTime(0, 0))}},
        {"SELECT COALESCE(CAST(NULL AS date), CAST(fecha AS date)) AS v FROM AUX_ERR", adDBDate, {dia}},
        {"SELECT CONVERT(varchar(23), fecha, 121) AS v FROM AUX_ERR", adVarChar, {QStringLiteral("2024-05-06 07:08:09.010")}},
        {"SELECT CAST(Error * 100 AS char(2)) AS v FROM AUX_ERR", adChar, {QStringLiteral("* ")}},
        // a whole number is an int field also when it is NULL
        {"SELECT NULLIF(Error, 5) AS v FROM AUX_ERR", adInteger, {QVariant()}},
        {"SELECT CAST(NULL AS int) + 1 AS v", adInteger, {QVariant()}},
        {"SELECT '2011-12-31' AS v", adVarChar, {QStringLiteral("2011-12-31")}},
        {"SELECT CONVERT(varchar(10), fecha, 23) AS v FROM AUX_ERR", adVarChar, {QStringLiteral("2024-05-06")}},
        // UNION: the text branch is read as the login reads it, a number widens to a decimal
        {"SELECT EOMONTH(fecha) v FROM AUX_ERR UNION ALL SELECT '31/12/2011'", adDBDate, {fin2024, fin2011}},
        {"SELECT fecha AS v FROM AUX_ERR UNION ALL SELECT '31/12/2011'", adDBTimeStamp,
         {QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)), fin2011}},
        {"SELECT 1 AS v UNION ALL SELECT 2.5", adNumeric, {1.0, 2.5}},
        {"SELECT v FROM (SELECT Error AS v FROM AUX_ERR UNION ALL SELECT 2.5) x", adNumeric, {5.0, 2.5}},
        {"SELECT SUM(v) AS v FROM (SELECT Saldo AS v FROM AUX_ERR UNION ALL SELECT 2.5) x", adNumeric, {2.5}},
        {"SELECT Error AS v FROM AUX_ERR UNION ALL SELECT '7' ORDER BY Error", adInteger, {5, 7}},
        {"SELECT 1 AS v EXCEPT SELECT '1'", adInteger, {}},
        {"SELECT 'Todos' AS v UNION SELECT Proceso FROM AUX_ERR", adVarChar, {QStringLiteral("p"), QStringLiteral("Todos")}},
    };
    for (const CasoTipado &c : casos) CompruebaColumna(m_cnn, c);
    // The first branch's column keeps its name when its values are converted.
    EXPECT_EQ(m_cnn.Execute(QStringLiteral("SELECT Error FROM AUX_ERR UNION SELECT '7'"))->Fields(0).Name(), QStringLiteral("Error"));
    // A text that is no number where the column is one: the server's 245; dates beside numbers are refused by name.
    struct Falla { const char *sql; long nativo; const char *texto; };
    const Falla fallan[] = {
        {"SELECT Proceso FROM AUX_ERR UNION SELECT 3", 245, "varchar value 'p'"},
        {"SELECT 1 UNION ALL SELECT 'a'", 245, "varchar value 'a'"},
        {"SELECT 1 UNION SELECT EOMONTH(fecha) FROM AUX_ERR", 0, "UNION con columnas de fecha y de número"},
    };
    for (const Falla &f : fallan) {
        EXPECT_NE(NumeroDeError([&] { m_cnn.Execute(QString::fromLatin1(f.sql)); }), 0) << f.sql;
        ASSERT_GE(m_cnn.Errors().Count(), 1) << f.sql;
        if (f.nativo) {
            EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, f.nativo) << f.sql;
        }
        EXPECT_TRUE(m_cnn.Errors().Item(0).Description.contains(QString::fromUtf8(f.texto))) << f.sql << " "
            << m_cnn.Errors().Item(0).Description.toStdString();
    }
}

// Computed decimals and money reach the recordset with the server's type, not as floats: the
// result of +, -, *, /, SUM, CEILING, CAST, CASE and COALESCE, by data type precedence (decimal
// above money above int). A decimal quotient is cut to the scale the server gives it.
TEST_F(RecordsetPrueba, TiposDeDecimalesCalculados)
{
    m_cnn.Execute(QStringLiteral("CREATE TABLE ART (ID int NOT NULL PRIMARY KEY, PRECIO decimal(10,2) NULL, COSTO money NULL, CANT int NULL)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO ART (ID, PRECIO, COSTO, CANT) VALUES (1, 10.50, 1.2345, 100), (2, 7, 0.1, 50)"));
    const CasoTipado casos[] = {
        {"SELECT PRECIO * CANT AS v FROM ART WHERE ID = 1", adNumeric, {1050.0}},
        {"SELECT SUM(PRECIO) AS v FROM ART", adNumeric, {17.5}},
        {"SELECT SUM(COSTO) AS v FROM ART", adCurrency, {1.3345}},
        {"SELECT COSTO * 2 AS v FROM ART WHERE ID = 1", adCurrency, {2.469}},
        {"SELECT COSTO + CANT AS v FROM ART WHERE ID = 1", adCurrency, {101.2345}},
        {"SELECT PRECIO - COSTO AS v FROM ART WHERE ID = 2", adNumeric, {6.9}},
        {"SELECT 10 / 4.0 AS v", adNumeric, {2.5}},
        {"SELECT 10 / 4 AS v", adInteger, {2}},
        {"SELECT CAST(10.555 AS decimal(5,2)) AS v", adNumeric, {10.56}},
        {"SELECT CAST(12.345 AS money) AS v", adCurrency, {12.345}},
        {"SELECT CAST(CANT AS decimal(3,0)) AS v FROM ART WHERE ID = 1", adNumeric, {100.0}},
        {"SELECT ROUND(2.5, 0) AS v", adNumeric, {3.0}},
        {"SELECT CEILING(PRECIO) AS v FROM ART WHERE ID = 1", adNumeric, {11.0}},
        {"SELECT 1.5 AS v", adNumeric, {1.5}},
        {"SELECT CASE WHEN ID = 1 THEN PRECIO ELSE CANT END AS v FROM ART ORDER BY ID", adNumeric, {10.5, 50.0}},
        {"SELECT CASE WHEN ID = 1 THEN COSTO ELSE CANT END AS v FROM ART ORDER BY ID", adCurrency, {1.2345, 50.0}},
        {"SELECT COALESCE(PRECIO, COSTO) AS v FROM ART WHERE ID = 1", adNumeric, {10.5}},
        {"SELECT COSTO AS v FROM ART WHERE ID = 1 UNION ALL SELECT CANT FROM ART WHERE ID = 1", adCurrency, {1.2345, 100.0}},
        {"SELECT (SELECT SUM(COSTO) FROM ART) AS v", adCurrency, {1.3345}},
        {"SELECT x.v FROM (SELECT PRECIO * 2 AS v FROM ART WHERE ID = 1) x", adNumeric, {21.0}},
        // quotients: numeric(8,6), numeric(14,6) (an integer literal beside a decimal has the
        // precision of its digits), PRECIO / CANT numeric(21,13) then / 3 numeric(23,15); a whole
        // decimal is not divided as an integer
        {"SELECT 1 / 3.0 AS v", adNumeric, {0.333333}},
        {"SELECT 2 / 3.0 AS v", adNumeric, {0.666666}},
        {"SELECT -2 / 3.0 AS v", adNumeric, {-0.666666}},
        {"SELECT CAST(1 AS decimal(10,2)) / 3 AS v", adNumeric, {0.333333}},
        {"SELECT PRECIO / 2 AS v FROM ART WHERE ID = 2", adNumeric, {3.5}},
        {"SELECT PRECIO / CANT / 3 AS v FROM ART WHERE ID = 2", adNumeric, {0.046666666666666}},
        {"SELECT 0.3 / 0.1 AS v", adNumeric, {3.0}},
        {"SELECT CAST(1234567.88 AS decimal(10,2)) / 3 AS v", adNumeric, {411522.626666}},
        {"SELECT CAST(CANT AS float) / 3 AS v FROM ART WHERE ID = 1", adDouble, {100.0 / 3}},
        {"SELECT CAST(100 AS money) / 339 * 10000 AS v", adCurrency, {2949.0}},
        // AVG: of a decimal(p, s) a decimal(38, max(s, 6)), of money money, both cut; of an int an int
        {"SELECT AVG(PRECIO) AS v FROM ART", adNumeric, {8.75}},
        {"SELECT AVG(COSTO) AS v FROM ART", adCurrency, {0.6672}},
        {"SELECT AVG(DISTINCT CANT) AS v FROM ART", adInteger, {75}},
        {"SELECT ID FROM ART WHERE PRECIO > (SELECT AVG(PRECIO) FROM ART)", adInteger, {1}},
        // exact sums and products: no more places than the scale of the result
        {"SELECT CAST(0.1 AS decimal(10,1)) + CAST(0.2 AS decimal(10,1)) AS v", adNumeric, {0.3}},
        {"SELECT PRECIO * 1.1 AS v FROM ART WHERE ID = 1", adNumeric, {11.55}},
        {"SELECT ID FROM ART WHERE COSTO + 0.2 = 0.3", adInteger, {2}},
        {"SELECT SUM(COSTO) * 3 - 0.7 AS v FROM ART", adNumeric, {3.3035}},
        {"SELECT CAST(7 AS money) / 2 AS v", adCurrency, {3.5}},
    };
    for (const CasoTipado &c : casos) CompruebaColumna(m_cnn, c);
    // The remainder of decimals would be taken of integers: refused by name.
    EXPECT_NE(NumeroDeError([&] { m_cnn.Execute(QStringLiteral("SELECT PRECIO % 2 AS v FROM ART")); }), 0);
    ASSERT_GE(m_cnn.Errors().Count(), 1);
    EXPECT_TRUE(m_cnn.Errors().Item(0).Description.contains(QStringLiteral("% con números con decimales")))
        << m_cnn.Errors().Item(0).Description.toStdString();
    EXPECT_EQ(m_cnn.Execute(QStringLiteral("SELECT CANT % 7 AS v FROM ART WHERE ID = 1"))->Fields(0).Value(), QVariant(2));
}

// A date column hands out dates only: a text written there in another form (by a write that did
// not convert it) fails by name when read, as a column or as a computed date; once written as a
// date it reads as one.
TEST_F(RecordsetPrueba, FechaGuardadaComoOtroTexto)
{
    sqlite::EjecutaScriptNativo(m_archivo, QStringLiteral("INSERT INTO AUX_ERR (Proceso, fecha, Error) VALUES ('p', '14/12/2026 11:00', 1);"));
    for (const char *sql : {"SELECT Proceso, fecha FROM AUX_ERR", "SELECT MAX(fecha) AS m FROM AUX_ERR",
                            "SELECT (SELECT MAX(fecha) FROM AUX_ERR) AS m"}) {
        EXPECT_NE(NumeroDeError([&] { m_cnn.Execute(QString::fromLatin1(sql)); }), 0) << sql;
        ASSERT_GE(m_cnn.Errors().Count(), 1) << sql;
        const QString d = m_cnn.Errors().Item(0).Description;
        EXPECT_TRUE(d.contains(QStringLiteral("no es una fecha: '14/12/2026 11:00'"))) << sql << " " << d.toStdString();
    }
    EXPECT_EQ(m_cnn.Execute(QStringLiteral("SELECT Proceso FROM AUX_ERR"))->Fields(0).Value(), QVariant(QStringLiteral("p")));
    m_cnn.Execute(QStringLiteral("UPDATE AUX_ERR SET fecha = '14/12/2026 11:00'"));
    auto rs = m_cnn.Execute(QStringLiteral("SELECT MAX(fecha) AS m FROM AUX_ERR"));
    EXPECT_EQ(rs->Fields(0).Type(), adDBTimeStamp);
    EXPECT_EQ(rs->Fields(0).Value(), QVariant(QDateTime(QDate(2026, 12, 14), QTime(11, 0))));
}

// A number literal a double cannot hold is refused by name, never rounded; one it holds exactly
// (whatever its length: the shortest text of a double, a whole number of 64 bits) is kept.
TEST_F(RecordsetPrueba, NumerosQueUnDoubleNoGuarda)
{
    for (const char *sql : {"SELECT CAST(12345678901234567.89 AS decimal(19,2)) AS v", "SELECT 0.12345678901234567 AS v",
                            "UPDATE AUX_ERR SET Error = 1 WHERE Error = 12345678901234567.5"}) {
        EXPECT_NE(NumeroDeError([&] { m_cnn.Execute(QString::fromLatin1(sql)); }), 0) << sql;
        ASSERT_GE(m_cnn.Errors().Count(), 1) << sql;
        EXPECT_TRUE(m_cnn.Errors().Item(0).Description.contains(QStringLiteral("número que un double no guarda sin redondeo")))
            << sql << " " << m_cnn.Errors().Item(0).Description.toStdString();
    }
    struct Caso { const char *sql; QVariant valor; };
    const Caso guardados[] = {
        {"SELECT 0.30000000000000004 AS v", 0.30000000000000004},
        {"SELECT 1234567890.123450000000 AS v", 1234567890.12345},
        {"SELECT 9223372036854775807 AS v", QVariant(qlonglong(9223372036854775807LL))},
        {"SELECT 100000000000000000000 AS v", 1e20},
    };
    for (const Caso &c : guardados) EXPECT_EQ(m_cnn.Execute(QString::fromLatin1(c.sql))->Fields(0).Value(), c.valor) << c.sql;
}

// Cells of every kind and size read back as stored: large numbers, reals, empty and accented texts
// short enough to sit in the cell, longer ones, and texts and blobs too long to keep their length
// beside the cell.
TEST_F(RecordsetPrueba, CeldasDeTodoTipoYLargo)
{
    auto rs = m_cnn.Execute(QStringLiteral(
        "SELECT NULL AS nulo, 1152921504606846976 AS grande, -1152921504606846977 AS negativo, -7 AS chico, 2.5 AS real, "
        "'' AS vacio, 'ñandú' AS acento, 'Posición 12345' AS medio, hex(zeroblob(1500000)) AS largo, zeroblob(2200000) AS blob, zeroblob(3) AS corto"));
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_TRUE(rs->Fields(QStringLiteral("nulo")).Value().isNull());
    EXPECT_EQ(rs->Fields(QStringLiteral("grande")).Value(), QVariant(qlonglong(1152921504606846976LL)));
    EXPECT_EQ(rs->Fields(QStringLiteral("negativo")).Value(), QVariant(qlonglong(-1152921504606846977LL)));
    EXPECT_EQ(rs->Fields(QStringLiteral("chico")).Value(), QVariant(-7));
    EXPECT_EQ(rs->Fields(QStringLiteral("real")).Value(), QVariant(2.5));
    EXPECT_EQ(rs->Fields(QStringLiteral("vacio")).Value(), QVariant(QString()));
    EXPECT_EQ(rs->Fields(QStringLiteral("acento")).Value(), QVariant(QStringLiteral("ñandú")));
    EXPECT_EQ(rs->Fields(QStringLiteral("medio")).Value(), QVariant(QStringLiteral("Posición 12345")));
    EXPECT_EQ(rs->Fields(QStringLiteral("largo")).Value(), QVariant(QString(3000000, QLatin1Char('0'))));
    EXPECT_EQ(rs->Fields(QStringLiteral("blob")).Value(), QVariant(QByteArray(2200000, '\0')));
    EXPECT_EQ(rs->Fields(QStringLiteral("corto")).Value(), QVariant(QByteArray(3, '\0')));
}

// Enough rows to fill several blocks of cells, the later ones in huge pages: every cell reads back
// as stored, texts of every length that fits in the cell and just past it, accented or not.
TEST_F(RecordsetPrueba, MuchasFilasLeidasComoSeGuardaron)
{
    const int filas = 100000;
    auto rs = m_cnn.Execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "SELECT i, substr('abcdefghi', 1 + i % 2, i % 10) AS t, substr('ñaéb€cd', 1, i % 8) AS u FROM n").arg(filas - 1));
    ASSERT_EQ(rs->RecordCount(), filas);
    const QString ascii = QStringLiteral("abcdefghi"), acentos = QStringLiteral("ñaéb€cd");
    int malas = 0;
    for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i) {
        const bool bien = rs->Fields(0).Value() == QVariant(i)
            && rs->Fields(1).Value().toString() == ascii.mid(i % 2, i % 10)
            && rs->Fields(2).Value().toString() == acentos.left(i % 8);
        if (!bien && ++malas < 5) ADD_FAILURE() << "fila " << i << ": " << rs->Fields(1).Value().toString().toStdString();
    }
    EXPECT_EQ(malas, 0);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(0).Value(), QVariant(filas - 1));
}

// The error log row is written with AddNew/Update on "select top 1 * from AUX_ERR".
TEST_F(RecordsetPrueba, AddNewYUpdateEscribenLaFila)
{
    Recordset rs;
    rs.Open(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), &m_cnn, adOpenDynamic, adLockOptimistic, -1);
    rs.AddNew();
    EXPECT_EQ(rs.EditMode(), 2);
    rs.Fields(QStringLiteral("Proceso")).setValue(QStringLiteral("layout"));
    rs.Fields(QStringLiteral("fecha")).setValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    rs.Fields(QStringLiteral("Error")).setValue(-2147217900);
    rs.Fields(QStringLiteral("Sql")).setValue(QStringLiteral("SELECT 'it''s' -- TOP 5 with(nolock)"));
    rs.Update();
    EXPECT_EQ(rs.EditMode(), 0);
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(QStringLiteral("Id")).Value().toInt(), 1);
    rs.Close();

    auto leido = m_cnn.Execute(QStringLiteral("SELECT * FROM AUX_ERR"));
    ASSERT_EQ(leido->RecordCount(), 1);
    EXPECT_EQ(leido->Fields(QStringLiteral("Sql")).Value().toString(), QStringLiteral("SELECT 'it''s' -- TOP 5 with(nolock)"));
    EXPECT_EQ(leido->Fields(QStringLiteral("Error")).Value().toInt(), -2147217900);
    EXPECT_EQ(leido->Fields(QStringLiteral("fecha")).Value().toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    EXPECT_TRUE(leido->Fields(QStringLiteral("PC")).Value().isNull());

    // Read-only recordsets refuse to write.
    EXPECT_EQ(NumeroDeError([&] { leido->AddNew(); }), adErrFeatureNotAvailable);
}

TEST_F(RecordsetPrueba, EditaUnaFilaPorSuClave)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDDEPOSITO, IDPOSICION, POSX FROM MA_POSICIONES WHERE IDPOSICION = 'a01'"), &m_cnn,
            adOpenDynamic, adLockOptimistic);
    rs.Fields(QStringLiteral("POSX")).setValue(33);
    EXPECT_EQ(rs.EditMode(), 1);
    rs.MoveFirst();   // moving saves the pending edit
    EXPECT_EQ(rs.EditMode(), 0);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A01'")), 33);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A'")), 10);

    // The row went away under the recordset: ADO's "row cannot be located".
    m_cnn.Execute(QStringLiteral("DELETE FROM MA_POSICIONES WHERE IDPOSICION='A01'"));
    rs.Fields(QStringLiteral("POSX")).setValue(34);
    EXPECT_EQ(NumeroDeError([&] { rs.Update(); }), adErrRowNotFound);
    rs.CancelUpdate();
    EXPECT_EQ(rs.Fields(QStringLiteral("POSX")).Value().toInt(), 33);
}

// A computed text column is as long as its longest value, in characters, whatever the rows before it.
TEST_F(RecordsetPrueba, ColumnaCalculadaTanLargaComoSuTexto)
{
    m_cnn.Execute(QStringLiteral("CREATE TABLE TEXTOS (K int, T varchar(30))"));
    const struct {
        std::vector<const char *> valores;   // nullptr: Null
        long largo;
    } casos[] = {
        {{"ab", nullptr, "abcde", "abc"}, 5},
        {{nullptr, "a", "ñandúes"}, 7},
        {{"xy", "ñá", "uvw"}, 3},
        {{"desde el principio largo", "z"}, 24},
    };
    for (const auto &c : casos) {
        m_cnn.Execute(QStringLiteral("DELETE FROM TEXTOS"));
        int k = 0;
        for (const char *v : c.valores)
            m_cnn.Execute(QStringLiteral("INSERT INTO TEXTOS (K, T) VALUES (%1, %2)").arg(++k).arg(v ? "'" + QString::fromUtf8(v) + "'" : QStringLiteral("NULL")));
        auto rs = m_cnn.Execute(QStringLiteral("SELECT LTRIM(T) AS C FROM TEXTOS ORDER BY K"));
        EXPECT_EQ(rs->Fields(0).Type(), adVarChar);
        EXPECT_EQ(rs->Fields(0).DefinedSize(), c.largo) << c.valores.front();
    }
}

// A cell read as a number without a QVariant is what Value() gives as a number, for every declared
// type and Null; a text, and anything in an edit, is left to Value().
TEST_F(RecordsetPrueba, ValorNumericoComoValue)
{
    m_cnn.Execute(QStringLiteral("CREATE TABLE NUMEROS (I int, G bigint, B bit, F float, S smallint, V varchar(10), D datetime)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO NUMEROS (I, G, B, F, S, V, D) VALUES (7, 9000000000, 1, 2.5, -3, '12', '13/12/2026')"));
    m_cnn.Execute(QStringLiteral("INSERT INTO NUMEROS (I, G, B, F, S, V, D) VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    m_cnn.Execute(QStringLiteral("INSERT INTO NUMEROS (I, G, B, F, S, V, D) VALUES (-2147483648, -1, 0, 1e300, 0, 'x', NULL)"));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT I, G, B, F, S, V, D, CAST(I AS bigint) * 2 AS E, F / 4 AS R FROM NUMEROS"), &m_cnn, adOpenDynamic, adLockOptimistic);
    int numeros = 0;
    for (; !rs.EOF_(); rs.MoveNext()) {
        for (int c = 0; c < rs.FieldCount(); ++c) {
            const QVariant valor = rs.Fields(c).Value();
            double v = -1;
            if (!rs.Fields(c).ValorNumerico(v)) {
                EXPECT_FALSE(valor.isNull()) << c;
                EXPECT_EQ(valor.typeId() == QMetaType::QString || valor.typeId() == QMetaType::QDateTime, true) << c;
                continue;
            }
            ++numeros;
            EXPECT_EQ(v, valor.isNull() ? 0.0 : valor.toDouble()) << "columna " << c << " " << valor.toString().toStdString();
        }
    }
    EXPECT_EQ(numeros, 3 * 9 - 3);   // two texts and a date aside
    rs.MoveFirst();
    rs.Fields(QStringLiteral("I")).setValue(8);
    double v = 0;
    EXPECT_FALSE(rs.Fields(QStringLiteral("I")).ValorNumerico(v));
    EXPECT_EQ(rs.Fields(QStringLiteral("I")).Value().toInt(), 8);
    rs.CancelUpdate();
}

// A recordset with a computed column writes to the one table its text reads; one that reads two
// tables refuses the write and keeps the edit pending.
TEST_F(RecordsetPrueba, EscribeEnLaTablaQueNombraSuTexto)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDDEPOSITO, IDPOSICION, POSX, POSX + 1 AS SIGUIENTE FROM dbo.[MA_POSICIONES] WHERE IDPOSICION = 'A'"),
            &m_cnn, adOpenDynamic, adLockOptimistic);
    rs.Fields(QStringLiteral("POSX")).setValue(11);
    rs.Update();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A'")), 11);

    Recordset junta;
    junta.Open(QStringLiteral("SELECT P.IDPOSICION, P.POSX, D.DESCRIPCION FROM MA_POSICIONES P JOIN TA_DEPOSITO D "
                              "ON D.IDDEPOSITO = P.IDDEPOSITO WHERE P.IDPOSICION = 'A'"),
               &m_cnn, adOpenDynamic, adLockOptimistic);
    junta.Fields(QStringLiteral("POSX")).setValue(12);
    EXPECT_EQ(NumeroDeError([&] { junta.Update(); }), adErrProvider);
    EXPECT_EQ(m_cnn.Errors().Item(0).Description, QStringLiteral("Insufficient base table information for updating or refreshing."));
    EXPECT_EQ(junta.EditMode(), 1);
    junta.CancelUpdate();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT POSX FROM MA_POSICIONES WHERE IDPOSICION='A'")), 11);
}

// Values written through AddNew/Update convert as the server converts them for their columns.
TEST_F(RecordsetPrueba, AddNewConvierteComoElServidor)
{
    Recordset rs;
    rs.Open(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), &m_cnn, adOpenDynamic, adLockOptimistic, -1);
    rs.AddNew();
    rs.Fields(QStringLiteral("fecha")).setValue(QStringLiteral("13/12/26 18:05"));   // dd/mm/yy hh:mm, dmy
    rs.Fields(QStringLiteral("Activo")).setValue(QStringLiteral("True"));
    rs.Fields(QStringLiteral("Error")).setValue(QStringLiteral("-7"));
    rs.Fields(QStringLiteral("Tipo")).setValue(QStringLiteral(""));
    rs.Update();
    auto leido = m_cnn.Execute(QStringLiteral("SELECT fecha, Activo, Error, Tipo FROM AUX_ERR"));
    EXPECT_EQ(leido->Fields(QStringLiteral("fecha")).Value().toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(18, 5)));
    EXPECT_EQ(leido->Fields(QStringLiteral("Activo")).Value().toBool(), true);
    EXPECT_EQ(leido->Fields(QStringLiteral("Error")).Value().toInt(), -7);
    EXPECT_EQ(leido->Fields(QStringLiteral("Tipo")).Value().toString(), QStringLiteral(" "));   // char(1) padded

    rs.AddNew();
    rs.Fields(QStringLiteral("Error")).setValue(QStringLiteral("114.1875"));
    EXPECT_EQ(NumeroDeError([&] { rs.Update(); }), adErrConversion);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 245);
    rs.CancelUpdate();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")), 1);
}

// Delete removes the current row from its table by its key; a loop of Delete and MoveNext empties it.
TEST_F(RecordsetPrueba, DeleteBorraLaFilaActual)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT IDDEPOSITO, IDPOSICION, POSX FROM MA_POSICIONES ORDER BY IDPOSICION"), &m_cnn, adOpenDynamic,
            adLockOptimistic);
    rs.MoveNext();   // A01
    rs.Delete();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION='A01'")), 0);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES")), 2);
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("IDPOSICION")).Value().toString(), QStringLiteral("B"));

    rs.MoveFirst();
    while (!rs.EOF_()) {
        rs.Delete();
        rs.MoveNext();
    }
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES")), 0);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(NumeroDeError([&] { rs.Delete(); }), adErrNoCurrentRecord);

    Recordset soloLectura;
    soloLectura.Open(QStringLiteral("SELECT * FROM TA_DEPOSITO"), &m_cnn);
    EXPECT_EQ(NumeroDeError([&] { soloLectura.Delete(); }), adErrFeatureNotAvailable);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_DEPOSITO")), 2);
}

// The gateway closes a recordset caught in the middle of an edit with CancelUpdate and Close.
TEST_F(RecordsetPrueba, UnaEdicionFallidaQuedaPendiente)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM MA_POSICIONES_NOTAS"), &m_cnn, adOpenDynamic, adLockOptimistic);
    rs.AddNew();
    rs.Fields(QStringLiteral("IDDEPOSITO")).setValue(QStringLiteral("D1"));
    EXPECT_EQ(NumeroDeError([&] { rs.Update(); }), adErrConstraint);
    EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, 515);
    EXPECT_EQ(NumeroDeError([&] { rs.Close(); }), adErrIllegalOperation);
    rs.CancelUpdate();
    rs.Close();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_POSICIONES_NOTAS")), 0);
}

TEST_F(RecordsetPrueba, SobreviveASuConexion)
{
    Recordset rs;
    {
        ADODB::Connection corta;
        corta.Open(m_cadena);
        rs.Open(QStringLiteral("SELECT * FROM TA_DEPOSITO"), &corta, adOpenDynamic, adLockOptimistic);
    }
    EXPECT_EQ(rs.Fields(QStringLiteral("IDDEPOSITO")).Value().toString(), QStringLiteral("D1"));   // rows stay in memory
    rs.Fields(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("x"));
    EXPECT_EQ(NumeroDeError([&] { rs.Update(); }), adErrInvalidConnection);
}

} // namespace
