#pragma once
// Small text helpers for building SQL: the one quoting function, dates in an unambiguous
// form, and the loose date reading of the Oracle rewrite. Numbers use vb::NumeroSQL.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace textosql {

// The only way a text value reaches SQL: between single quotes, inner quotes doubled.
QString ComillaSQL(const QString &valor);

// A date and time written for SQL as a quoted ISO 8601 text ('yyyy-MM-ddTHH:mm:ss').
QString FechaSQL(const QDateTime &fecha);

// Reads a date or date and time in the forms people and programs write them: d/m/y (day
// first), y-m-d, ISO 8601, each with an optional time. False when the text is no date.
bool LeeFecha(const QString &texto, QDateTime *fecha = nullptr);

// Number of blank-separated words.
int CuentaPalabras(const QString &texto);

// True when the text is empty or only blanks.
bool EsBlanco(const QString &texto);

} // namespace textosql
