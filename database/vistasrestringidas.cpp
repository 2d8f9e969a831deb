#include "database/vistasrestringidas.h"

#include "database/textosql.h"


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

// A character as the case-insensitive search compares it, for the letters of the names: ASCII in
// lower case, the long s as "s" (it folds to it); any other character matches none of them.
inline char16_t Pliega(char16_t u)
{
    if (u < 128) return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    return u == 0x017F ? u's' : 0xFFFF;
}

// Whether the text holds a name or marker the rewrite looks for, anywhere, compared as the rewrite
// compares (each of the longer names holds one of these). One pass: every name holds "_", and
// each is tried where its first "_" would stand.
bool NombraAlguna(const QString &sql)
{
    static const struct {
        const char *nombre;   // in lower case
        int guion;            // where its first "_" stands
    } buscadas[] = {
        {"ma_cuentas", 2}, {"v_ta_deposito", 1}, {"mv_asientos", 2}, {"v_ta_familias", 1},
        {"v_ta_cajas", 1}, {"ac_cuentasdiario", 2}, {"@admin_", 6},
    };
    const QChar *s = sql.constData();
    const qsizetype n = sql.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (s[k].unicode() != u'_') continue;
        for (const auto &b : buscadas) {
            const qsizetype desde = k - b.guion;
            if (desde < 0) continue;
            qsizetype m = 0;
            for (; b.nombre[m] && desde + m < n; ++m)
                if (Pliega(s[desde + m].unicode()) != static_cast<char16_t>(b.nombre[m])) break;
            if (!b.nombre[m]) return true;
        }
    }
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
