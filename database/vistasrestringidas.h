#pragma once
// The restricted-view rewrite: for users who are not administrators, the names of a few
// sensitive tables are replaced by their "SS_" views. A name written right after the marker
// "@Admin_" is exempt; the marker itself never reaches the database.
#include <QString>
#include <QStringList>

class VistasRestringidas {
public:
    struct Contexto {
        bool esAdmin = false;
        bool confidencialidad = false;   // setting SS_CONFIDENCIALIDAD
        QString nombrePrograma;          // executable name, for the per-program exceptions
    };

    // The statement with its restricted names rewritten and every marker removed.
    static QString SS_TSinonimos(const QString &sql, const Contexto &contexto);

    // What a statement run (not opened as a recordset) becomes before it reaches the database:
    // only a statement holding CREATE and DROP (and no DELETE or marker) is rewritten; every
    // other loses its markers and nothing else.
    static QString PreparaEjecucion(const QString &sql, const Contexto &contexto);

    // Every "@Admin_" removed, in any letter case.
    static QString QuitaMarca(const QString &sql);

    // Programs of the family for which V_TA_DEPOSITO, or V_TA_FAMILIAS, are not restricted.
    static QStringList ProgramasSinDepositoRestringido();
    static QStringList ProgramasSinFamiliasRestringidas();
};
