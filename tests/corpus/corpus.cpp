#include "tests/corpus/corpus.h"

#include <QFile>
#include <QTextStream>
#include <stdexcept>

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

} // namespace corpus
