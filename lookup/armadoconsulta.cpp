#include "lookup/armadoconsulta.h"

#include "database/textosql.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

#include <cmath>
#include <limits>

namespace ArmadoConsulta {

namespace {

bool Contiene(const QString &texto, const QString &buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

bool EsLetraNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
           || c == QLatin1Char('$');
}

// A whole word at i (letter case ignored).
bool PalabraEn(const QString &sql, qsizetype i, QLatin1String palabra)
{
    if (i > 0 && EsLetraNombre(sql.at(i - 1)))
        return false;
    if (QStringView(sql).mid(i, palabra.size()).compare(palabra, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype fin = i + palabra.size();
    return fin >= sql.size() || !EsLetraNombre(sql.at(fin));
}

// Position of the first keyword (or two-word keyword "x by") outside brackets and quotes.
qsizetype BuscaFuera(const QString &sql, const QList<QLatin1String> &palabras, bool seguidaDeBy)
{
    int nivel = 0;
    QChar comilla;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!comilla.isNull()) {
            if (c == comilla)
                comilla = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            comilla = c;
        } else if (c == QLatin1Char('[')) {
            comilla = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++nivel;
        } else if (c == QLatin1Char(')')) {
            if (nivel > 0)
                --nivel;
        } else if (nivel == 0) {
            for (const QLatin1String &p : palabras) {
                if (!PalabraEn(sql, i, p))
                    continue;
                if (!seguidaDeBy)
                    return i;
                qsizetype j = i + p.size();
                if (j >= sql.size() || !sql.at(j).isSpace())
                    continue;
                while (j < sql.size() && sql.at(j).isSpace())
                    ++j;
                if (PalabraEn(sql, j, QLatin1String("by")))
                    return i;
            }
        }
    }
    return -1;
}

} // namespace

QString EnvuelveCondicion(const QString &where)
{
    if (vb::Trim(where).size() > 1 && !where.startsWith(QLatin1Char('(')))
        return QStringLiteral(" (") + where + QStringLiteral(") ");
    return where;
}

int LimiteFilas(const QString &topConsArt)
{
    double n = 0;
    try {
        n = vb::Val(topConsArt);
    } catch (const std::exception &) {
        n = 0;
    }
    n = std::nearbyint(n);   // half to even, as the runtime rounds
    if (!(n >= 1) || n > std::numeric_limits<int>::max())
        return 1000;
    return static_cast<int>(n);
}

void PartirCola(const QString &sql, QString &base, QString &cola)
{
    const qsizetype p = BuscaFuera(sql, {QLatin1String("order"), QLatin1String("group")}, true);
    if (p < 0) {
        base = sql;
        cola.clear();
        return;
    }
    base = sql.left(p);
    cola = sql.mid(p);
}

bool TieneWhere(const QString &sql)
{
    return BuscaFuera(sql, {QLatin1String("where")}, false) >= 0;
}

QString SentenciaDirecta(const QString &sql, QString &where)
{
    QString sentencia = sql;
    if (Contiene(sentencia, QStringLiteral("V_MA_ARTICULOS")))
        sentencia = plataforma::gUtilidades().ReemplazaVista(sentencia, QStringLiteral("V_MA_ARTICULOS"),
                                                             QStringLiteral("VT_MA_ARTICULOS"));
    if (vb::Trim(where).isEmpty())
        return sentencia;
    if (!Contiene(where, QStringLiteral("WHERE")))
        where = QStringLiteral(" WHERE ") + where;
    QString base, cola;
    PartirCola(sentencia, base, cola);
    if (cola.isEmpty())
        return sentencia + where;
    // The tail keeps a blank of its own in front.
    return base + where + QLatin1Char(' ') + cola;
}

bool SentenciaMascara(const CargaConsultaRegistro &registro, int filas, const QString &where,
                      QString &campoBusqueda, QString &sql)
{
    auto limpia = [](QString texto) {
        texto.remove(QChar(0));
        texto.remove(QChar(0xFF));
        return vb::Trim(texto);
    };
    QString tabla = limpia(registro.Tabla);
    QString columnas = vb::Trim(QString(registro.Columnas).replace(QLatin1Char('|'), QLatin1Char(',')));
    if (columnas.startsWith(QLatin1Char(',')))
        columnas.remove(0, 1);
    if (columnas.endsWith(QLatin1Char(',')))
        columnas.chop(1);
    if (vb::Trim(columnas).isEmpty())
        columnas = QStringLiteral("*");
    if (campoBusqueda.isEmpty()) {
        if (!columnas.contains(QLatin1Char(',')))
            return false;
        campoBusqueda = columnas.left(columnas.indexOf(QLatin1Char(',')));
    }
    QString condicion = limpia(registro.Extra);
    if (condicion.isEmpty() && !vb::Trim(where).isEmpty())
        condicion = where;
    if (vb::IgualesTexto(tabla, QStringLiteral("VT_PROVEEDORES")) || vb::IgualesTexto(tabla, QStringLiteral("VT_CLIENTES"))) {
        if (vb::Trim(condicion).isEmpty())
            condicion = QStringLiteral("Dada_De_Baja = 0");
    } else if (vb::IgualesTexto(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
        tabla = QStringLiteral("VT_MA_ARTICULOS");
        if (vb::Trim(condicion).isEmpty())
            condicion = QStringLiteral("SUSPENDIDO = 0");
    }
    const QString w = vb::Trim(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ");
    const QString top = QStringLiteral("SELECT TOP ") + QString::number(filas) + QLatin1Char(' ');
    if (!campoBusqueda.isEmpty())
        sql = top + columnas + QStringLiteral(" FROM ") + tabla + QStringLiteral("  with(nolock) ") + w + condicion
              + QStringLiteral(" ORDER BY ") + campoBusqueda;
    else
        sql = top + columnas + QStringLiteral(" FROM ") + tabla + QStringLiteral(" with(nolock) ") + w + condicion;
    return true;
}

bool ColumnasFijas(const QString &tabla, QString &columnas, QString &campoBusqueda)
{
    struct Fija {
        const char *tabla, *columnas, *busqueda;
    };
    static const Fija kFijas[] = {
        {"V_TA_Unidad", "Descripcion,IdUnidad,", "IdUnidad"},
        {"V_TA_DEPOSITO", "Descripcion,Unidad,IdDeposito,", "IdDeposito"},
        {"V_TA_STATUS", "Descripcion,Tipo,CodigoEstado,", "CodigoEstado"},
    };
    const QString nombre = vb::Trim(tabla);
    for (const Fija &f : kFijas) {
        if (vb::IgualesTexto(nombre, QLatin1String(f.tabla))) {
            columnas = QLatin1String(f.columnas);
            campoBusqueda = QLatin1String(f.busqueda);
            return true;
        }
    }
    return false;
}

QString ColumnasPropias(const QString &tabla, const QStringList &campos, QString &campoBusqueda)
{
    static const QStringList kOmitidos = {QStringLiteral("ID"), QStringLiteral("FECHAHORA_MODIFICACION"),
                                          QStringLiteral("FECHAHORA_GRABACION")};
    static const QStringList kDescripciones = {QStringLiteral("DESCRIPCION"), QStringLiteral("NOMBRE"),
                                               QStringLiteral("DETALLE")};
    const QString nombre = vb::Trim(tabla);
    const bool conservaOmitidos = vb::IgualesTexto(nombre, QStringLiteral("v_mv_mutuales"))
                                  || vb::IgualesTexto(nombre, QStringLiteral("V_MV_TROPA_STOCK"));
    QString columnas;
    for (const QString &f : campos) {
        if (kOmitidos.contains(f, Qt::CaseInsensitive)) {
            if (conservaOmitidos) {
                columnas = f + QLatin1Char(',') + columnas;
                campoBusqueda = f;
            }
        } else if (kDescripciones.contains(f, Qt::CaseInsensitive)) {
            columnas = f + QLatin1Char(',') + columnas;
            campoBusqueda = f;
        } else {
            if (vb::Trim(columnas).isEmpty())
                campoBusqueda = f;
            columnas = f + QLatin1Char(',') + columnas;
        }
    }
    return columnas;
}

QString SentenciaPropia(const QString &tabla, const QString &columnas, int filas, const QString &where,
                        const QString &campoBusqueda)
{
    QString lista = columnas;
    if (vb::Trim(lista).isEmpty())
        lista = QStringLiteral(" * ");
    else
        lista.chop(1);
    const QString condicion = QLatin1Char(' ') + where;
    const QString w = vb::Trim(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ");
    return QStringLiteral("SELECT TOP ") + QString::number(filas) + QLatin1Char(' ') + lista + QStringLiteral(" FROM ")
           + tabla + w + condicion + QStringLiteral(" ORDER BY ") + campoBusqueda;
}

QString AgregaFiltro(const QString &sql, const QString &columna, const QString &patron, QString &base, QString &cola)
{
    PartirCola(sql, base, cola);
    const QString union_ = TieneWhere(base) ? QStringLiteral(" and ") : QStringLiteral(" where ");
    return base + union_ + columna + QStringLiteral(" like ") + textosql::ComillaSQL(patron) + QLatin1Char(' ') + cola;
}

QString PatronBusqueda(QString &texto, bool contiene)
{
    if (contiene)
        return QLatin1Char('%') + QString(texto).replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%');
    texto.replace(QLatin1Char('*'), QLatin1Char('%'));
    return texto + QLatin1Char('%');
}

} // namespace ArmadoConsulta
