/*
 * Tests the general helpers reached through gUtilidades() and the key derivation
 * DerivaClavePbkdf2. They cover VB-style number parsing, path and string edits, renaming a view
 * inside a SQL statement, case conversion, the ManejaError box answered by the fake dialog
 * service, and storing credentials as salted PBKDF2 hashes. Tests that change process-wide state,
 * the default locale or the installed dialog service, put it back before they end.
 */
#include "platform/dialogosfalsos.h"
#include "platform/utilidades.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {

TEST(Utilidades, TextoANumero)
{
    // Under a German default locale both '.' and ',' still read as the decimal point, as 12.5 and
    // 1,5 show.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Caso { const char *texto; double esperado; };
    const Caso casos[] = {
        {"", 0}, {"   ", 0}, {"abc", 0}, {"12", 12}, {" 12.5 ", 12.5}, {"1,5", 1.5}, {"-1,25", -1.25},
        {"1.234,5", 1.234}, {"12abc", 12}, {"1.23456", 1.2346}, {"0.00005", 0}, {"0.00015", 0.0002},
        {"1433", 1433}, {"&H10", 16},
    };
    for (const Caso &c : casos)
        EXPECT_DOUBLE_EQ(gUtilidades().TextoANumero(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
    // The C locale is restored first so later tests see the usual default.
    QLocale::setDefault(QLocale::c());
    EXPECT_THROW(gUtilidades().TextoANumero(QStringLiteral("1e20")), ErrorVB);
}

TEST(Utilidades, TextoAEntero)
{
    EXPECT_EQ(gUtilidades().TextoAEntero(QStringLiteral("3")), 3);
    EXPECT_EQ(gUtilidades().TextoAEntero(QStringLiteral("2.5")), 2);
    EXPECT_EQ(gUtilidades().TextoAEntero(QStringLiteral("")), 0);
    EXPECT_THROW(gUtilidades().TextoAEntero(QStringLiteral("99999999999")), ErrorVB);
}

TEST(Utilidades, AgregaBarraDejaUnaSola)
{
    struct Caso { const char *carpeta; const char *esperado; };
    // Trailing backslashes collapse to one, a trailing '/' is replaced by a backslash, and empty
    // text stays empty instead of becoming a lone backslash.
    const Caso casos[] = {
        {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"C:\\a\\\\", "C:\\a\\"}, {"/tmp/", "/tmp\\"},
        {"", ""}, {"\\", "\\"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(gUtilidades().AgregaBarra(QString::fromUtf8(c.carpeta)), QString::fromUtf8(c.esperado)) << c.carpeta;
}

TEST(Utilidades, LongitudesYNulos)
{
    EXPECT_EQ(gUtilidades().AjustaLongitud(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    EXPECT_EQ(gUtilidades().AjustaLongitud(QStringLiteral("ab"), 255), QStringLiteral("ab"));
    EXPECT_EQ(gUtilidades().LimitaLongitud(QStringLiteral("abcdef"), 25), QStringLiteral("abcdef"));
    EXPECT_EQ(gUtilidades().LimitaLongitud(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    EXPECT_EQ(gUtilidades().LimitaLongitud(QStringLiteral(" abc ")), QStringLiteral(" abc "));
    EXPECT_EQ(gUtilidades().ValorNoNulo(QVariant()).toString(), QString());
    // A null value becomes an empty value of QString type, while other values pass through.
    EXPECT_EQ(gUtilidades().ValorNoNulo(QVariant()).typeId(), QMetaType::QString);
    EXPECT_EQ(gUtilidades().ValorNoNulo(QVariant(5)), QVariant(5));
}

TEST(Utilidades, QuitaReemplazaYCuenta)
{
    auto &u = gUtilidades();
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("= a=b ="), QStringLiteral("=")), QStringLiteral(" ab "));
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("a.b,c;d"), QStringLiteral("."), QStringLiteral(","), QStringLiteral(";")),
              QStringLiteral("abcd"));
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(u.Reemplaza(QStringLiteral("1,5,6"), QStringLiteral(","), QStringLiteral(".")), QStringLiteral("1.5.6"));
    // Reemplaza is case-sensitive, and an empty search string changes nothing.
    EXPECT_EQ(u.Reemplaza(QStringLiteral("aAa"), QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("xAx"));
    EXPECT_EQ(u.Reemplaza(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));

    struct Caso { const char *texto; int palabras; };
    // Runs of spaces and tabs count as one separator, and blank text has no words.
    const Caso casos[] = {{"", 0}, {"   ", 0}, {"LEN", 1}, {" LEN ", 1}, {"select  a\tfrom b", 4}};
    for (const Caso &c : casos)
        EXPECT_EQ(u.CuentaPalabras(QString::fromUtf8(c.texto)), c.palabras) << c.texto;
}

TEST(Utilidades, ReemplazaVistaSoloElNombreEntero)
{
    struct Caso { const char *sentencia; const char *esperado; };
    // Only the whole view name is replaced, matched without case and written as given; brackets or
    // a schema prefix still match. A name it is only part of, as in V_MA_ARTICULOS_EXT,
    // XV_MA_ARTICULOS or @Admin_V_MA_ARTICULOS, stays.
    const Caso casos[] = {
        {"select * from V_MA_ARTICULOS", "select * from VT_MA_ARTICULOS"},
        {"select * from v_ma_articulos a where a.x=1", "select * from VT_MA_ARTICULOS a where a.x=1"},
        {"select * from dbo.[V_MA_ARTICULOS]", "select * from dbo.[VT_MA_ARTICULOS]"},
        {"select * from V_MA_ARTICULOS_EXT", "select * from V_MA_ARTICULOS_EXT"},
        {"select * from XV_MA_ARTICULOS", "select * from XV_MA_ARTICULOS"},
        {"select * from @Admin_V_MA_ARTICULOS", "select * from @Admin_V_MA_ARTICULOS"},
        {"V_MA_ARTICULOS,V_MA_ARTICULOS", "VT_MA_ARTICULOS,VT_MA_ARTICULOS"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(gUtilidades().ReemplazaVista(QString::fromUtf8(c.sentencia), QStringLiteral("V_MA_ARTICULOS"),
                                               QStringLiteral("VT_MA_ARTICULOS")),
                  QString::fromUtf8(c.esperado))
            << c.sentencia;
}

TEST(Utilidades, ConvierteTexto)
{
    // The mode picks the change: 1 uppercases, 2 lowercases, 3 capitalises each word, 4 trims and
    // uppercases, and an unknown mode returns the text unchanged.
    EXPECT_EQ(gUtilidades().ConvierteTexto(QStringLiteral(" fa "), 4), QStringLiteral("FA"));
    EXPECT_EQ(gUtilidades().ConvierteTexto(QStringLiteral("ab"), 1), QStringLiteral("AB"));
    EXPECT_EQ(gUtilidades().ConvierteTexto(QStringLiteral("AB"), 2), QStringLiteral("ab"));
    EXPECT_EQ(gUtilidades().ConvierteTexto(QStringLiteral("hola mundo"), 3), QStringLiteral("Hola Mundo"));
    EXPECT_EQ(gUtilidades().ConvierteTexto(QStringLiteral("Ab"), 99), QStringLiteral("Ab"));
}

TEST(Utilidades, ManejaErrorPreguntaConAbortarReintentarIgnorar)
{
    DialogosFalsos falsos;
    GuardaDialogos guarda(falsos);
    // Only one answer is queued. The first error gets vbRetry; the second falls back to the fake's
    // first-button default, vbAbort, which shows the box offers Abort first.
    falsos.EncolaRespuesta(vbRetry);
    EXPECT_EQ(gUtilidades().ManejaError(ErrorVB(3421, QStringLiteral("Valor de tipo incorrecto")),
                                        QStringLiteral("ActualizarDatos")),
              vbRetry);
    EXPECT_EQ(gUtilidades().ManejaError(std::runtime_error("falla"), QStringLiteral("CargarDatos")), vbAbort);
    ASSERT_EQ(falsos.Cuenta(TipoDialogo::MsgBox), 2);
    const LlamadaDialogo primera = falsos.Llamadas().first();
    EXPECT_EQ(primera.estilo, 18);
    EXPECT_TRUE(primera.mensaje.contains(QLatin1String("ActualizarDatos")));
    EXPECT_TRUE(primera.mensaje.contains(QLatin1String("3421")));
    EXPECT_TRUE(primera.mensaje.contains(QLatin1String("Valor de tipo incorrecto")));
    EXPECT_FALSE(primera.titulo.isEmpty());
}

TEST(Utilidades, Pbkdf2CoincideConLosVectoresConocidos)
{
    struct Caso { const char *clave; const char *sal; int iteraciones; int longitud; const char *hex; };
    const Caso casos[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    };
    // Outputs are compared as hex; the last case asks for 40 bytes, more than one 32-byte SHA-256
    // block, so a second block of output is checked too.
    for (const Caso &c : casos)
        EXPECT_EQ(DerivaClavePbkdf2(c.clave, c.sal, c.iteraciones, c.longitud).toHex(), QByteArray(c.hex));
}

TEST(Utilidades, CredencialesNoReversibles)
{
    auto &u = gUtilidades();
    const QString guardada = u.CifraCredencial(QStringLiteral("Clave Ñ1"));
    // The stored form is PBKDF2$sha256$<iterations>$<salt>$<hash> with a base64 salt and hash, as
    // the loop below builds it; new credentials use 600000 iterations.
    EXPECT_TRUE(guardada.startsWith(QLatin1String("PBKDF2$sha256$600000$")));
    EXPECT_FALSE(guardada.contains(QLatin1String("Clave")));
    EXPECT_TRUE(u.VerificaCredencial(QStringLiteral("Clave Ñ1"), guardada));
    EXPECT_FALSE(u.VerificaCredencial(QStringLiteral("clave ñ1"), guardada));
    EXPECT_FALSE(u.VerificaCredencial(QString(), guardada));
    // Encrypting the same text twice gives different strings, so stored values can't be compared
    // directly and must go through VerificaCredencial.
    EXPECT_NE(u.CifraCredencial(QStringLiteral("Clave Ñ1")), guardada);

    // Each of these must fail to verify: empty, plain text, a missing hash, another algorithm, a
    // zero, huge or non-numeric count, an empty salt, and hash parts that aren't valid or don't
    // match.
    const QString malformadas[] = {
        QString(), QStringLiteral("Clave Ñ1"), QStringLiteral("PBKDF2$sha256$100000$c2FsdA=="),
        QStringLiteral("PBKDF2$md5$1$c2FsdA==$ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        QStringLiteral("PBKDF2$sha256$0$c2FsdA==$ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        QStringLiteral("PBKDF2$sha256$999999999$c2FsdA==$ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        QStringLiteral("PBKDF2$sha256$abc$c2FsdA==$ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        QStringLiteral("PBKDF2$sha256$1$$ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        QStringLiteral("PBKDF2$sha256$1$c2FsdA==$!!!"),
        QStringLiteral("PBKDF2$sha256$1$c2FsdA==$QUJD"),
    };
    for (const QString &m : malformadas)
        EXPECT_FALSE(u.VerificaCredencial(QStringLiteral("Clave Ñ1"), m)) << m.toStdString();

    // Stored forms of other iteration counts (the earlier 100,000 among them) still verify.
    const QByteArray sal("0123456789abcdef");
    for (int cuenta : {3, 100000}) {
        // The count is read from each stored string rather than fixed at 600000.
        const QString otra = QStringLiteral("PBKDF2$sha256$%1$%2$%3")
                                 .arg(cuenta)
                                 .arg(QString::fromLatin1(sal.toBase64()),
                                      QString::fromLatin1(DerivaClavePbkdf2("x", sal, cuenta, 32).toBase64()));
        EXPECT_TRUE(u.VerificaCredencial(QStringLiteral("x"), otra)) << cuenta;
        EXPECT_FALSE(u.VerificaCredencial(QStringLiteral("y"), otra)) << cuenta;
    }
}

} // namespace
