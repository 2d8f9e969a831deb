#include "platform/dialogosqt.h"
#include "platform/carpetaprograma.h"
#include "platform/utilidades.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

namespace plataforma {

namespace {

QString TituloOPrograma(const QString &titulo)
{
    return titulo.isEmpty() ? QCoreApplication::applicationName() : titulo;
}

struct Boton {
    QMessageBox::StandardButton estandar;
    int codigo;
    const char *texto;   // Spanish caption, whatever translations are installed
};

QList<Boton> BotonesDe(int estilo)
{
    switch (estilo & 7) {
    case vbOKCancel:
        return {{QMessageBox::Ok, vbOK, "&Aceptar"}, {QMessageBox::Cancel, vbCancel, "&Cancelar"}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort, "&Anular"}, {QMessageBox::Retry, vbRetry, "&Reintentar"},
                {QMessageBox::Ignore, vbIgnore, "&Omitir"}};
    case vbYesNoCancel:
        return {{QMessageBox::Yes, vbYes, "&S\u00ed"}, {QMessageBox::No, vbNo, "&No"}, {QMessageBox::Cancel, vbCancel, "&Cancelar"}};
    case vbYesNo:
        return {{QMessageBox::Yes, vbYes, "&S\u00ed"}, {QMessageBox::No, vbNo, "&No"}};
    case vbRetryCancel:
        return {{QMessageBox::Retry, vbRetry, "&Reintentar"}, {QMessageBox::Cancel, vbCancel, "&Cancelar"}};
    default:
        return {{QMessageBox::Ok, vbOK, "&Aceptar"}};
    }
}

QMessageBox::Icon IconoDe(int estilo)
{
    switch (estilo & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// For the life of a modal dialog: when it closes, the window that was active is active again and
// its focused widget has the focus back, so the next keys reach it (without a window manager
// nothing else would give the window back its activation).
class VuelveFoco {
public:
    VuelveFoco() : mVentana(QApplication::activeWindow()), mFoco(QApplication::focusWidget()) {}
    ~VuelveFoco()
    {
        if (!mVentana || !mVentana->isVisible())
            return;
        // The request reaches the window system; Qt's own state is set at once.
        mVentana->activateWindow();
        QApplication::setActiveWindow(mVentana);
        if (mFoco && mFoco->window() == mVentana && mFoco->isEnabled() && mFoco->isVisible())
            mFoco->setFocus(Qt::ActiveWindowFocusReason);
    }
    VuelveFoco(const VuelveFoco &) = delete;
    VuelveFoco &operator=(const VuelveFoco &) = delete;

private:
    QPointer<QWidget> mVentana;
    QPointer<QWidget> mFoco;
};

} // namespace

int DialogosQt::MsgBox(const QString &mensaje, int estilo, const QString &titulo)
{
    const VuelveFoco vuelve;
    QMessageBox caja(IconoDe(estilo), TituloOPrograma(titulo), mensaje, QMessageBox::NoButton,
                     QApplication::activeWindow());
    const QList<Boton> botones = BotonesDe(estilo);
    for (const Boton &b : botones)
        caja.addButton(b.estandar)->setText(QString::fromUtf8(b.texto));
    const int indicePorDefecto = (estilo >> 8) & 3;
    caja.setDefaultButton(botones.value(indicePorDefecto, botones.first()).estandar);
    // Closing the box answers Cancel where there is one, No for Yes/No, OK for OK alone.
    if ((estilo & 7) == vbYesNo)
        caja.setEscapeButton(QMessageBox::No);
    caja.exec();
    const QAbstractButton *pulsado = caja.clickedButton();
    for (const Boton &b : botones) {
        if (pulsado && pulsado == caja.button(b.estandar))
            return b.codigo;
    }
    for (const Boton &b : botones) {
        if (b.codigo == vbCancel)
            return vbCancel;
    }
    return botones.first().codigo;
}

QString DialogosQt::InputBox(const QString &mensaje, const QString &titulo, const QString &porDefecto)
{
    const VuelveFoco vuelve;
    bool aceptado = false;
    const QString texto = QInputDialog::getText(QApplication::activeWindow(), TituloOPrograma(titulo), mensaje,
                                                QLineEdit::Normal, porDefecto, &aceptado);
    return aceptado ? texto : QString();
}

QString DialogosQt::InputBoxLimitado(const QString &mensaje, int largoMaximo, const QString &titulo,
                                     const QString &porDefecto)
{
    const VuelveFoco vuelve;
    QInputDialog dialogo(QApplication::activeWindow());
    dialogo.setWindowTitle(TituloOPrograma(titulo));
    dialogo.setLabelText(mensaje);
    dialogo.setTextValue(gUtilidades().LimitaLongitud(porDefecto, largoMaximo));
    // The dialog's line edit exists once the text mode is set: the typing stops at the limit.
    if (auto *linea = dialogo.findChild<QLineEdit *>())
        linea->setMaxLength(largoMaximo);
    return dialogo.exec() == QDialog::Accepted ? dialogo.textValue() : QString();
}

bool DialogosQt::ElegirColor(long &colorVB, const QString &titulo)
{
    const VuelveFoco vuelve;
    const QColor elegido = QColorDialog::getColor(ColorDeVB(colorVB), QApplication::activeWindow(), titulo);
    if (!elegido.isValid())
        return false;
    colorVB = ColorAVB(elegido);
    return true;
}

QString DialogosQt::AbrirArchivo(const QString &titulo, const QString &filtro, const QString &carpetaInicial)
{
    const VuelveFoco vuelve;
    const QString carpeta = carpetaInicial.isEmpty() ? QString() : NormalizaRuta(carpetaInicial);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), TituloOPrograma(titulo), carpeta,
                                        ConvierteFiltro(filtro).join(QLatin1String(";;")));
}

