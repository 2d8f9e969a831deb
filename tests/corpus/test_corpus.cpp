// Runs every SQL text of the corpus through ADODB::Connection on a fresh copy of the demo
// database and compares the outcome with what the server answers.
#include "ado/adodb.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"
#include "tests/corpus/corpus.h"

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

class Corpus : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite()
    {
        schema::RegistraProcedimientos();
        s_carpeta = std::make_unique<QTemporaryDir>();
        s_modelo = s_carpeta->filePath(QStringLiteral("modelo.db"));
        schema::CreaBaseDemo(s_modelo);
    }
    static void TearDownTestSuite() { s_carpeta.reset(); }

    void SetUp() override
    {
        const QString copia = s_carpeta->filePath(QStringLiteral("corpus%1.db").arg(GetParam()));
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(s_modelo, copia));
        m_cnn.Open(QStringLiteral("Data Source=sqlite:") + copia);
    }

    ADODB::Connection m_cnn;
    static std::unique_ptr<QTemporaryDir> s_carpeta;
    static QString s_modelo;
};

std::unique_ptr<QTemporaryDir> Corpus::s_carpeta;
QString Corpus::s_modelo;

TEST_P(Corpus, DaElResultadoDelServidor)
{
    const corpus::Entrada &entrada = Entradas()[GetParam()];
    if (!entrada.omitir.isEmpty())
        GTEST_SKIP() << entrada.omitir.toStdString();
    corpus::CompruebaEntrada(m_cnn, entrada);
}

std::string NombrePrueba(const ::testing::TestParamInfo<size_t> &info)
{
    return Entradas()[info.param].nombre.toStdString();
}

std::vector<size_t> Indices()
{
    std::vector<size_t> v(Entradas().size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}

INSTANTIATE_TEST_SUITE_P(Sentencias, Corpus, ::testing::ValuesIn(Indices()), NombrePrueba);

} // namespace
