/*
 * Interprets a script already parsed into a tree. Eval parses the text, shows any parser errors in
 * a message box and walks the top-level array. ExecCommand turns each value into text, recursing
 * through arrays and handing command objects to EjecutaComandos. Commands read their parameters
 * through Ejecuta, so any parameter may itself be a nested command or array. All these recursive
 * calls share the depth counter m_profundidad, and set and get share the variable store
 * m_variables.
 */
#include "json/cjsonscript.h"
#include "json/coleccion.h"
#include "json/cstringbuilder.h"
#include "json/errores.h"
#include "json/json.h"
#include "platform/dialogos.h"

using JSON::Coleccion;
using JSON::Diccionario;
using JSON::Variante;

const QString cJSONScript::ErrorAnidamiento = QStringLiteral("ERROR: Nesting level exceeded.");

namespace {

// Keeps the nesting counter right on every way out, errors included.
class Anidamiento {
public:
    explicit Anidamiento(int &contador) : m_contador(contador) { ++m_contador; }
    ~Anidamiento() { --m_contador; }
    Anidamiento(const Anidamiento &) = delete;
    Anidamiento &operator=(const Anidamiento &) = delete;

private:
    // A reference, so the counter belongs to the cJSONScript and the guard must not outlive it.
    int &m_contador;
};

// The parameters of a command that needs a dictionary of them.
Diccionario &ParametrosDe(const Variante &valor)
{
    auto diccionario = valor.ComoDiccionario();
    if (!diccionario)
        JSON::LanzaError(JSON::errSeRequiereObjeto);
    return *diccionario;
}

// Lower-cased text of a value that is used as it stands (not executed); Null reads as no text.
QString TextoEnMinusculas(const Variante &valor, bool &esNulo)
{
    esNulo = valor.EsNulo();
    return esNulo ? QString() : valor.ATexto().toLower();
}

} // namespace

QString cJSONScript::Eval(const QString &sJSON)
{
    const Variante resultado = JSON::Parsear(sJSON);
    const QString errores = JSON::ObtenerErrores();
    // A parse that reports any error, or yields Nothing, ends here with an empty result after the
    // message box shows the collected error text.
    if (!errores.isEmpty() || resultado.EsNothing()) {
        plataforma::Dialogos().MsgBox(errores, plataforma::vbOKOnly | plataforma::vbExclamation,
                                      QStringLiteral("Parser Error"));
        return QString();
    }
    cStringBuilder salida;
    const auto coleccion = resultado.ComoColeccion();
    const auto diccionario = resultado.ComoDiccionario();
    // Only a top-level array or object is expected; the count comes from whichever of the two the
    // parse produced.
    const int cuantos = coleccion ? coleccion->Count() : diccionario->Count();
    // Items are 1-based, as Coleccion::Item requires.
    for (int i = 1; i <= cuantos; ++i) {
        // A top-level object has no items by position: each reads as Empty.
        const Variante item = coleccion ? coleccion->Item(i) : Variante();
        // Top-level texts are copied as they stand and objects run as commands; a number or
        // boolean here raises errSeRequiereObjeto.
        if (item.EsNulo())
            salida.Append(QStringLiteral("null"));
        else if (item.EsCadena())
            salida.Append(item.ComoCadena());
        else if (item.EsObjeto())
            salida.Append(ExecCommand(item));
        else
            JSON::LanzaError(JSON::errSeRequiereObjeto);
    }
    return salida.toString();
}

QString cJSONScript::ExecCommand(const Variante &value)
{
    // The check comes before the guard. With ProfundidadMaxima at 40, calls run while the counter
    // on entry is 0..40, and the next level down returns the error text in place of its output.
    if (m_profundidad > ProfundidadMaxima)
        return ErrorAnidamiento;
    Anidamiento nivel(m_profundidad);

    // Scalars become their text form directly; only objects fall through to the dictionary and
    // array handling below.
    switch (value.tipo()) {
    case Variante::Nulo:
        return QStringLiteral("null");
    case Variante::Cadena:
        return value.ComoCadena();
    case Variante::Booleano:
        return value.ComoBooleano() ? QStringLiteral("true") : QStringLiteral("false");
    case Variante::Vacio:
        return QString();
    case Variante::Numero:
        // Numbers print through Decimal::ATexto, so a stored 1.50 prints as 1.5 and no exponent
        // ever appears.
        return value.ComoDecimal().ATexto().replace(QLatin1Char(','), QLatin1Char('.'));
    case Variante::Objeto:
        break;
    }
    // An object is a set of commands run in order. An array concatenates the output of each item,
    // and each item counts one level deeper.
    if (auto comandos = value.ComoDiccionario())
        return EjecutaComandos(*comandos);
    if (auto coleccion = value.ComoColeccion()) {
        cStringBuilder salida;
        for (const Variante &item : *coleccion)
            salida.Append(ExecCommand(item));
        return salida.toString();
    }
    return QString();
}

QString cJSONScript::Ejecuta(Diccionario &parametros, const QString &nombre)
{
    // Reading an absent parameter adds it with Empty, which executes to "".
    const Variante valor = parametros.Item(nombre);
    return ExecCommand(valor);
}

