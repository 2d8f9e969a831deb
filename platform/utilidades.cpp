/*
 * Provides shared text, number and error helpers, plus password hashing with PBKDF2-HMAC-SHA256
 * through OpenSSL. A stored credential is a string of five '$'-separated fields. CifraCredencial
 * and CredencialFicticia build these strings, and LeeFormaGuardada parses and bounds-checks them
 * for RondasCredencial and VerificaCredencial. Each derivation goes through DerivaClavePbkdf2,
 * which first reports the round count to any observer installed for tests. Number parsing uses
 * vb::Val followed by half-to-even currency rounding, and errors are reported through the dialog
 * service.
 */
#include "platform/utilidades.h"
#include "platform/dialogos.h"
#include "platform/vb.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

#include <openssl/evp.h>

namespace plataforma {

namespace {

// New hashes; stored ones carry their own count, so older counts still verify.
constexpr int kIteraciones = 600000;
// Salt length in bytes; a multiple of 4 because the salt is filled from 32-bit words.
constexpr int kLongitudSal = 16;
// Hash length for new forms only; verification uses the stored hash's own length.
constexpr int kLongitudClave = 32;
// Upper bound on rounds when parsing, so a stored form cannot demand unbounded work;
// CredencialFicticia applies the same bound.
constexpr int kMaximoIteraciones = 10000000;
const QString kTituloError = QStringLiteral("Error inesperado");

// Function-local static, so the observer exists before the first derivation, whatever the
// initialisation order.
std::function<void(int)> &ObservadorDerivacion()
{
    static std::function<void(int)> observador;
    return observador;
}

// "PBKDF2$sha256$<iterations>$<salt b64>$<hash b64>" taken apart.
struct FormaGuardada {
    // False unless every field passed LeeFormaGuardada's checks; the other members mean something
    // only when this is true.
    bool valida = false;
    int iteraciones = 0;
    QByteArray sal;
    QByteArray clave;
};

// Rejects anything other than exactly five fields with the literal tags. Rounds must be
// 1..kMaximoIteraciones, both base64 fields must decode strictly, the salt must be non-empty, and
// the hash must be 16 to 64 bytes.
FormaGuardada LeeFormaGuardada(const QString &guardado)
{
    FormaGuardada forma;
    const QStringList partes = guardado.trimmed().split(QLatin1Char('$'));
    if (partes.size() != 5 || partes[0] != QLatin1String("PBKDF2") || partes[1] != QLatin1String("sha256"))
        return forma;
    bool ok = false;
    const int iteraciones = partes[2].toInt(&ok);
    if (!ok || iteraciones < 1 || iteraciones > kMaximoIteraciones)
        return forma;
    // AbortOnBase64DecodingErrors makes a bad character fail the decode, and the result's boolean
    // conversion below tests for that failure.
    const auto sal = QByteArray::fromBase64Encoding(partes[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto clave = QByteArray::fromBase64Encoding(partes[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sal || !clave || sal.decoded.isEmpty() || clave.decoded.size() < 16 || clave.decoded.size() > 64)
        return forma;
    forma.valida = true;
    forma.iteraciones = iteraciones;
    forma.sal = sal.decoded;
    forma.clave = clave.decoded;
    return forma;
}

// XOR differences are gathered over every byte instead of returning at the first mismatch, so the
// time taken depends only on the length.
bool IgualesTiempoConstante(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

// Characters that can continue a name. ReemplazaVista treats a match touching any of them as part
// of a longer name.
bool EsCaracterDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')
           || c == QLatin1Char('@');
}

double RedondeaMoneda(double valor)
{
    // Currency keeps four decimals, rounded half to even. The scaled value is read back at
    // 15 digits first so that binary noise (0.00015 * 10000 = 1.4999...) does not decide.
    double escalado = valor * 10000.0;
    if (std::fabs(escalado) < 1e15)
        escalado = QString::number(escalado, 'g', 15).toDouble();
    // For example, 2.00005 scales to 20000.5; the floor 20000 is even, so it stays and gives 2.0.
    // Likewise 2.00015 gives 20001.5, whose odd floor rounds up to 2.0002.
    const double piso = std::floor(escalado);
    const double resto = escalado - piso;
    double r = piso;
    // fmod of a negative odd floor is -1, still non-zero, so negatives also round half to even:
    // -0.5 scaled has floor -1 and becomes 0.
    if (resto > 0.5 || (resto == 0.5 && std::fmod(piso, 2.0) != 0))
        r = piso + 1;
    return r / 10000.0;
}

} // namespace

Utilidades &gUtilidades()
{
    static Utilidades instancia;
    return instancia;
}

QString Utilidades::AjustaLongitud(const QString &texto, int maximo) const
{
    // Zero or a negative maximum gives an empty string here, whereas LimitaLongitud treats a
    // negative length as no limit.
    return maximo <= 0 ? QString() : LimitaLongitud(texto, maximo);
}

QString Utilidades::LimitaLongitud(const QString &texto, int longitud) const
{
    if (longitud < 0 || texto.size() <= longitud)
        return texto;
    // Whole characters only: a pair of surrogates that the width would split is left out
    // whole, so the text still fits a column of that many UTF-16 units.
    int corte = longitud;
    // For example, "a" followed by a surrogate pair, cut to 2, would split the pair, so only "a"
    // is kept.
    if (corte > 0 && texto.at(corte - 1).isHighSurrogate() && texto.at(corte).isLowSurrogate())
        --corte;
    return texto.left(corte);
}

double Utilidades::TextoANumero(const QString &texto) const
{
    QString t = texto;
    // Only the first comma changes, and only when no '.' is present, so "1,5" becomes "1.5".
    if (t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')))
        t.replace(t.indexOf(QLatin1Char(',')), 1, QLatin1Char('.'));
    const double valor = vb::Val(t);
    // Values beyond the currency range raise error 6 before any rounding.
    if (std::fabs(valor) > 922337203685477.5807)
        throw ErrorVB(6, QStringLiteral("Overflow"));
    const double r = RedondeaMoneda(valor);
    // r == 0 holds for both zeros, so a negative zero comes back as plain 0.0.
    return r == 0 ? 0.0 : r;
}

long Utilidades::TextoAEntero(const QString &texto) const
{
    // The currency parse runs first, so the value has four decimals before vb::CLng converts it.
    return vb::CLng(TextoANumero(texto));
}

QVariant Utilidades::ValorNoNulo(const QVariant &valor) const
{
    if (!valor.isValid() || valor.isNull())
        return QString(QLatin1String(""));
    return valor;
}

int Utilidades::CuentaPalabras(const QString &texto) const
{
    // simplified collapses runs of white space to one blank and trims the ends, so an empty or
    // blank text gives 0.
    return int(texto.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

QString Utilidades::QuitaCaracteres(const QString &texto, const QString &c1, const QString &c2, const QString &c3) const
{
    QString resultado = texto;
    // Removals run in the order c1, c2, c3 on what the earlier ones left; for example, removing
    // "b" and then "ac" from "abc" leaves "".
    for (const QString &c : {c1, c2, c3}) {
        if (!c.isEmpty())
            resultado.remove(c);
    }
    return resultado;
}

QString Utilidades::Reemplaza(const QString &texto, const QString &buscado, const QString &reemplazo) const
{
    if (buscado.isEmpty())
        return texto;
    QString resultado = texto;
    return resultado.replace(buscado, reemplazo);
}

QString Utilidades::ReemplazaVista(const QString &sentencia, const QString &vistaVieja, const QString &vistaNueva) const
{
    // An empty view name would match at every position, so the statement comes back unchanged.
    if (vistaVieja.isEmpty())
        return sentencia;
    QString resultado;
    qsizetype desde = 0;
    for (;;) {
        const qsizetype pos = sentencia.indexOf(vistaVieja, desde, Qt::CaseInsensitive);
        if (pos < 0)
            break;
        const qsizetype fin = pos + vistaVieja.size();
        const bool libreAntes = pos == 0 || !EsCaracterDeNombre(sentencia[pos - 1]);
        const bool libreDespues = fin >= sentencia.size() || !EsCaracterDeNombre(sentencia[fin]);
        resultado += sentencia.mid(desde, pos - desde);
        // A match counts only when neither neighbour is a name character; otherwise its original
        // letters are copied back unchanged. So replacing "Vista" in "FROM vista, vista_2" changes
        // only the first name.
        resultado += (libreAntes && libreDespues) ? vistaNueva : sentencia.mid(pos, vistaVieja.size());
        // Searching resumes after the whole match, so overlapping matches are never considered.
        desde = fin;
    }
    resultado += sentencia.mid(desde);
    return resultado;
}

void Utilidades::AjustaFormulario(QObject *, bool) const {}

void Utilidades::AjustaVentana(QObject *) const {}

QString Utilidades::ConvierteTexto(const QString &texto, int modo) const
{
    switch (modo) {
    case 1:
        return texto.toUpper();
    case 2:
        return texto.toLower();
    case 3:
        return vb::ProperCase(texto);
    case 4:
        // Mode 4 trims with vb::Trim before upper-casing; modes 1 to 3 keep surrounding blanks.
        return vb::Trim(texto).toUpper();
    default:
        return texto;
    }
}

int Utilidades::ManejaError(const ErrorVB &error, const QString &rutina) const
{
    return ManejaError(error.Number, error.Description, rutina);
}

int Utilidades::ManejaError(long numero, const QString &descripcion, const QString &rutina) const
{
    // The \r\n pairs leave a blank line between the routine and the error text.
    const QString mensaje = QStringLiteral("Se produjo un error en %1\r\n\r\nError %2: %3")
                                .arg(rutina, QString::number(numero), descripcion);
    // The dialog's answer code goes back to the caller unchanged.
    return Dialogos().MsgBox(mensaje, vbAbortRetryIgnore + vbCritical, kTituloError);
}

int Utilidades::ManejaError(const std::exception &error, const QString &rutina) const
{
    // An ErrorVB caught as std::exception keeps its number and description. Any other exception is
    // reported as number 0, with what() as the text.
    if (const auto *errorVB = dynamic_cast<const ErrorVB *>(&error))
        return ManejaError(*errorVB, rutina);
    return ManejaError(0, QString::fromLocal8Bit(error.what()), rutina);
}

QString Utilidades::CifraCredencial(const QString &plano) const
{
    quint32 palabras[kLongitudSal / 4];
    // The salt comes from the system random source: four 32-bit words make 16 bytes.
    QRandomGenerator::system()->fillRange(palabras);
    const QByteArray sal(reinterpret_cast<const char *>(palabras), kLongitudSal);
    const QByteArray clave = DerivaClavePbkdf2(plano.toUtf8(), sal, kIteraciones, kLongitudClave);
    // The round count travels with the salt and hash, so a later verification needs nothing else.
    return QStringLiteral("PBKDF2$sha256$%1$%2$%3")
        .arg(kIteraciones)
        .arg(QString::fromLatin1(sal.toBase64()), QString::fromLatin1(clave.toBase64()));
}

QString Utilidades::CredencialFicticia(int rondas) const
{
    // Twelve random words: the first 16 bytes stand as the salt and the remaining 32 as the hash.
    // The result passes LeeFormaGuardada but is built without any password.
    quint32 palabras[(kLongitudSal + kLongitudClave) / 4];
    QRandomGenerator::system()->fillRange(palabras);
    const QByteArray azar(reinterpret_cast<const char *>(palabras), sizeof palabras);
    return QStringLiteral("PBKDF2$sha256$%1$%2$%3")
        .arg(rondas >= 1 && rondas <= kMaximoIteraciones ? rondas : kIteraciones)
        .arg(QString::fromLatin1(azar.left(kLongitudSal).toBase64()),
             QString::fromLatin1(azar.mid(kLongitudSal).toBase64()));
}

int Utilidades::RondasCredencial(const QString &guardado) const
{
    const FormaGuardada forma = LeeFormaGuardada(guardado);
    return forma.valida ? forma.iteraciones : 0;
}

bool Utilidades::VerificaCredencial(const QString &plano, const QString &guardado) const
{
    const FormaGuardada forma = LeeFormaGuardada(guardado);
    if (!forma.valida)
        return false;
    // Derives with the stored salt, rounds and hash length, so forms made with other settings
    // still compare at equal length.
    const QByteArray calculada = DerivaClavePbkdf2(plano.toUtf8(), forma.sal, forma.iteraciones, int(forma.clave.size()));
    return IgualesTiempoConstante(calculada, forma.clave);
}

QString Utilidades::AgregaBarra(const QString &carpeta) const
{
    if (carpeta.isEmpty())
        return carpeta;
    // For example, "C:\data//" drops both trailing separators and gains one '\', giving
    // "C:\data\"; a folder made only of separators becomes "\".
    qsizetype fin = carpeta.size();
    while (fin > 0 && (carpeta[fin - 1] == QLatin1Char('\\') || carpeta[fin - 1] == QLatin1Char('/')))
        --fin;
    return carpeta.left(fin) + QLatin1Char('\\');
}

QByteArray DerivaClavePbkdf2(const QByteArray &clave, const QByteArray &sal, int iteraciones, int longitud)
{
    // Non-positive rounds or length give an empty array, without calling the observer or OpenSSL.
    if (iteraciones < 1 || longitud < 1)
        return QByteArray();
    if (ObservadorDerivacion())
        ObservadorDerivacion()(iteraciones);
    QByteArray resultado(longitud, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(clave.constData(), int(clave.size()),
                                     reinterpret_cast<const unsigned char *>(sal.constData()), int(sal.size()),
                                     iteraciones, EVP_sha256(), longitud,
                                     reinterpret_cast<unsigned char *>(resultado.data()));
    // PKCS5_PBKDF2_HMAC returns 1 on success. On failure the empty array cannot equal a stored
    // hash, since stored hashes are at least 16 bytes.
    return ok == 1 ? resultado : QByteArray();
}

void EstableceObservadorDerivacion(std::function<void(int iteraciones)> observador)
{
    // An empty function switches the observer off, because DerivaClavePbkdf2 tests it before
    // calling it.
    ObservadorDerivacion() = std::move(observador);
}

} // namespace plataforma
