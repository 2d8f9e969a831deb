#pragma once
// Parsed connection string: "KEY=value;KEY =value;...". Keys are case-insensitive and trimmed;
// values keep their inner text (only the blanks around them are trimmed).
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ADODB {

class ConexionParametros {
public:
    ConexionParametros() = default;
    explicit ConexionParametros(const QString &cadena);

    // Value of the first key matching any of the names given (case-insensitive); "" when absent.
    QString Valor(const QString &clave) const;
    QString Valor(const QStringList &sinonimos) const;
    bool Contiene(const QString &clave) const;
    void Establece(const QString &clave, const QString &valor);   // replaces or appends

    // Usual names, looked up through their synonyms.
    QString Proveedor() const { return Valor(QStringLiteral("Provider")); }
    QString Servidor() const;      // Server, Data Source, Address, Addr
    QString BaseDatos() const;     // Database, Initial Catalog
    QString Usuario() const;       // UId, User Id, User
    QString Clave() const;         // Pwd, Password

    // The string with every password value replaced by "****", for messages and logs.
    QString TextoSeguro() const;
    // "KEY=value;" for every pair, as given.
    QString Texto() const;

    // Whether a value can stand in a connection: no ";" (it would end the value and start
    // another attribute) and no control character.
    static bool ValorAdmitido(const QString &valor);
    // "" when every value is admitted; else a message naming the first attribute refused
    // (never its value, which may be a password).
    QString ValorNoAdmitido() const;

    const std::vector<std::pair<QString, QString>> &Pares() const { return m_pares; }
private:
    std::vector<std::pair<QString, QString>> m_pares;
};

} // namespace ADODB
