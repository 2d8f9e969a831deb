// The SQL corpus of the embedded provider, run through unixODBC and the SQLite ODBC driver:
// each entry on a fresh copy of the demo database, compared with what the server answers.
#include "ado/adodb.h"
#include "ado/odbcproveedor.h"
#include "tests/corpus/corpus.h"
#include "tests/odbc/basesodbc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const std::vector<corpus::Entrada> &Entradas()
{
    static const std::vector<corpus::Entrada> entradas = corpus::LeeCorpus(QStringLiteral(CORPUS_ARCHIVO));
    return entradas;
}

// Numbers compare by value, NULL only with {null}, anything else by its text.
bool Coincide(const QVariant &valor, const QString &esperado)
{
    if (esperado == QLatin1String("{null}"))
        return valor.isNull();
    if (valor.isNull())
        return false;
    switch (valor.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: {
        bool ok = false;
        const double e = esperado.toDouble(&ok);
        return ok && std::abs(e - valor.toDouble()) < 1e-9;
    }
    default:
        return valor.toString() == esperado;
    }
}

class CorpusOdbc : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite()
    {
        pruebasodbc::Prepara();
        s_carpeta = std::make_unique<QTemporaryDir>();
        s_modelo = s_carpeta->filePath(QStringLiteral("modelo.base"));
        pruebasodbc::CreaBaseDemo(s_modelo);
    }
    static void TearDownTestSuite() { s_carpeta.reset(); }

    void SetUp() override
    {
        const QString copia = s_carpeta->filePath(QStringLiteral("corpus%1.base").arg(GetParam()));
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(s_modelo, copia));
        m_cnn.Open(pruebasodbc::Cadena(copia));
        ASSERT_NE(dynamic_cast<ADODB::OdbcProveedor *>(m_cnn.provider()), nullptr);
        ASSERT_EQ(m_cnn.Dialect(), QStringLiteral("SQLITE"));
    }

    ADODB::Connection m_cnn;
    static std::unique_ptr<QTemporaryDir> s_carpeta;
    static QString s_modelo;
};

std::unique_ptr<QTemporaryDir> CorpusOdbc::s_carpeta;
QString CorpusOdbc::s_modelo;

void CompruebaFilas(ADODB::Recordset &rs, const corpus::Paso &paso)
{
    ASSERT_EQ(rs.State(), ADODB::adStateOpen) << "la sentencia no devolvió filas";
    std::vector<QVariantList> obtenidas;
    for (; !rs.EOF_(); rs.MoveNext()) {
        QVariantList fila;
        for (const QString &c : paso.columnas)
            fila << rs.Fields(c).Value();
        obtenidas.push_back(fila);
    }
    ASSERT_EQ(obtenidas.size(), paso.filas.size());
    std::vector<bool> usada(obtenidas.size(), false);
    for (size_t i = 0; i < paso.filas.size(); ++i) {
        const QStringList &esperada = paso.filas[i];
        auto coincide = [&](const QVariantList &f) {
            for (int c = 0; c < esperada.size(); ++c)
                if (!Coincide(f[c], esperada[c]))
                    return false;
            return true;
        };
        bool hallada = false;
        if (!paso.desordenado) {
            hallada = coincide(obtenidas[i]);
        } else {
            for (size_t j = 0; j < obtenidas.size() && !hallada; ++j)
                if (!usada[j] && coincide(obtenidas[j]))
                    usada[j] = hallada = true;
        }
        EXPECT_TRUE(hallada) << "fila " << i + 1 << ": " << esperada.join('|').toStdString();
    }
}

TEST_P(CorpusOdbc, DaElResultadoDelServidor)
{
    const corpus::Entrada &entrada = Entradas()[GetParam()];
    if (!entrada.omitir.isEmpty())
        GTEST_SKIP() << entrada.omitir.toStdString();
    int numero = 0;
    for (const corpus::Paso &paso : entrada.pasos) {
        SCOPED_TRACE(QStringLiteral("paso %1: %2").arg(++numero).arg(paso.sql).toStdString());
        m_cnn.Errors().Clear();
        long afectados = -2;
        std::shared_ptr<ADODB::Recordset> rs;
        bool fallo = false;
        QString descripcion;
        try {
            rs = m_cnn.Execute(paso.sql, &afectados);
        } catch (const plataforma::ErrorVB &e) {
            fallo = true;
            descripcion = e.Description;
        }
        if (paso.esperado == corpus::Paso::Error) {
            ASSERT_TRUE(fallo) << "se esperaba un error";
            if (!paso.cualquierError) {
                ASSERT_GT(m_cnn.Errors().Count(), 0);
                EXPECT_EQ(m_cnn.Errors().Item(0).NativeError, paso.numero) << descripcion.toStdString();
            }
            continue;
        }
        ASSERT_FALSE(fallo) << descripcion.toStdString();
        if (paso.esperado == corpus::Paso::Filas) {
            ASSERT_TRUE(rs);
            CompruebaFilas(*rs, paso);
        } else if (paso.esperado == corpus::Paso::Cantidad) {
            ASSERT_TRUE(rs);
            ASSERT_EQ(rs->State(), ADODB::adStateOpen);
            EXPECT_EQ(rs->RecordCount(), paso.numero);
        } else if (paso.esperado == corpus::Paso::Afectados) {
            EXPECT_EQ(afectados, paso.numero);
        }
    }
}

std::vector<size_t> Indices()
{
    std::vector<size_t> v(Entradas().size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}

INSTANTIATE_TEST_SUITE_P(Sentencias, CorpusOdbc, ::testing::ValuesIn(Indices()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return Entradas()[info.param].nombre.toStdString(); });

} // namespace
