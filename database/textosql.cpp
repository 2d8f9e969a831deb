#include "database/textosql.h"

#include <QRegularExpression>
#include <QStringList>

namespace textosql {

QString ComillaSQL(const QString &valor)
{
    QString doblado = valor;
    doblado.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doblado + QLatin1Char('\'');
}

QString FechaSQL(const QDateTime &fecha)
{
    return QLatin1Char('\'') + fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('\'');
}

bool LeeFecha(const QString &texto, QDateTime *fecha)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    static const QRegularExpression diaPrimero(QStringLiteral(
        "^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression anioPrimero(QStringLiteral(
        "^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\.\\d+)?)?$"));
    int d = 0, m = 0, a = 0, hh = 0, mi = 0, ss = 0;
    QRegularExpressionMatch r = anioPrimero.match(t);
    if (r.hasMatch()) {
        a = r.captured(1).toInt();
        m = r.captured(2).toInt();
        d = r.captured(3).toInt();
    } else {
        r = diaPrimero.match(t);
        if (!r.hasMatch())
            return false;
        d = r.captured(1).toInt();
        m = r.captured(2).toInt();
        a = r.captured(3).toInt();
        if (r.captured(3).size() == 2)
            a += a < 30 ? 2000 : 1900;   // two-digit years as the runtime windows them
    }
    hh = r.captured(4).toInt();
    mi = r.captured(5).toInt();
    ss = r.captured(6).toInt();
    const QDate dia(a, m, d);
    const QTime hora(hh, mi, ss);
    if (!dia.isValid() || !hora.isValid())
        return false;
    if (fecha)
        *fecha = QDateTime(dia, hora);
    return true;
}

int CuentaPalabras(const QString &texto)
{
    return static_cast<int>(texto.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

bool EsBlanco(const QString &texto)
{
    return texto.trimmed().isEmpty();
}

} // namespace textosql
