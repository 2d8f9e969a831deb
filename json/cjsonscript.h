#pragma once
// Runs small scripts written in JSON: an array of texts (copied to the output) and command
// objects (executed). Variables persist from one Eval to the next on the same object.
// Errors of a script (a number where a command object is needed, and the like) reach the
// caller as plataforma::ErrorVB; the nesting counter is always brought back down.
#include "json/diccionario.h"
#include "platform/errorvb.h"
#include "json/variante.h"
#include <QString>

class cJSONScript {
public:
    // Command calls nested deeper than this give ErrorAnidamiento instead of running.
    static constexpr int ProfundidadMaxima = 40;
    static const QString ErrorAnidamiento;

    QString Eval(const QString &sJSON);
    QString ExecCommand(const JSON::Variante &value);

    JSON::Diccionario &Variables() { return m_variables; }
    int Profundidad() const { return m_profundidad; }

private:
    QString EjecutaComandos(JSON::Diccionario &comandos);
    QString Ejecuta(JSON::Diccionario &parametros, const QString &nombre);

    JSON::Diccionario m_variables;
    int m_profundidad = 0;
};
