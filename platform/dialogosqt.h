#pragma once
// The real dialog service: Qt message, input, colour, file and printer dialogs speaking the
// program's codes (answers 1..7, colours with red in the low byte, "Desc|*.ext" filters).
#include "platform/dialogos.h"

#include <QColor>
#include <QStringList>

namespace plataforma {

class DialogosQt : public ServicioDialogos {
public:
    int MsgBox(const QString &mensaje, int estilo = vbOKOnly, const QString &titulo = QString()) override;
    QString InputBox(const QString &mensaje, const QString &titulo = QString(),
                     const QString &porDefecto = QString()) override;
    QString InputBoxLimitado(const QString &mensaje, int largoMaximo, const QString &titulo = QString(),
                             const QString &porDefecto = QString()) override;
    bool ElegirColor(long &colorVB, const QString &titulo = QString()) override;
    QString AbrirArchivo(const QString &titulo, const QString &filtro,
                         const QString &carpetaInicial = QString()) override;
    bool ImprimirImagen(const QImage &imagen, const QString &titulo = QString()) override;

    // "Imágenes (*.bmp;*.jpg)|*.bmp;*.jpg|Todos|*.*" -> {"Imágenes (*.bmp *.jpg)", "Todos (*)"}.
    static QStringList ConvierteFiltro(const QString &filtro);
    static QColor ColorDeVB(long colorVB);
    static long ColorAVB(const QColor &color);
};

} // namespace plataforma
