#pragma once
// What the program puts in place before its start-up window: Qt's own dialogs in Spanish when
// the translation is installed, the real dialog service, the stored-procedure emulations, the
// diagram views, the position editor with its lookups, the login dialog and F1 for the help
// file. Lives as long as the application.
#include "app/ayudaprograma.h"
#include "platform/dialogosqt.h"

#include <QTranslator>

class QApplication;

class InstalacionPrograma {
public:
    explicit InstalacionPrograma(QApplication &aplicacion);
    ~InstalacionPrograma();
    InstalacionPrograma(const InstalacionPrograma &) = delete;
    InstalacionPrograma &operator=(const InstalacionPrograma &) = delete;

private:
    QTranslator mTraduccionQt;
    plataforma::DialogosQt mDialogos;
    AyudaPrograma mAyuda;
};
