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
    // first ";" after the tag, loses every "=" and is trimmed. Without a closing ";" it is
    // empty, except for @ParametroAdicional, which then takes the 19 characters after the tag.
    // presente (when given) tells whether the tag was found.
    static QString LeeEtiqueta(const QString &texto, const QString &etiqueta, bool *presente = nullptr);

    // The server starts with "#": an Oracle server.
    bool EsOracle() const;
};

// The marker that stands for "take the password from the user table": the password value of
// the parameters equals the database name. It never authenticates by itself.
inline QString MarcaClave() { return QStringLiteral("% %"); }
