// Runs every SQL text of the corpus through ADODB::Connection on a fresh copy of the demo
// database and compares the outcome with what the server answers.
#include "ado/adodb.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"
#include "tests/corpus/corpus.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const std::vector<corpus::Entrada> &Entradas()
{
    static const std::vector<corpus::Entrada> entradas = corpus::LeeCorpus(QStringLiteral(CORPUS_ARCHIVO));
    return entradas;
}

bool EsNumerico(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// A cell matches when both are NULL, when a bit reads as the expected 1 or 0, when both read as
// the same number (the value is numeric), or when the texts are equal.
bool Coincide(const QVariant &valor, const QString &esperado)
{
    if (esperado == QLatin1String("{null}"))
        return valor.isNull();
    if (valor.isNull())
        return false;
    if (valor.typeId() == QMetaType::Bool)   // a bit column: 1 reads as True, 0 as False
        return esperado == (valor.toBool() ? QLatin1String("1") : QLatin1String("0"));
    if (EsNumerico(valor)) {
        bool ok = false;
        const double e = esperado.toDouble(&ok);
        return ok && std::abs(e - valor.toDouble()) < 1e-9;
    }
    return valor.toString() == esperado;
}

QString Texto(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("{null}") : v.toString();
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

void CompruebaFilas(ADODB::Recordset &rs, const corpus::Paso &paso)
{
    ASSERT_EQ(rs.State(), ADODB::adStateOpen) << "la sentencia no devolvió filas";
    std::vector<QVariantList> obtenidas;
    while (!rs.EOF_()) {
        QVariantList fila;
        for (const QString &c : paso.columnas)
            fila << rs.Fields(c).Value();
        obtenidas.push_back(fila);
        rs.MoveNext();
    }
    ASSERT_EQ(obtenidas.size(), paso.filas.size());
    std::vector<bool> usada(obtenidas.size(), false);
    for (size_t i = 0; i < paso.filas.size(); ++i) {
        const QStringList &esperada = paso.filas[i];
        auto coincideFila = [&](const QVariantList &f) {
            for (int c = 0; c < esperada.size(); ++c)
                if (!Coincide(f[c], esperada[c]))
                    return false;
            return true;
        };
        if (!paso.desordenado) {
            QStringList textos;
            for (const QVariant &v : obtenidas[i])
                textos << Texto(v);
            EXPECT_TRUE(coincideFila(obtenidas[i]))
                << "fila " << i + 1 << ": se esperaba " << esperada.join('|').toStdString()
                << ", se obtuvo " << textos.join('|').toStdString();
            continue;
        }
        bool hallada = false;
        for (size_t j = 0; j < obtenidas.size() && !hallada; ++j) {
            if (!usada[j] && coincideFila(obtenidas[j]))
                usada[j] = hallada = true;
        }
        EXPECT_TRUE(hallada) << "falta la fila " << esperada.join('|').toStdString();
    }
}

TEST_P(Corpus, DaElResultadoDelServidor)
{
    const corpus::Entrada &entrada = Entradas()[GetParam()];
    if (!entrada.omitir.isEmpty())
        GTEST_SKIP() << entrada.omitir.toStdString();
    int numeroPaso = 0;
    for (const corpus::Paso &paso : entrada.pasos) {
        ++numeroPaso;
        SCOPED_TRACE(QStringLiteral("paso %1: %2").arg(numeroPaso).arg(paso.sql).toStdString());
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
        switch (paso.esperado) {
        case corpus::Paso::Filas:
            ASSERT_TRUE(rs);
            CompruebaFilas(*rs, paso);
            break;
        case corpus::Paso::Cantidad: {
            ASSERT_TRUE(rs);
            ASSERT_EQ(rs->State(), ADODB::adStateOpen);
            long n = 0;
            for (; !rs->EOF_(); rs->MoveNext())
                ++n;
            EXPECT_EQ(n, paso.numero);
            break;
        }
        case corpus::Paso::Afectados:
            EXPECT_EQ(afectados, paso.numero);
            break;
        default:
            break;
        }
    }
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
