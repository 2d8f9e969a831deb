#include "diagram/layout_diagrama.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

namespace Layout_Diagrama {

long SiguienteOrdenZ()
{
    static long orden = 0;
    return ++orden;
}

int ValorCodigo(const QString &tag, int largo)
{
    const QString parte = vb::Right(tag, qMax(0, largo));
    // Only a run of leading digits counts: "A1" is 0, " 7" is 7.
    static const QRegularExpression numero(QStringLiteral("^ *([0-9]+)"));
    const QRegularExpressionMatch m = numero.match(parte);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong valor = m.captured(1).toLongLong(&ok);
    if (!ok || valor > 32767)
        return -1;
    return int(valor);
}

QString PropuestaCodigo(int mayor, int largo)
{
    if (largo <= 0)
        return QString();
    return vb::Right(QString(largo, QLatin1Char('0')) + QString::number(mayor + 1), largo);
}

bool CodigoAceptable(const QString &codigo, int largo)
{
    if (codigo.size() != largo || largo <= 0)
        return false;
    static const QString prohibidos = QStringLiteral(" '\"-%_");
    for (QChar c : codigo)
        if (prohibidos.contains(c) || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QPointF OrigenTextoCentrado(double anchoCaja, double altoCaja, double anchoTexto, double altoTexto)
{
    const double x = anchoCaja / 2 - anchoTexto / 2;
    const double y = std::nearbyint(altoCaja / 2 - altoTexto / 2);  // default rounding: half to even
    return QPointF(x, y);
}

QFont FuenteElemento()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    return f;
}

QFont FuenteNota()
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(9);
    return f;
}

QFont FuenteStock()
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    return f;
}

double AnchoTexto(const QFont &fuente, const QString &texto)
{
    return QFontMetricsF(fuente).horizontalAdvance(texto);
}

double AltoTexto(const QFont &fuente, const QString &)
{
    return QFontMetricsF(fuente).height();
}

long ColorAleatorio(const FuenteAleatoria &aleatorio, int azulMaximo)
{
    const float r1 = aleatorio();
    const float r2 = aleatorio();
    const float r3 = aleatorio();
    const long rojo = vb::CLng(double(r1 * 255.0f));
    const long verde = vb::CLng(double(r2 * 255.0f));
    const long azul = vb::CLng(double(r3 * float(azulMaximo)));
    return rojo + verde * 256 + azul * 65536;
}

} // namespace Layout_Diagrama
