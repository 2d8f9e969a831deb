#include "database/vistasrestringidas.h"

#include "database/textosql.h"

#include <QStringMatcher>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The five contexts a name is rewritten in (plus "{name." for MA_CUENTAS).
void Reescribe(QString &t, const QString &nombre, const QString &vista, bool conLlave)
{
    const std::pair<const char *, const char *> contextos[] = {
        {" ", " "}, {"(", " "}, {" ", "."}, {"(", "."}, {",", "."}, {"{", "."},
    };
    const int cuantos = conLlave ? 6 : 5;
    for (int i = 0; i < cuantos; ++i) {
        const QString antes = QLatin1String(contextos[i].first);
        const QString despues = QLatin1String(contextos[i].second);
        t.replace(antes + nombre + despues, antes + vista + despues, CI);
    }
}

// Whether the text holds a name or marker the rewrite looks for, anywhere (each of the longer
// names holds one of these).
bool NombraAlguna(const QString &sql)
{
    static const QStringMatcher buscadas[] = {
        QStringMatcher(u"MA_CUENTAS", CI), QStringMatcher(u"V_TA_DEPOSITO", CI), QStringMatcher(u"MV_ASIENTOS", CI),
        QStringMatcher(u"V_TA_FAMILIAS", CI), QStringMatcher(u"V_TA_CAJAS", CI), QStringMatcher(u"AC_CUENTASDIARIO", CI),
        QStringMatcher(u"@Admin_", CI),
    };
    for (const QStringMatcher &m : buscadas)
        if (m.indexIn(sql) >= 0) return true;
    return false;
}

bool EnLista(const QStringList &lista, const QString &nombre)
{
    return lista.contains(nombre.trimmed(), CI);
}

} // namespace

QStringList VistasRestringidas::ProgramasSinDepositoRestringido()
{
    return {};
}

QStringList VistasRestringidas::ProgramasSinFamiliasRestringidas()
{
    return {QStringLiteral("QTR")};
}

namespace {

// The passes below work on the statement with its literals masked, read once by the caller.
QString QuitaMarcaEn(const textosql::TextoEnmascarado &e)
{
    QString t = e.texto;
    t.replace(QLatin1String("@Admin_"), QString(), CI);
    return e.Restaura(t);
}

// Names, markers and MV_ASIENTOS are looked for outside string literals only: a value that
// holds one of them reaches the database as it was written.
QString SinonimosEn(const textosql::TextoEnmascarado &e, const VistasRestringidas::Contexto &c)
{
    QString t = e.texto;
    if (!c.esAdmin && (!t.contains(QLatin1String("MV_ASIENTOS"), CI) || c.confidencialidad)) {
        Reescribe(t, QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"), true);
        if (t.contains(QLatin1String("@admin_"), CI)) {
            // A marker anywhere undoes the MA_CUENTAS rewrite for the whole statement.
            t.replace(QLatin1String("@Admin_MA_CUENTAS"), QLatin1String("MA_CUENTAS"), CI);
            t.replace(QLatin1String("SS_MA_CUENTAS"), QLatin1String("MA_CUENTAS"), CI);
        }
        if (!EnLista(VistasRestringidas::ProgramasSinDepositoRestringido(), c.nombrePrograma))
            Reescribe(t, QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("SS_V_TA_DEPOSITO"), false);
        Reescribe(t, QStringLiteral("MV_ASIENTOS"), QStringLiteral("SS_MV_ASIENTOS"), false);
        if (!EnLista(VistasRestringidas::ProgramasSinFamiliasRestringidas(), c.nombrePrograma))
            Reescribe(t, QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("SS_V_TA_FAMILIAS"), false);
        Reescribe(t, QStringLiteral("V_TA_CAJAS"), QStringLiteral("SS_V_TA_CAJAS"), false);
        Reescribe(t, QStringLiteral("AC_CUENTASDIARIO"), QStringLiteral("SS_AC_CUENTASDIARIO"), false);
        Reescribe(t, QStringLiteral("AC_CUENTASDIARIO_CCOSTO"), QStringLiteral("SS_AC_CUENTAS_DIARIO_CCOSTO"), false);
    }
    t.replace(QLatin1String("@Admin_"), QString(), CI);
    return e.Restaura(t);
}

} // namespace

QString VistasRestringidas::QuitaMarca(const QString &sql)
{
    return QuitaMarcaEn(textosql::EnmascaraLiterales(sql, false));
}

QString VistasRestringidas::SS_TSinonimos(const QString &sql, const Contexto &c)
{
    if (!NombraAlguna(sql)) return sql;
    return SinonimosEn(textosql::EnmascaraLiterales(sql, false), c);
}

QString VistasRestringidas::PreparaEjecucion(const QString &sql, const Contexto &c)
{
    if (!NombraAlguna(sql)) return sql;   // no name nor marker to rewrite
    const textosql::TextoEnmascarado e = textosql::EnmascaraLiterales(sql, false);   // once for every pass
    const QString &codigo = e.texto;
    const bool creaYBorra = codigo.contains(QLatin1String("CREATE"), CI) && codigo.contains(QLatin1String("DROP"), CI);
    if (!creaYBorra || codigo.contains(QLatin1String("DELETE"), CI) || codigo.contains(QLatin1String("@ADMIN_"), CI))
        return QuitaMarcaEn(e);
    return SinonimosEn(e, c);
}
