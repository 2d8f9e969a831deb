// The SQL corpus of the embedded provider, run through unixODBC and the SQLite ODBC driver:
// each entry on a fresh copy of the demo database, compared with what the server answers.
#include "ado/adodb.h"
#include "ado/odbc/odbcproveedor.h"
#include "tests/corpus/corpus.h"
#include "tests/odbc/basesodbc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const std::vector<corpus::Entrada> &Entradas()
{
    static const std::vector<corpus::Entrada> entradas = corpus::LeeCorpus(QStringLiteral(CORPUS_ARCHIVO));
    return entradas;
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

TEST_P(CorpusOdbc, DaElResultadoDelServidor)
{
    const corpus::Entrada &entrada = Entradas()[GetParam()];
    if (!entrada.omitir.isEmpty())
        GTEST_SKIP() << entrada.omitir.toStdString();
    corpus::CompruebaEntrada(m_cnn, entrada);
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
