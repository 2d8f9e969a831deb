#include "database/reescrituraoracle.h"

#include "ado/adodb.h"
#include "database/textosql.h"
#include "platform/errorvb.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// String literals are masked (textosql::EnmascaraLiterales), so that no pass sees their content.
using Enmascarado = textosql::TextoEnmascarado;
const QChar kInicio(Enmascarado::kInicio);

Enmascarado Enmascara(const QString &sql)
{
    return textosql::EnmascaraLiterales(sql);
}

int LeeMarca(const QString &t, int i, int *largo)
{
    return Enmascarado::LeeMarca(t, i, largo);
}

QString Desenmascara(const QString &t, const QStringList &literales)
{
    Enmascarado e;
    e.literales = literales;
    return e.Restaura(t);
}

bool PrecedidoDeToDate(const QString &t, int i)
{
    int k = i;
    while (k > 0 && t.at(k - 1) == QLatin1Char(' '))
        --k;
    return t.left(k).endsWith(QLatin1String("TO_DATE("), CI);
}

// Pass 4: every quoted date becomes a TO_DATE call (unless it already is the argument of one).
void FechasATexto(Enmascarado &e, QString &t)
{
    int pos = 0;
    for (;;) {
        const int i = t.indexOf(kInicio, pos);
        if (i < 0)
            break;
        int largo = 0;
        const int indice = LeeMarca(t, i, &largo);
        const QString literal = e.literales.value(indice);
        QString contenido = literal.mid(1, literal.size() - 2);
        contenido.replace(QLatin1String("''"), QLatin1String("'"));
        QDateTime fecha;
        if (!textosql::LeeFecha(contenido, &fecha) || PrecedidoDeToDate(t, i)) {
            pos = i + largo;
            continue;
        }
        // A literal that carries a time keeps it.
        const bool conHora = contenido.contains(QLatin1Char(':'));
        const QString valor = conHora ? fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                      : fecha.toString(QStringLiteral("dd/MM/yyyy"));
        const QString formato = conHora ? QStringLiteral("'DD/MM/YYYY HH24:MI:SS'") : QStringLiteral("'DD/MM/YYYY'");
        const QString nuevo = QStringLiteral("TO_DATE(") + e.Marca(QLatin1Char('\'') + valor + QLatin1Char('\''))
                              + QLatin1Char(',') + e.Marca(formato) + QLatin1Char(')');
        t.replace(i, largo, nuevo);
        pos = i + nuevo.size();
    }
}

QString LimiteFilas(const QString &valor)
{
    const int p = valor.indexOf(QLatin1String("top"), 0, CI);
    const QString antes = valor.left(p);
    QString resto = valor.mid(p + 3).trimmed();
    const int blanco = resto.indexOf(QLatin1Char(' '));
    if (blanco < 0)
        throw plataforma::ErrorVB(5, QStringLiteral("Llamada a procedimiento o argumento no válido"));
    const QString n = resto.left(blanco);
    resto = resto.mid(blanco + 1);
    QString grupo, orden;
    int i = valor.indexOf(QLatin1String(" GROUP BY "), 0, CI);
    if (i >= 0) {
        grupo = valor.mid(i);
    } else {
        i = valor.indexOf(QLatin1String("ORDER BY "), 0, CI);
        if (i >= 0)
            orden = valor.mid(i);
    }
    const QString condicion = valor.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" AND ROWNUM <= ") + n
                                                                           : QStringLiteral(" WHERE ROWNUM <= ") + n;
    const QString cola = (grupo + orden).trimmed();
    if (!cola.isEmpty())
        resto.replace(cola, QStringLiteral(" "), CI);
    return antes + QLatin1Char(' ') + resto + QLatin1Char(' ') + condicion + QLatin1Char(' ') + grupo
           + QLatin1Char(' ') + orden;
}

