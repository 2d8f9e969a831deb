#include "platform/carpetaprograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef LD_NOMBRE_PROGRAMA
#define LD_NOMBRE_PROGRAMA "layoutdepositos"
#endif

namespace plataforma {

namespace {

QString &CarpetaFijada()
{
    static QString carpeta;
    return carpeta;
}

QString ConBarra(const QString &carpeta)
{
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/');
}

QString Une(const QString &base, const QString &nombre)
{
    if (base.isEmpty())
        return nombre;
    return ConBarra(base) + nombre;
}

// The entry of the folder whose name equals the component without regard to case.
QString BuscaEnCarpeta(const QString &carpeta, const QString &componente)
{
    const QString exacta = Une(carpeta, componente);
    if (QFileInfo::exists(exacta))
        return exacta;
    const QDir dir(carpeta.isEmpty() ? QStringLiteral(".") : carpeta);
    const QStringList entradas = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entrada : entradas) {
        if (entrada.compare(componente, Qt::CaseInsensitive) == 0)
            return Une(carpeta, entrada);
    }
    return QString();
}

} // namespace

QString NombrePrograma()
{
    return QStringLiteral(LD_NOMBRE_PROGRAMA);
}

QString CarpetaPrograma()
{
    if (!CarpetaFijada().isEmpty())
        return ConBarra(NormalizaRuta(CarpetaFijada()));
    const QString entorno = qEnvironmentVariable("LD_CARPETA_PROGRAMA").trimmed();
    if (!entorno.isEmpty())
        return ConBarra(NormalizaRuta(entorno));
    if (QCoreApplication::instance())
        return ConBarra(QCoreApplication::applicationDirPath());
    return ConBarra(QDir::currentPath());
}

void EstableceCarpetaPrograma(const QString &carpeta)
{
    CarpetaFijada() = carpeta.trimmed();
}

QString RutaPrograma(const QString &nombre)
{
    return BuscaArchivoSinMayusculas(CarpetaPrograma(), nombre);
}

QString NormalizaRuta(const QString &ruta)
{
    QString resultado;
    resultado.reserve(ruta.size());
    for (const QChar c : ruta) {
        const QChar s = (c == QLatin1Char('\\')) ? QLatin1Char('/') : c;
        if (s == QLatin1Char('/') && resultado.endsWith(QLatin1Char('/')))
            continue;
        resultado.append(s);
    }
    return resultado;
}

QString BuscaArchivoSinMayusculas(const QString &carpeta, const QString &nombre)
{
    const QString nombreNormal = NormalizaRuta(nombre);
    const QString carpetaNormal = NormalizaRuta(carpeta);
    const bool absoluto = nombreNormal.startsWith(QLatin1Char('/'));
    const QString plana = absoluto ? nombreNormal : Une(carpetaNormal, nombreNormal);
    if (nombreNormal.isEmpty() || QFileInfo::exists(plana))
        return plana;

    // Start from the given folder when it exists as written; otherwise every component,
    // the folder's included, is looked up.
    QString actual;
    QString resto;
    if (absoluto) {
        actual = QStringLiteral("/");
        resto = nombreNormal.mid(1);
    } else if (carpetaNormal.isEmpty() || QFileInfo(carpetaNormal).isDir()) {
        actual = carpetaNormal;
        resto = nombreNormal;
    } else if (carpetaNormal.startsWith(QLatin1Char('/'))) {
        actual = QStringLiteral("/");
        resto = plana.mid(1);
    } else {
        resto = plana;
    }

    const QStringList componentes = resto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &componente : componentes) {
        const QString encontrada = BuscaEnCarpeta(actual, componente);
        if (encontrada.isEmpty())
            return plana;
        actual = encontrada;
    }
    return actual;
}

bool ExisteArchivo(const QString &ruta)
{
    if (ruta.trimmed().isEmpty())
        return false;
    return QFileInfo::exists(BuscaArchivoSinMayusculas(QString(), ruta));
}

} // namespace plataforma
