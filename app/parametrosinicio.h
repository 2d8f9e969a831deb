#pragma once
// The parameter text the program is started with: items "@Tag=value;" in any order and case.
#include <QString>

// Values read from one parameter text. "Presente" flags tell an absent tag from an empty value.
struct ParametrosInicio {
    QString Servidor;            // @Server
    QString BaseDatos;           // @DbName
    QString Usuario;             // @Usuario
    QString Clave;               // @Password
    bool ClavePresente = false;
    QString ParametroAdicional;  // @ParametroAdicional
    QString UsuarioLogeado;      // @UsuarioLogeado
    bool UsuarioLogeadoPresente = false;
    QString Caja = QStringLiteral("1"); // @Caja
    QString Menu;                // @Menu

    // Reads every tag of the text.
    static ParametrosInicio Analiza(const QString &texto);

    // The value of one tag, found as a whole tag ("@Usuario" never matches the start of
    // "@UsuarioLogeado") at its first occurrence, letter case ignored. The value runs to the
    // first ";" after the tag, loses every "=" and is trimmed; then its escapes are undone
    // (DesescapaValor). Without a closing ";" it is empty, except for @ParametroAdicional,
    // which then takes the 19 characters after the tag.
    // presente (when given) tells whether the tag was found.
    static QString LeeEtiqueta(const QString &texto, const QString &etiqueta, bool *presente = nullptr);

    // The server starts with "#": an Oracle server.
    bool EsOracle() const;

    // A value written so that it stays one value of one item: "%", ";", "@", "=", every
    // control character and a blank at either end become "%" and the two hex digits of
    // each of their UTF-8 bytes ("a;b" -> "a%3Bb").
    static QString EscapaValor(const QString &valor);
    // Undoes it: every "%" followed by two hex digits is that byte (UTF-8); any other "%"
    // stays as it is.
    static QString DesescapaValor(const QString &valor);
    // "@Tag=" + the escaped value + ";".
    static QString Item(const QString &etiqueta, const QString &valor);
};

// The marker that stands for "take the password from the user table": the password value of
// the parameters equals the database name. It never authenticates by itself.
inline QString MarcaClave() { return QStringLiteral("% %"); }