void EstiloFecha103(QString &t)
{
    int pos = 0;
    for (;;) {
        const int i = t.indexOf(QLatin1String("103"), pos);
        if (i < 0)
            break;
        const int parentesis = i > 0 ? t.lastIndexOf(QLatin1Char('('), i - 1) : -1;
        if (parentesis >= 7 && t.mid(parentesis - 7, 8).compare(QLatin1String("TO_CHAR("), CI) == 0) {
            t.replace(i, 3, QStringLiteral("'DD/MM/YYYY'"));
            pos = i + 12;
        } else {
            pos = i + 3;
        }
    }
}

const QStringList &PalabrasClave()
{
    static const QStringList claves = {
        QStringLiteral("INSERT "), QStringLiteral("DELETE "), QStringLiteral("UPDATE "), QStringLiteral("CREATE "),
        QStringLiteral("DROP "), QStringLiteral("ALTER "), QStringLiteral("SET TRANSACTION"), QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("IF NOT EXIST"), QStringLiteral("IF EXIST"), QStringLiteral("GRANT "),
    };
    return claves;
}

// Smallest position at or after desde where any keyword starts; -1 when none.
int ProximaClave(const QString &t, int desde)
{
    int menor = -1;
    for (const QString &clave : PalabrasClave()) {
        const int i = t.indexOf(clave, desde, CI);
        if (i >= 0 && (menor < 0 || i < menor))
            menor = i;
    }
    return menor;
}

QString NormalizaLote(QString t)
{
    const std::pair<const char *, const char *> cambios[] = {
        {"SET NOCOUNT ON", ""}, {"SET NOCOUNT OFF", ""},
        {" GO ", " "}, {"\r\nGO ", " "}, {"\r\nGO\r\n", " "}, {"\r", " "},
        {"BEGIN TRANSACTION", "SET TRANSACTION"}, {"BEGIN TRANS", "SET TRANSACTION"},
        {"COMMIT TRANSACTION", "COMMIT"}, {"COMMIT TRANS", "COMMIT"},
        {"ROLLBACK TRANSACTION", "ROLLBACK"}, {"ROLLBACK TRANS", "ROLLBACK"},
    };
    for (const auto &c : cambios)
        t.replace(QLatin1String(c.first), QLatin1String(c.second), CI);
    return t;
}

} // namespace

