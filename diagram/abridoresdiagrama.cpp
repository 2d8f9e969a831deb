#include "diagram/abridoresdiagrama.h"

#include "platform/dialogos.h"

#include <QMap>

namespace AbridoresDiagrama {

namespace {
QMap<QString, AbridorVista> &Vistas()
{
    static QMap<QString, AbridorVista> vistas;
    return vistas;
}
AbridorEditor &Editor()
{
    static AbridorEditor editor;
    return editor;
}
} // namespace

void EstableceVista(const QString &nombreVista, AbridorVista abridor)
{
    Vistas()[nombreVista.toLower()] = std::move(abridor);
}

void EstableceEditor(AbridorEditor abridor)
{
    Editor() = std::move(abridor);
}

QString MensajeNoDisponible()
{
    return QStringLiteral("Esta vista todavia no esta disponible.");
}

bool AbreVista(const QString &nombreVista, const ContextoDiagrama &contexto)
{
    const AbridorVista abridor = Vistas().value(nombreVista.toLower());
    if (!abridor) {
        plataforma::Dialogos().MsgBox(MensajeNoDisponible(), plataforma::vbInformation);
        return false;
    }
    abridor(contexto);
    return true;
}

std::optional<PosicionGuardada> AbreEditor(const QString &eIdDeposito, const QString &eIdPosicion,
                                           const QString &eDepositoDescripcion)
{
    if (!Editor()) {
        plataforma::Dialogos().MsgBox(MensajeNoDisponible(), plataforma::vbInformation);
        return std::nullopt;
    }
    return Editor()(eIdDeposito, eIdPosicion, eDepositoDescripcion);
}

} // namespace AbridoresDiagrama
