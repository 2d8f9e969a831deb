#include "tests/corpus/corpus.h"

#include "ado/adodb.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <stdexcept>
#include <cmath>
#include <gtest/gtest.h>

namespace corpus {
namespace {

[[noreturn]] void Falla(const QString &archivo, int linea, const QString &mensaje)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(archivo).arg(linea).arg(mensaje).toStdString());
}

// Closes the sql text of a step: trailing empty lines dropped, lines joined as asked.
void CierraSql(Paso &paso, QStringList &lineas, const QString &union_)
{
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    QStringList desescapadas;
    for (const QString &l : lineas)
        desescapadas << Desescapa(l);
    paso.sql = desescapadas.join(union_);
    lineas.clear();
}

} // namespace

QString Desescapa(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1String("{sp}"), QLatin1String(" "));
    t.replace(QLatin1String("{cr}"), QLatin1String("\r"));
    t.replace(QLatin1String("{lf}"), QLatin1String("\n"));
    return t;
}

std::vector<Entrada> LeeCorpus(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("no se puede leer " + archivo).toStdString());
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);

    std::vector<Entrada> entradas;
    enum Seccion { Fuera, Sql, FilasCabecera, FilasDatos } seccion = Fuera;
    QStringList lineasSql;
    QString union_ = QStringLiteral("\r\n");
    int numeroLinea = 0;

    auto pasoActual = [&]() -> Paso & { return entradas.back().pasos.back(); };
    auto cierraSeccion = [&]() {
        if (seccion == Sql)
            CierraSql(pasoActual(), lineasSql, union_);
        seccion = Fuera;
    };

    while (!in.atEnd()) {
        const QString linea = in.readLine();
        ++numeroLinea;
        if (linea.startsWith(QLatin1String("=== "))) {
            cierraSeccion();
            entradas.push_back(Entrada{linea.mid(4).trimmed(), QString(), {}});
            continue;
        }
        if (linea.startsWith(QLatin1String("--- "))) {
            cierraSeccion();
            if (entradas.empty())
                Falla(archivo, numeroLinea, QStringLiteral("directiva fuera de una entrada"));
            const QStringList partes = linea.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString directiva = partes.value(0);
            const QString argumento = partes.value(1);
            Entrada &entrada = entradas.back();
            if (directiva == QLatin1String("refused")) {
                entrada.rechazo = linea.mid(linea.indexOf(QLatin1String("refused")) + 8).trimmed();
                continue;
            }
            if (directiva == QLatin1String("skip")) {
                entrada.omitir = linea.mid(linea.indexOf(QLatin1String("skip")) + 5).trimmed();
                continue;
            }
            if (directiva == QLatin1String("sql")) {
                entrada.pasos.push_back(Paso{});
                union_ = argumento == QLatin1String("cr") ? QStringLiteral("\r")
                       : argumento == QLatin1String("lf") ? QStringLiteral("\n")
                                                          : QStringLiteral("\r\n");
                seccion = Sql;
                continue;
            }
            if (entrada.pasos.empty() || pasoActual().esperado != Paso::Ninguno)
                Falla(archivo, numeroLinea, QStringLiteral("resultado sin sentencia"));
            Paso &paso = pasoActual();
            bool ok = true;
            if (directiva == QLatin1String("rows")) {
                paso.esperado = Paso::Filas;
                paso.desordenado = argumento == QLatin1String("unordered");
                seccion = FilasCabecera;
            } else if (directiva == QLatin1String("count")) {
                paso.esperado = Paso::Cantidad;
                paso.numero = argumento.toLong(&ok);
            } else if (directiva == QLatin1String("affected")) {
                paso.esperado = Paso::Afectados;
                paso.numero = argumento.toLong(&ok);
            } else if (directiva == QLatin1String("error")) {
                paso.esperado = Paso::Error;
                paso.cualquierError = argumento == QLatin1String("any");
                if (!paso.cualquierError)
                    paso.numero = argumento.toLong(&ok);
            } else if (directiva == QLatin1String("ok")) {
                paso.esperado = Paso::Correcto;
            } else {
                Falla(archivo, numeroLinea, QStringLiteral("directiva desconocida: ") + directiva);
            }
            if (!ok)
                Falla(archivo, numeroLinea, QStringLiteral("número incorrecto: ") + argumento);
            continue;
        }
        switch (seccion) {
        case Sql:
            lineasSql << linea;
            break;
        case FilasCabecera:
            pasoActual().columnas = linea.split(QLatin1Char('|'));
            seccion = FilasDatos;
            break;
        case FilasDatos:
            if (linea.isEmpty()) {
                seccion = Fuera;
            } else {
                QStringList celdas;
                for (const QString &c : linea.split(QLatin1Char('|')))
                    celdas << Desescapa(c);
                if (celdas.size() != pasoActual().columnas.size())
                    Falla(archivo, numeroLinea, QStringLiteral("la fila no tiene tantas celdas como columnas"));
                pasoActual().filas.push_back(celdas);
            }
            break;
        case Fuera:
            if (!linea.trimmed().isEmpty() && !linea.startsWith(QLatin1Char('#')))
                Falla(archivo, numeroLinea, QStringLiteral("texto fuera de una sección"));
            break;
        }
    }
    cierraSeccion();
    for (const Entrada &e : entradas)
        for (const Paso &p : e.pasos)
            if (p.esperado == Paso::Ninguno)
                throw std::runtime_error(("entrada sin resultado esperado: " + e.nombre).toStdString());
    return entradas;
}


namespace {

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
    if (valor.typeId() == QMetaType::QDateTime) {
        const QString formato = esperado.size() > 19 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                              : esperado.size() == 10 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
        return valor.toDateTime() == QDateTime::fromString(esperado, formato);
    }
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

} // namespace

void CompruebaEntrada(ADODB::Connection &cnn, const Entrada &entrada, bool embebido)
{
    const bool rechazada = embebido && !entrada.rechazo.isEmpty();
    int numeroPaso = 0;
    for (const corpus::Paso &paso : entrada.pasos) {
        ++numeroPaso;
        SCOPED_TRACE(QStringLiteral("paso %1: %2").arg(numeroPaso).arg(paso.sql).toStdString());
        cnn.Errors().Clear();
        long afectados = -2;
        std::shared_ptr<ADODB::Recordset> rs;
        bool fallo = false;
        QString descripcion;
        try {
            rs = cnn.Execute(paso.sql, &afectados);
        } catch (const plataforma::ErrorVB &e) {
            fallo = true;
            descripcion = e.Description;
        }
        if (rechazada && fallo) {   // the embedded engine names what it does not carry out
            EXPECT_TRUE(descripcion.contains(entrada.rechazo, Qt::CaseInsensitive))
                << "se esperaba un rechazo que nombre " << entrada.rechazo.toStdString() << ", se obtuvo: " << descripcion.toStdString();
            return;
        }
        if (paso.esperado == corpus::Paso::Error) {
            ASSERT_TRUE(fallo) << "se esperaba un error";
            if (!paso.cualquierError) {
                ASSERT_GT(cnn.Errors().Count(), 0);
                EXPECT_EQ(cnn.Errors().Item(0).NativeError, paso.numero) << descripcion.toStdString();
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
    EXPECT_FALSE(rechazada) << "se esperaba el rechazo de " << entrada.rechazo.toStdString();
}

} // namespace corpus
