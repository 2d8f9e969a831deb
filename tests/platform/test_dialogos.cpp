/*
 * Tests the fake dialog service and its scope guards. DialogosFalsos answers each dialog kind from
 * its own queue and records every call. GuardaDialogos installs a service for a scope so that
 * Dialogos() and DialogoArchivo reach it. GuardaFinPrograma turns FinalizaPrograma into a
 * FinPrograma exception. Answers must be queued before the call that takes them, and an empty
 * queue falls back to a default answer.
 */
#include "platform/dialogoarchivo.h"
#include "platform/dialogosfalsos.h"
#include "platform/finprograma.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {

TEST(DialogosFalsos, SinRespuestasContestaElPrimerBotonOCancela)
{
    DialogosFalsos f;
    struct Caso { int estilo; int respuesta; };
    // With nothing queued, MsgBox returns the style's first button; icon and default-button flags
    // don't change it, so vbYesNoCancel + vbDefaultButton2 gives vbYes.
    const Caso casos[] = {
        {vbOKOnly, vbOK}, {vbOKCancel + vbQuestion, vbOK}, {vbAbortRetryIgnore + vbCritical, vbAbort},
        {vbYesNoCancel + vbDefaultButton2, vbYes}, {vbYesNo + vbExclamation, vbYes}, {vbRetryCancel, vbRetry},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(f.MsgBox(QStringLiteral("m"), c.estilo), c.respuesta) << c.estilo;
    // The other kinds default to a cancel: empty text rather than the default text, false with the
    // colour unchanged, an empty file name, and false for printing.
    EXPECT_EQ(f.InputBox(QStringLiteral("p"), QString(), QStringLiteral("defecto")), QString());
    long color = 0x123456;
    EXPECT_FALSE(f.ElegirColor(color));
    EXPECT_EQ(color, 0x123456);
    EXPECT_EQ(f.AbrirArchivo(QStringLiteral("t"), QStringLiteral("Todos|*.*")), QString());
    EXPECT_FALSE(f.ImprimirImagen(QImage(4, 3, QImage::Format_RGB32)));
}

TEST(DialogosFalsos, ColasPorTipoYRegistroDeLlamadas)
{
    DialogosFalsos f;
    f.EncolaRespuesta(vbNo);
    f.EncolaRespuesta(vbCancel);
    f.EncolaTexto(QStringLiteral("Nota 1"));
    f.EncolaColor(0x0000FF);
    f.EncolaColorCancelado();
    f.EncolaArchivo(QStringLiteral("/img/a.bmp"));
    f.EncolaImpresion(true);
    // Pendientes sums all queues: 2 answers, 1 text, 2 colours, 1 file and 1 print make 7.
    EXPECT_EQ(f.Pendientes(), 7);

    // Each kind has its own queue, so InputBox gets the text even though the answers were queued
    // first.
    EXPECT_EQ(f.InputBox(QStringLiteral("Texto de la nota"), QStringLiteral("Nota"), QStringLiteral("x")),
              QStringLiteral("Nota 1"));
    EXPECT_EQ(f.MsgBox(QStringLiteral("¿Guardar?"), vbYesNo + vbQuestion, QStringLiteral("Aviso")), vbNo);
    EXPECT_EQ(f.MsgBox(QStringLiteral("Otra"), vbYesNoCancel), vbCancel);
    // The answer queue is empty now, so the default vbYes comes back.
    EXPECT_EQ(f.MsgBox(QStringLiteral("Vacía"), vbYesNoCancel), vbYes);
    long color = 5;
    EXPECT_TRUE(f.ElegirColor(color));
    EXPECT_EQ(color, 0x0000FF);
    EXPECT_FALSE(f.ElegirColor(color));
    EXPECT_EQ(color, 0x0000FF);
    EXPECT_EQ(f.AbrirArchivo(QStringLiteral("Imagen"), QStringLiteral("Bmp|*.bmp"), QStringLiteral("C:\\img")),
              QStringLiteral("/img/a.bmp"));
    EXPECT_TRUE(f.ImprimirImagen(QImage(4, 3, QImage::Format_RGB32), QStringLiteral("Diagrama")));
    EXPECT_EQ(f.Pendientes(), 0);

    // Eight calls are logged, the one answered by default included.
    ASSERT_EQ(f.Llamadas().size(), 8);
    EXPECT_EQ(f.Cuenta(TipoDialogo::MsgBox), 3);
    const LlamadaDialogo entrada = f.Llamadas()[0];
    EXPECT_EQ(entrada.tipo, TipoDialogo::InputBox);
    EXPECT_EQ(entrada.mensaje, QStringLiteral("Texto de la nota"));
    EXPECT_EQ(entrada.porDefecto, QStringLiteral("x"));
    const LlamadaDialogo pregunta = f.Llamadas()[1];
    EXPECT_EQ(pregunta.estilo, vbYesNo + vbQuestion);
    EXPECT_EQ(pregunta.titulo, QStringLiteral("Aviso"));
    // The logged colour is the value passed in, 5, not the one written back.
    EXPECT_EQ(f.LlamadasDe(TipoDialogo::Color).first().color, 5);
    EXPECT_EQ(f.LlamadasDe(TipoDialogo::AbrirArchivo).first().carpeta, QStringLiteral("C:\\img"));
    EXPECT_EQ(f.LlamadasDe(TipoDialogo::Imprimir).first().imagen, QSize(4, 3));
    f.Limpia();
    EXPECT_TRUE(f.Llamadas().isEmpty());
}

TEST(DialogosFalsos, GuardaInstalaYRestaura)
{
    ServicioDialogos *antes = DialogosInstalado();
    DialogosFalsos externo;
    {
        // Guards nest: leaving g2's scope puts externo back, so "fuera" reaches externo, not
        // interno.
        GuardaDialogos g1(externo);
        DialogosFalsos interno;
        {
            GuardaDialogos g2(interno);
            Dialogos().MsgBox(QStringLiteral("dentro"));
        }
        Dialogos().MsgBox(QStringLiteral("fuera"));
        EXPECT_EQ(interno.Cuenta(TipoDialogo::MsgBox), 1);
    }
    EXPECT_EQ(externo.Cuenta(TipoDialogo::MsgBox), 1);
    EXPECT_EQ(externo.Llamadas().first().mensaje, QStringLiteral("fuera"));
    EXPECT_EQ(DialogosInstalado(), antes);
    // With nothing installed the default still answers.
    EXPECT_EQ(Dialogos().MsgBox(QStringLiteral("x"), vbRetryCancel), vbRetry);
}

TEST(DialogoArchivo, MuestraAbrirPorElServicio)
{
    DialogosFalsos f;
    GuardaDialogos g(f);
    f.EncolaArchivo(QStringLiteral("/tmp/fondo.jpg"));
    DialogoArchivo d;
    d.Titulo = QStringLiteral("Elegir Imagen");
    d.Filtro = QStringLiteral("Imagenes|*.bmp;*.jpg");
    EXPECT_TRUE(d.MuestraAbrir());
    EXPECT_EQ(d.NombreArchivo(), QStringLiteral("/tmp/fondo.jpg"));
    EXPECT_FALSE(d.MuestraAbrir());
    EXPECT_EQ(d.NombreArchivo(), QString());
    EXPECT_EQ(f.Llamadas().first().filtro, QStringLiteral("Imagenes|*.bmp;*.jpg"));
    EXPECT_EQ(f.Llamadas().first().titulo, QStringLiteral("Elegir Imagen"));
}

TEST(FinPrograma, LaGuardaConvierteElFinEnExcepcion)
{
    {
        // While the guard lives, FinalizaPrograma throws instead of exiting, and leaving its scope
        // clears the finalizer again.
        GuardaFinPrograma guarda;
        try {
            FinalizaPrograma(3);
            FAIL() << "FinalizaPrograma returned";
        } catch (const FinPrograma &fin) {
            EXPECT_EQ(fin.Codigo, 3);
        }
    }
    EXPECT_FALSE(FinalizadorActual());
}

TEST(FinPrograma, SinGuardaTerminaElProceso)
{
    // EXPECT_EXIT runs this in a child process, so the real exit with code 7 doesn't end the test
    // run.
    EXPECT_EXIT(FinalizaPrograma(7), ::testing::ExitedWithCode(7), "");
}

} // namespace