namespace {

// The dialect passes on a statement whose literals are masked (e): its masked text rewritten.
QString TraduceEnmascarado(Enmascarado &e)
{
    QString t = e.texto;
    if (t.contains(QLatin1String("top "), CI))
        t = LimiteFilas(t);
    for (const char *len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
        t.replace(QLatin1String(len), QLatin1String(" LENGTH("), CI);
    t.replace(QLatin1Char('['), QLatin1Char('"'));
    t.replace(QLatin1Char(']'), QLatin1Char('"'));
    FechasATexto(e, t);
    t.replace(QLatin1String("Charindex"), QLatin1String("InStr"), CI);
    t.replace(QLatin1String("CONVERT(NVARCHAR,"), QLatin1String("TO_CHAR("), CI);
    t.replace(QLatin1String("CONVERT(INT,"), QLatin1String("TO_NUMBER("), CI);
    const int where = t.indexOf(QLatin1String("WHERE "), 0, CI);
    if (where >= 0) {
        QString cola = t.mid(where);
        cola.replace(QLatin1String("= ''"), QLatin1String(" IS NULL "), CI);
        cola.replace(QLatin1String("=''"), QLatin1String(" IS NULL "), CI);
        t = t.left(where) + cola;
    }
    EstiloFecha103(t);
    t.replace(QLatin1String("SUBSTRING("), QLatin1String("SUBSTR("), CI);
    t.replace(QLatin1String("ISNULL("), QLatin1String("NVL("), CI);
    return t;
}

bool NoEsDeOracle(const QString &enmascarado)
{
    return enmascarado.contains(QLatin1String("SET NOCOUNT"), CI) || enmascarado.contains(QLatin1String("IF NOT EXIST"), CI);
}

} // namespace

QString ReescrituraOracle::Traduce(const QString &valor)
{
    if (textosql::CuentaPalabras(valor) <= 1)
        return valor.compare(QLatin1String("LEN"), CI) == 0 ? QStringLiteral("LENGTH") : valor;
    Enmascarado e = Enmascara(valor);
    return Desenmascara(TraduceEnmascarado(e), e.literales);
}

QString ReescrituraOracle::SentenciaDeLote(const QString &sentencia)
{
    if (textosql::CuentaPalabras(sentencia) <= 1) return Traduce(sentencia);
    Enmascarado e = Enmascara(sentencia);   // once for the dialect and the check
    const QString t = TraduceEnmascarado(e);
    return NoEsDeOracle(t) ? QString() : Desenmascara(t, e.literales);
}

QString ReescrituraOracle::AdaptaSelect(const QString &sentencia)
{
    if (textosql::CuentaPalabras(sentencia) < 2)
        return sentencia.compare(QLatin1String("LEN"), CI) == 0 ? QStringLiteral("LENGTH") : sentencia;
    const Enmascarado e = Enmascara(sentencia);
    const QString &t = e.texto;
    if (!t.contains(QLatin1String("top "), CI))
        return sentencia;
    const int p = t.indexOf(QLatin1String("top"), 0, CI);
    const int asterisco = t.indexOf(QLatin1Char('*'), p);
    if (asterisco < 0)
        throw plataforma::ErrorVB(5, QStringLiteral("Llamada a procedimiento o argumento no válido"));
    const QString cabeza = t.left(p);
    const QString cantidad = t.mid(p + 3, asterisco - p - 3);
    const QString cola = t.mid(asterisco + 1);
    return Desenmascara(cabeza + QStringLiteral(" * ") + cola + QStringLiteral(" WHERE ROWNUM <= ") + cantidad,
                        e.literales);
}

QVector<ReescrituraOracle::Paso> ReescrituraOracle::DivideLote(const QString &lote)
{
    const Enmascarado e = Enmascara(lote);
    QString t = NormalizaLote(e.texto);
    QVector<Paso> pasos;

    int inicio = ProximaClave(t, 0);
    const QString delante = inicio < 0 ? t : t.left(inicio);
    if (!textosql::EsBlanco(delante))
        throw plataforma::ErrorVB(ADODB::adErrSyntax,
                                  QStringLiteral("Sentencia no reconocida en el lote: ")
                                      + Desenmascara(delante, e.literales).trimmed());
    while (inicio >= 0) {
        const int fin = ProximaClave(t, inicio + 1);
        const QString sentencia = (fin < 0 ? t.mid(inicio) : t.mid(inicio, fin - inicio)).trimmed();
        Paso paso;
        if (sentencia.compare(QLatin1String("SET TRANSACTION"), CI) == 0)
            paso.tipo = Paso::Comienza;
        else if (sentencia.compare(QLatin1String("COMMIT"), CI) == 0)
            paso.tipo = Paso::Confirma;
        else if (sentencia.compare(QLatin1String("ROLLBACK"), CI) == 0)
            paso.tipo = Paso::Deshace;
        paso.texto = Desenmascara(sentencia, e.literales);
        pasos.append(paso);
        if (fin < 0)
            break;
        t = t.mid(fin);
        inicio = 0;
    }
    return pasos;
}

QString ReescrituraOracle::DescartaSentenciaNoOracle(const QString &sentencia)
{
    return NoEsDeOracle(Enmascara(sentencia).texto) ? QString() : sentencia;
}

QString ReescrituraOracle::InsercionConClave(const QString &insercion, const QString &columna)
{
    // RETURNING reads the key the insert itself produced, whoever inserts at the same time.
    return QStringLiteral("DECLARE nClave NUMBER; cClave SYS_REFCURSOR; BEGIN ") + insercion.trimmed()
           + QStringLiteral(" RETURNING ") + columna + QStringLiteral(" INTO nClave; OPEN cClave FOR SELECT nClave AS ")
           + columna + QStringLiteral(" FROM DUAL; DBMS_SQL.RETURN_RESULT(cClave); END;");
}
