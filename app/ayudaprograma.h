#pragma once
// F1 in any window of the program opens the program's help file with the desktop's viewer;
// when the file is missing the user is told so. One handler for the whole application,
// installed at start-up.
#include <QObject>
#include <QString>

class AyudaPrograma : public QObject {
    Q_OBJECT
public:
    // Installs the handler on the running application; it lives as long as parent.
    explicit AyudaPrograma(QObject *parent = nullptr);
    ~AyudaPrograma() override;

    // The help file as the start-up sets it: program folder + "htmlhelp\rumavelxtra.chm".
    static QString ArchivoPredeterminado();
    // Opens the help file (gArchivoAyuda, or the default one); false when it is missing or
    // could not be opened, after telling the user.
    static bool Muestra();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

namespace ModGlobal {
// The program's help file, set by the start-up sequence.
extern QString gArchivoAyuda;
}
