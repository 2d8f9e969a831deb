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

bool MismoCodigo(QStringView a, QStringView b)
{
    auto sinBlancos = [](QStringView s) {
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        return s;
    };
    return sinBlancos(a).compare(sinBlancos(b), Qt::CaseInsensitive) == 0;
}

bool CodigoAceptable(const QString &codigo, int largo)
{
    if (codigo.size() != largo || largo <= 0)
        return false;
    static const QString puntuacion = QStringLiteral("!#$&()*+,./:;<=>?@{|}~");
    for (QChar c : codigo) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        const bool letraLatina = u >= 0xC0 && u <= 0xFF && c.isLetter();   // accented letters, Ñ
        if (!ascii && !letraLatina && !puntuacion.contains(c))
            return false;
    }
    return true;
}

QString PrefijoLike(const QString &codigo)
{
    QString r;
    r.reserve(codigo.size() + 8);
    for (QChar c : codigo) {
        // "]" and "^" mean something only inside brackets: alone they stand for themselves.
        if (c == u'%' || c == u'_' || c == u'[') {
            r += u'[';
            r += c;
            r += u']';
        } else {
            r += c;
        }
    }
    return r;
}

double Entero(double valor)
{
    return std::nearbyint(valor);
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
