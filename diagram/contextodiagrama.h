#pragma once
// The values a diagram window receives from the window that opens it and from its
// ancestors: the depot, the shown element's code, caption text, colour and picture.
#include <QMap>
#include <QString>

struct ContextoDiagrama {
    QString lgDeposito;             // IDDEPOSITO
    QString lgDepositoDescripcion;
    QString Codigo;                 // the shown element's IDPOSICION ("" for the depot itself)
    QString Descripcion;            // caption text after the prefix
    QString Color;                  // background colour as decimal text ("" = none)
    QString Imagen;                 // background picture path
    // Further variables read from the ancestors (lgNave, lgNaveDescripcion, ...).
    QMap<QString, QString> Variables;
};
