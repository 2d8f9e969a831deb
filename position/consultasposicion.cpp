/*
 * Keeps the process-wide pointer to the installed lookups in a function-local static, nullptr
 * until EstableceConsultas sets it. Each call of the test fake records a Llamada, then dequeues
 * the next scripted answer, or "" once the queue is empty.
 */
#include "position/consultasposicion.h"

namespace {
ConsultasPosicion *&Instaladas()
{
    static ConsultasPosicion *consultas = nullptr;
    return consultas;
}
} // namespace

ConsultasPosicion *ConsultasInstaladas()
{
    return Instaladas();
}

void EstableceConsultas(ConsultasPosicion *consultas)
{
    Instaladas() = consultas;
}

QString ConsultasPosicionFalsas::CamposConsulta(const QString &tabla)
{
    Llamada l;
    l.tabla = tabla;
    mLlamadas.append(l);
    return mRespuestas.isEmpty() ? QString() : mRespuestas.dequeue();
}

QString ConsultasPosicionFalsas::ConsultaSearchArbol(const QString &sql, const QString &campoDevuelto)
{
    Llamada l;
    l.arbol = true;
    l.sql = sql;
    l.campoDevuelto = campoDevuelto;
    mLlamadas.append(l);
    return mRespuestas.isEmpty() ? QString() : mRespuestas.dequeue();
}
