/*
 * Checks a JSON script evaluator through gtest cases that feed it single-quoted JSON text and
 * compare the returned string, the variables kept between calls, the error numbers thrown and the
 * dialogs recorded by a fake dialog service. Each test gets a fresh fixture: a DialogosFalsos
 * recorder, a guard bound to it, and one cJSONScript reused across that test's Eval calls. Most
 * tests also check that Profundidad() is back to zero after every Eval, whether it returned or
 * threw.
 */
#include "json/cjsonscript.h"
#include "platform/dialogosfalsos.h"

#include "imprimeqstring.h"
#include <gtest/gtest.h>
#include <functional>

using plataforma::DialogosFalsos;
using plataforma::TipoDialogo;

namespace {

class JSONScript : public ::testing::Test {
protected:
    DialogosFalsos dialogos;
    // Declared after dialogos, so it is constructed after it and destroyed before it; the tests
    // expect the script's message and input boxes to be recorded in dialogos.
    plataforma::GuardaDialogos guarda{dialogos};
    cJSONScript script;

    QString Eval(const char *texto) { return script.Eval(QString::fromUtf8(texto)); }

    // Returns the ErrorVB number, or 0 when Eval finishes without throwing, so a case that was
    // expected to fail shows up as a mismatch against 0; exceptions of any other type still
    // propagate.
    long NumeroDeError(const char *texto)
    {
        try {
            Eval(texto);
        } catch (const plataforma::ErrorVB &e) {
            return e.Number;
        }
        return 0;
    }
};

// 'niveles' command objects nested one in another, the innermost giving x.
QString IfsAnidados(int niveles)
{
    // IfsAnidados(1) gives "[{'if': {'type': 'otro', 'false': 'x'}}]"; the tests expect an
    // unrecognised type to take the false branch, so any depth yields x unless the nesting limit
    // is hit.
    QString texto = QStringLiteral("'x'");
    for (int i = 0; i < niveles; ++i)
        texto = QStringLiteral("{'if': {'type': 'otro', 'false': %1}}").arg(texto);
    return QLatin1Char('[') + texto + QLatin1Char(']');
}

TEST_F(JSONScript, Comandos)
{
    struct Caso { const char *script; const char *salida; };
    // Command names ignore case, and unknown names render as <%NAME(args)%> with the parameter
    // values joined by commas. Equality tests ignore case, while ordering tests compare
    // case-sensitively: 'abc' gt 'ABD' and 'B' lt 'a' both give yes. A switch takes the first
    // matching item, and a null case does not match the text 'null'.
    const Caso casos[] = {
        {"['Hello ', {'greet': 'World'}]", "Hello <%GREET(World)%>"},
        {"[{'x': {'p': 1, 'q': 'two'}}]", "<%X(1,two)%>"},
        {"[{'x': {'p': true, 'q': 1.50, 'r': ''}}]", "<%X(True,1.5,)%>"},
        {"[{'x': {}}, {'y': [1, 2]}, {'z': 'a,b'}]", "<%X()%><%Y()%><%Z(a,b)%>"},
        {"[{'a': '1', 'return': 'b', 'c': {}}]", "<%A(1)%>b<%C()%>"},
        {"[{'return': 'text'}]", "text"},
        {"[{'return': {'k': 'v'}}]", ""},
        {"[null, 'a']", "nulla"},
        {"[{'get': {'name': 'y', 'default': 'none'}}]", "none"},
        {"[{'set': {'name': 'x', 'value': 'abc'}}, {'get': {'name': 'x'}}]", "abc"},
        {"[{'set': {'name': 'x', 'value': 'a'}}, {'set': {'name': 'x', 'value': 'b'}}, {'get': {'name': 'x'}}]", "b"},
        {"[{'set': {'name': 'n', 'value': 1.5}}, {'get': {'name': 'n'}}, {'set': {'name': 'b', 'value': true}},"
         " {'get': {'name': 'b'}}, {'set': {'name': 'z', 'value': null}}, {'get': {'name': 'z'}}]", "1.5truenull"},
        {"[{'set': {'name': 'l', 'value': ['a', 'b', {'return': 'c'}]}}, {'get': {'name': 'l'}}]", "abc"},
        {"[{'RETURN': 'x'}, {'Set': {'name': 'k', 'value': '1'}}, {'GET': {'name': 'k'}}]", "x1"},
        {"[{'switch': {'default': 'd', 'case': 'B', 'items': [{'case': 'a', 'return': '1'}, {'case': 'b', 'return': '2'}]}}]", "2"},
        {"[{'switch': {'default': 'd', 'case': 'c', 'items': [{'case': 'a', 'return': '1'}, {'case': 'b', 'return': '2'}]}}]", "d"},
        {"[{'switch': {'case': 'a', 'items': [{'case': 'A', 'return': '1'}, {'case': 'a', 'return': '2'}]}}]", "1"},
        {"[{'switch': {'case': {'return': 'b'}, 'items': [{'case': 'b', 'return': {'x': 'y'}}]}}]", "<%X(y)%>"},
        {"[{'switch': {'default': 'd', 'case': 'null', 'items': [{'case': null, 'return': '1'}]}}]", "d"},
        {"[{'if': {'value1': 'abc', 'value2': 'ABD', 'type': 'gt', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'abc', 'value2': 'ABC', 'type': 'eq', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'abc', 'value2': 'ABC', 'type': 'EQ', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'abc', 'value2': 'abd', 'type': 'eq', 'true': 'yes', 'false': 'no'}}]", "no"},
        {"[{'if': {'value1': 'a', 'value2': 'b', 'type': 'lt', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'B', 'value2': 'a', 'type': 'lt', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'a', 'value2': 'a', 'type': 'gte', 'true': 'yes', 'false': 'no'}}]", "yes"},
        {"[{'if': {'value1': 'b', 'value2': 'a', 'type': 'lte', 'true': 'yes', 'false': 'no'}}]", "no"},
        {"[{'if': {'value1': 'a', 'value2': 'a', 'type': 'ne', 'true': 'yes', 'false': 'no'}}]", "no"},
        {"[{'if': {'value1': 2, 'value2': 2.0, 'type': 'eq', 'true': {'return': 'same'}}}]", "same"},
        {"[{'set': {'name': 'v', 'value': 'on'}}, {'if': {'value1': {'get': {'name': 'v'}}, 'value2': 'ON',"
         " 'type': 'eq', 'true': 'yes'}}]", "yes"},
        {"[]", ""},
    };
    for (const Caso &c : casos) {
        // A new instance per case keeps variables from an earlier case's set out of later gets.
        cJSONScript nuevo;
        EXPECT_EQ(nuevo.Eval(QString::fromUtf8(c.script)), QString::fromUtf8(c.salida)) << c.script;
        EXPECT_EQ(nuevo.Profundidad(), 0);
    }
    // None of these scripts may open a dialog.
    EXPECT_EQ(dialogos.Llamadas().size(), 0);
}

TEST_F(JSONScript, VariablesDuranEntreEvals)
{
    // A set adds nothing to the output.
    EXPECT_EQ(Eval("[{'set': {'name': 'x', 'value': 'abc'}}]"), QString());
    EXPECT_EQ(Eval("[{'get': {'name': 'x'}}]"), QStringLiteral("abc"));
    EXPECT_EQ(script.Variables().Item(QStringLiteral("x")).ComoCadena(), QStringLiteral("abc"));
    // Names are exact; reading an absent one leaves it there, empty.
    EXPECT_EQ(Eval("[{'get': {'name': 'X', 'default': 'no'}}]"), QStringLiteral("no"));
    // A get on a missing name creates that name with an empty value, besides returning the
    // default.
    EXPECT_TRUE(script.Variables().Exists(QStringLiteral("X")));
    // A separate instance does not see this fixture's variables.
    EXPECT_EQ(cJSONScript().Eval(QStringLiteral("[{'get': {'name': 'x'}}]")), QString());
}

TEST_F(JSONScript, AlertMuestraMensaje)
{
    // The message is itself a command and is evaluated before the box is shown; the alert adds
    // nothing to the output.
    EXPECT_EQ(Eval("[{'alert': {'message': {'return': 'Hola'}, 'title': 'T'}}, 'fin']"), QStringLiteral("fin"));
    ASSERT_EQ(dialogos.Cuenta(TipoDialogo::MsgBox), 1);
    const auto llamada = dialogos.LlamadasDe(TipoDialogo::MsgBox).first();
    EXPECT_EQ(llamada.mensaje, QStringLiteral("Hola"));
    EXPECT_EQ(llamada.titulo, QStringLiteral("T"));
    EXPECT_EQ(llamada.estilo, plataforma::vbOKOnly | plataforma::vbInformation);
}

TEST_F(JSONScript, InputDevuelveLoConfirmado)
{
    // The queued answer is handed to the next input box; with the queue empty, the next box is
    // answered as cancelled.
    dialogos.EncolaTexto(QStringLiteral("respuesta"));
    EXPECT_EQ(Eval("[{'input': {'prompt': 'P', 'title': 'T', 'default': {'get': {'name': 'nada', 'default': 'D'}}}}]"),
              QStringLiteral("respuesta"));
    ASSERT_EQ(dialogos.Cuenta(TipoDialogo::InputBox), 1);
    const auto llamada = dialogos.LlamadasDe(TipoDialogo::InputBox).first();
    EXPECT_EQ(llamada.mensaje, QStringLiteral("P"));
    EXPECT_EQ(llamada.titulo, QStringLiteral("T"));
    // The default was a get with its own default, evaluated before the box was shown.
    EXPECT_EQ(llamada.porDefecto, QStringLiteral("D"));
    // Cancel answers "".
    EXPECT_EQ(Eval("['<', {'input': {'prompt': 'P'}}, '>']"), QStringLiteral("<>"));
}

TEST_F(JSONScript, ErrorDeLecturaNoSeEjecuta)
{
    struct Caso { const char *script; QString errores; };
    // Each malformed text raises exactly one Parser Error box whose message comes from the parser,
    // and nothing in the script runs: no alert appears, and no set takes effect.
    const Caso casos[] = {
        {"[{'alert': {'message': 'no'}}, 1,,2]", QStringLiteral("No coinciden los tipos: ,2]\r\n")},
        {"42", QStringLiteral("Invalid JSON")},
        {"[{'set': {'name': 'a', 'value': 'b'}}", QStringLiteral("Missing ']':  'a', 'value': 'b'}}\r\n")},
    };
    for (const Caso &c : casos) {
        dialogos.Limpia();
        // A parse failure makes Eval return an empty string instead of throwing.
        EXPECT_EQ(Eval(c.script), QString()) << c.script;
        ASSERT_EQ(dialogos.Llamadas().size(), 1) << c.script;
        const auto llamada = dialogos.Llamadas().first();
        EXPECT_EQ(llamada.titulo, QStringLiteral("Parser Error"));
        EXPECT_EQ(llamada.estilo, plataforma::vbOKOnly | plataforma::vbExclamation);
        EXPECT_EQ(llamada.mensaje, c.errores) << c.script;
    }
    // The unclosed script's set never ran.
    EXPECT_FALSE(script.Variables().Exists(QStringLiteral("a")));
}

TEST_F(JSONScript, ErroresLleganAlLlamador)
{
    struct Caso { const char *script; long error; };
    // Bad shapes throw ErrorVB with the given number, and depth returns to zero after each throw.
    const Caso casos[] = {
        {"[1]", 424},
        {"[true]", 424},
        {"{'a': 'b'}", 424},
        {"[{'set': 'abc'}]", 424},
        {"[{'alert': 5}]", 424},
        {"[{'x': null}]", 424},
        {"[{'x': {'p': null}}]", 94},
        {"[{'x': {'p': {'q': 1}}}]", 13},
        {"[{'switch': {'default': 'd'}}]", 424},
        {"[{'switch': {'items': ['a']}}]", 424},
        {"[{'set': {'name': {'k': 1}, 'value': 'v'}}]", 13},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(NumeroDeError(c.script), c.error) << c.script;
        EXPECT_EQ(script.Profundidad(), 0) << c.script;
    }
    // An empty object evaluates to nothing, although a non-empty top-level object throws.
    EXPECT_EQ(Eval("{}"), QString());
}

TEST_F(JSONScript, LimiteDeAnidamiento)
{
    struct Caso { QString script; QString salida; };
    // Going over the nesting limit makes Eval return this text rather than throw.
    const QString error = cJSONScript::ErrorAnidamiento;
    // Forty nested ifs inside one array still evaluate, but forty-one do not; plain arrays allow
    // forty-one levels and fail at forty-two.
    const Caso casos[] = {
        {IfsAnidados(40), QStringLiteral("x")},
        {IfsAnidados(41), error},
        {IfsAnidados(60), error},
        {QString(41, QLatin1Char('[')) + QStringLiteral("'x'") + QString(41, QLatin1Char(']')), QStringLiteral("x")},
        {QString(42, QLatin1Char('[')) + QStringLiteral("'x'") + QString(42, QLatin1Char(']')), error},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(script.Eval(c.script), c.salida) << c.script.size();
        EXPECT_EQ(script.Profundidad(), 0);
    }
}

// A failing command deep inside a script leaves the counter as it was, so the next Eval is whole.
TEST_F(JSONScript, ErrorNoDejaElContadorAlto)
{
    QString malo = QStringLiteral("{'set': 'malo'}");
    // Thirty nested ifs whose innermost command is an invalid set.
    for (int i = 0; i < 30; ++i)
        malo = QStringLiteral("{'if': {'type': 'otro', 'false': %1}}").arg(malo);
    // If each failure left its thirty levels on the counter, the later runs and the final
    // forty-deep script would go over the limit.
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_THROW(script.Eval(QLatin1Char('[') + malo + QLatin1Char(']')), plataforma::ErrorVB);
        EXPECT_EQ(script.Profundidad(), 0);
    }
    // After three failures, a script at the full allowed depth still returns x.
    EXPECT_EQ(script.Eval(IfsAnidados(40)), QStringLiteral("x"));
}

} // namespace
