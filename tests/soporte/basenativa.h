#pragma once
// A database file opened natively, outside the gateway, and the shared gateway connected to
// the demo file as the start-up does.
#include <QString>
#include <QStringList>

struct sqlite3;

namespace soporte {

// The file with the program's SQL functions and collations registered; closed on destruction.
class BaseNativa {
public:
    explicit BaseNativa(const QString &archivo);
    ~BaseNativa();
    BaseNativa(const BaseNativa &) = delete;
    BaseNativa &operator=(const BaseNativa &) = delete;

    sqlite3 *db() const { return mDb; }
    // Runs the statements; the error text, empty when they all ran.
    QString Ejecuta(const QString &sql);
    // Every row, columns joined by "|" (NULL as ""). A statement that does not prepare gives no
    // rows and its error text in *error.
    QStringList Filas(const QString &sql, QString *error);

private:
    sqlite3 *mDb = nullptr;
};

// Connects gBaseDatos() to the file as user "demo" of database "demo"; whether it opened.
bool ConectaBaseDemo(const QString &archivo, bool validaAdmin = false);

} // namespace soporte
