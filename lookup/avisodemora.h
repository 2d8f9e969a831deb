#pragma once
// The busy notice of a lookup that takes long: nothing while the work is short; once it has
// taken more than a second, the notice shows what is under way, updated at each step the
// caller reports, and closes when the object goes (on every path out).
#include <QElapsedTimer>
#include <QString>

class Dll_Display;

class AvisoDemora {
public:
    explicit AvisoDemora(const QString &titulo);
    ~AvisoDemora();
    AvisoDemora(const AvisoDemora &) = delete;
    AvisoDemora &operator=(const AvisoDemora &) = delete;

    // A step of the work: shows or updates the notice when the wait is long enough.
    void Avanza(const QString &linea);

    // How long a wait goes unnoticed (tests shorten it); 1000 ms by default.
    static void EstableceUmbral(int ms);

private:
    QString mTitulo;
    QElapsedTimer mReloj;
    QElapsedTimer mRepintado;
    bool mMostrado = false;
};

// The notice the lookups show.
Dll_Display &gAvisoConsulta();
