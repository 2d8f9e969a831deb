#pragma once
// Text and number conversions, credential hashing, the error-report dialog and the folder
// helper that the whole program shares through gUtilidades().
#include "platform/errorvb.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <QVariant>

class QObject;

namespace plataforma {

class Utilidades {
public:
    // Text cut to at most maximo characters (a negative maximum gives "").
    QString AjustaLongitud(const QString &texto, int maximo) const;
    // Text fitted to a column of longitud UTF-16 units, cut by whole characters (a surrogate
    // pair across the edge is left out whole); with no length it is unchanged.
    QString LimitaLongitud(const QString &texto, int longitud = -1) const;

    // The number the text starts with, as a currency value (rounded half to even to 4
    // decimals). "" and text without a number give 0. "." is the decimal point whatever the
    // locale; a "," is taken as the decimal point when it is the text's only separator
    // ("1,5" -> 1.5, "1.234,5" -> 1.234). Overflow (6) beyond the currency range.
    double TextoANumero(const QString &texto) const;
    // The whole number the text holds, rounded half to even; overflow (6) beyond 32 bits.
    long TextoAEntero(const QString &texto) const;
    // Null (or invalid) becomes ""; any other value is returned unchanged.
    QVariant ValorNoNulo(const QVariant &valor) const;

    // Words separated by blanks (any run of white space).
    int CuentaPalabras(const QString &texto) const;
    // Every occurrence of each given text removed; empty ones are ignored.
    QString QuitaCaracteres(const QString &texto, const QString &c1, const QString &c2 = QString(),
                            const QString &c3 = QString()) const;
    // Every occurrence replaced, letter case respected; an empty search changes nothing.
    QString Reemplaza(const QString &texto, const QString &buscado, const QString &reemplazo) const;
    // The view name replaced where it stands as a whole name, letter case ignored. A name
    // glued to other name characters (such as the "@Admin_" marker) is left alone.
    QString ReemplazaVista(const QString &sentencia, const QString &vistaVieja, const QString &vistaNueva) const;

    // Common window look and window adjustment: nothing is relied on, so they do nothing.
    void AjustaFormulario(QObject *formulario, bool opcion = false) const;
    void AjustaVentana(QObject *ventana = nullptr) const;

    // Conversion modes: 1 upper case, 2 lower case, 3 proper case (first letter of each
    // word), 4 key form: blanks at both ends removed and upper-cased, the form codes are
    // stored in, so a code typed in any case still finds its row. Other modes: unchanged.
    QString ConvierteTexto(const QString &texto, int modo) const;

    // Shows the error through the dialog service with abort, retry and ignore and the
    // critical icon (18); returns the answer: 4 run the step again, 5 go on, else leave.
    int ManejaError(const ErrorVB &error, const QString &rutina) const;
    int ManejaError(long numero, const QString &descripcion, const QString &rutina) const;
    int ManejaError(const std::exception &error, const QString &rutina) const;

    // The stored form of a credential: "PBKDF2$sha256$<iterations>$<salt b64>$<hash b64>",
    // salted at random, so it can be checked but never turned back into the plain text.
    QString CifraCredencial(const QString &plano) const;
    // Whether the plain text matches the stored form; false for any malformed stored text.
    bool VerificaCredencial(const QString &plano, const QString &guardado) const;
    // A well-formed stored form that no password matches: checking a password against it
    // costs what checking a real one of the same rounds costs, so an unknown user answers as
    // slowly as a known one. rondas 0: the rounds of new stored forms.
    QString CredencialFicticia(int rondas = 0) const;
    // The rounds of a well-formed stored form; 0 for a malformed one.
    int RondasCredencial(const QString &guardado) const;

    // The folder ending in exactly one "\" (trailing "\" and "/" are replaced by one "\");
    // an empty folder stays empty. Paths are normalised where files are opened.
    QString AgregaBarra(const QString &carpeta) const;
};

Utilidades &gUtilidades();

// PBKDF2 with HMAC-SHA256.
QByteArray DerivaClavePbkdf2(const QByteArray &clave, const QByteArray &sal, int iteraciones, int longitud);
// Tests: told the rounds of every derivation, before it runs.
void EstableceObservadorDerivacion(std::function<void(int iteraciones)> observador);

} // namespace plataforma
