#pragma once
// Which columns describe the rows of the product's tables and views: description, code and
// an extra column, and, on request, a lookup on the table through gConsultas that returns
// the chosen code.
#include <QString>

namespace Def_QConsulta {

// Names the three columns of the table (an output no rule sets keeps the caller's value).
// With ejecutar, runs a list lookup of "select " + description + "," + code + " from " +
// table + " " + condicion (the condition carries its own WHERE) and leaves the chosen code
// in codigo ("" after Cancel).
void CamposConsulta(QString &tabla, QString &descripcion, QString &codigo, QString &extra, bool &ejecutar,
                    QString &condicion);

// The naming alone; false when no rule knows the table.
bool NombraCampos(const QString &tabla, QString &descripcion, QString &codigo, QString &extra);

} // namespace Def_QConsulta