QString cJSONScript::EjecutaComandos(Diccionario &comandos)
{
    cStringBuilder salida;
    const int cuantos = comandos.Count();
    // Members run in insertion order and their outputs concatenate. Command names match without
    // regard to case, so "Alert" and "ALERT" are the same command.
    for (int i = 0; i < cuantos; ++i) {
        const QString clave = comandos.ClaveEn(i);
        const Variante valor = comandos.ItemEn(i);
        // A number, boolean or null as a command value raises errSeRequiereObjeto before the name
        // is looked at.
        if (!valor.EsCadena() && !valor.EsObjeto())
            JSON::LanzaError(JSON::errSeRequiereObjeto);
        const QString comando = clave.toLower();

        if (comando == QLatin1String("alert")) {
            Diccionario &p = ParametrosDe(valor);
            const QString mensaje = Ejecuta(p, QStringLiteral("message"));
            const QString titulo = Ejecuta(p, QStringLiteral("title"));
            // alert adds nothing to the output; it only shows the box.
            plataforma::Dialogos().MsgBox(mensaje, plataforma::vbOKOnly | plataforma::vbInformation, titulo);
        } else if (comando == QLatin1String("input")) {
            Diccionario &p = ParametrosDe(valor);
            const QString pregunta = Ejecuta(p, QStringLiteral("prompt"));
            const QString titulo = Ejecuta(p, QStringLiteral("title"));
            const QString porDefecto = Ejecuta(p, QStringLiteral("default"));
            salida.Append(plataforma::Dialogos().InputBox(pregunta, titulo, porDefecto));
        } else if (comando == QLatin1String("switch")) {
            Diccionario &p = ParametrosDe(valor);
            // default is executed first, even when a case matches, so any input or set inside it
            // still runs.
            QString resultado = Ejecuta(p, QStringLiteral("default"));
            const QString buscado = Ejecuta(p, QStringLiteral("case")).toLower();
            const auto items = p.Item(QStringLiteral("items")).ComoColeccion();
            if (!items)
                JSON::LanzaError(JSON::errSeRequiereObjeto);
            // The first matching item wins, and each item must be an object or ParametrosDe
            // raises. Its case is compared as plain lowered text, not executed, and a null case
            // never matches. The searched value is executed and lowered, so {"case":"A"} matches a
            // searched "a".
            for (const Variante &elemento : *items) {
                Diccionario &caso = ParametrosDe(elemento);
                bool nulo = false;
                const QString suCaso = TextoEnMinusculas(caso.Item(QStringLiteral("case")), nulo);
                if (!nulo && suCaso == buscado) {
                    resultado = Ejecuta(caso, QStringLiteral("return"));
                    break;
                }
            }
            salida.Append(resultado);
        } else if (comando == QLatin1String("set")) {
            Diccionario &p = ParametrosDe(valor);
            const QString nombre = p.Item(QStringLiteral("name")).ATexto();
            const QString nuevo = Ejecuta(p, QStringLiteral("value"));
            // The name is taken as plain text, while the value is executed first and stored as
            // text. It replaces any earlier value and persists across Eval calls.
            m_variables.Item(nombre) = Variante(nuevo);
        } else if (comando == QLatin1String("get")) {
            Diccionario &p = ParametrosDe(valor);
            const QString nombre = p.Item(QStringLiteral("name")).ATexto();
            // Reading an unknown name adds it to m_variables as Empty, which executes to an empty
            // string, so the default below is used. A stored empty text also falls back to the
            // default.
            const Variante guardado = m_variables.Item(nombre);
            QString v = ExecCommand(guardado);
            if (v.isEmpty())
                v = Ejecuta(p, QStringLiteral("default"));
            salida.Append(v);
        } else if (comando == QLatin1String("if")) {
            Diccionario &p = ParametrosDe(valor);
            const QString a = Ejecuta(p, QStringLiteral("value1"));
            const QString b = Ejecuta(p, QStringLiteral("value2"));
            bool nulo = false;
            const QString tipo = TextoEnMinusculas(p.Item(QStringLiteral("type")), nulo);
            bool prueba = false;
            // Comparisons are on text: eq ignores case, and the others compare as QString does, so
            // "10" lt "9" is true. An unknown or null type leaves prueba false.
            if (tipo == QLatin1String("eq"))
                prueba = a.toLower() == b.toLower();
            else if (tipo == QLatin1String("gt"))
                prueba = a > b;
            else if (tipo == QLatin1String("lt"))
                prueba = a < b;
            else if (tipo == QLatin1String("gte"))
                prueba = a >= b;
            else if (tipo == QLatin1String("lte"))
                prueba = a <= b;
            // The branch taken is the parameter named "true" or "false", executed; a missing
            // branch gives empty text.
            salida.Append(Ejecuta(p, prueba ? QStringLiteral("true") : QStringLiteral("false")));
        } else if (comando == QLatin1String("return")) {
            // Only a text value is emitted; an object under return produces nothing.
            if (valor.EsCadena())
                salida.Append(valor.ComoCadena());
        } else {
            // Any other name becomes a placeholder in the output. For example, {"now":"utc"} gives
            // "<%NOW(utc)%>", and an object's values are joined with commas in member order.
            QString parametros;
            if (valor.EsCadena()) {
                parametros = valor.ComoCadena();
            } else if (auto p = valor.ComoDiccionario()) {
                QStringList textos;
                for (const Variante &item : p->Items())
                    textos.append(item.ATexto());
                parametros = textos.join(QLatin1Char(','));
            }
            salida.Append(QStringLiteral("<%") + clave.toUpper() + QLatin1Char('(') + parametros + QStringLiteral(")%>"));
        }
    }
    return salida.toString();
}
