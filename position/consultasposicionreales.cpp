/*
 * Runs the editor's lookups for real: the list lookup gets the chosen key back through the code
 * argument, and the tree lookup sets CampoDevuelto on the shared driver before ConsultaSearch and
 * reads ValorDevuelto after it.
 */
#include "position/consultasposicionreales.h"

#include "lookup/def_qconsulta.h"
#include "lookup/lib_clscons3.h"

QString ConsultasPosicionReales::CamposConsulta(const QString &tabla)
{
    QString vista = tabla;
    QString descripcion;
    QString codigo;
    QString extra;
    QString condicion;
    bool ejecutar = true;
    Def_QConsulta::CamposConsulta(vista, descripcion, codigo, extra, ejecutar, condicion);
    return codigo;
}

QString ConsultasPosicionReales::ConsultaSearchArbol(const QString &sql, const QString &campoDevuelto)
{
    Lib_ClsCons3 &consultas = gConsultas();
    consultas.CampoDevuelto = campoDevuelto;
    consultas.ConsultaSearch(sql, QString(), QString(), QString(), QString(), true, QString());
    return consultas.ValorDevuelto.toString();
}

void ConsultasPosicionReales::Instala()
{
    // A single static instance, so the installed pointer stays valid until the program ends.
    static ConsultasPosicionReales reales;
    EstableceConsultas(&reales);
}