bool DialogosQt::ImprimirImagen(const QImage &imagen, const QString &titulo)
{
    const VuelveFoco vuelve;
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setDocName(TituloOPrograma(titulo));
    QPrintDialog dialogo(&impresora, QApplication::activeWindow());
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    // Copies are printed here, one page each, so the driver must not repeat them.
    const int copias = qMax(1, impresora.copyCount());
    impresora.setCopyCount(1);
    QPainter pintor;
    if (!pintor.begin(&impresora))
        return false;
    for (int copia = 0; copia < copias; ++copia) {
        if (copia > 0)
            impresora.newPage();
        const QRect pagina = pintor.viewport();
        QSize tamano = imagen.size();
        tamano.scale(pagina.size(), Qt::KeepAspectRatio);
        pintor.drawImage(QRect(pagina.topLeft(), tamano), imagen);
    }
    return pintor.end();
}

QStringList DialogosQt::ConvierteFiltro(const QString &filtro)
{
    QStringList resultado;
    const QStringList partes = filtro.split(QLatin1Char('|'));
    static const QRegularExpression parentesisFinal(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString descripcion = partes[i].trimmed();
        descripcion.remove(parentesisFinal);
        QStringList patrones;
        for (const QString &p : partes[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString patron = p.trimmed();
            if (!patron.isEmpty())
                patrones << (patron == QLatin1String("*.*") ? QStringLiteral("*") : patron);
        }
        if (patrones.isEmpty())
            patrones << QStringLiteral("*");
        resultado << QStringLiteral("%1 (%2)").arg(descripcion, patrones.join(QLatin1Char(' ')));
    }
    return resultado;
}

QColor DialogosQt::ColorDeVB(long colorVB)
{
    return QColor(int(colorVB & 0xFF), int((colorVB >> 8) & 0xFF), int((colorVB >> 16) & 0xFF));
}

long DialogosQt::ColorAVB(const QColor &color)
{
    return long(color.red()) | (long(color.green()) << 8) | (long(color.blue()) << 16);
}

} // namespace plataforma
