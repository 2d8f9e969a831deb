#pragma once
// The standard command toolbar: eight buttons (new, delete, report, query, sheet, cancel,
// save, close), each with an enabled and a visible flag the host sets, function keys
// (KeyAnalisis) and one signal, click, that hands the host the pressed button's word.
#include <QHash>
#include <QIcon>
#include <QVariantMap>
#include <QWidget>

class QAction;
class QToolBar;

class UtilNet : public QWidget {
    Q_OBJECT
public:
    // The buttons by command id (1 to 8), in the order they stand on the bar.
    static const QList<int> &OrdenBotones();
    // Caption of a command id ("" for an unknown id).
    static QString Titulo(int idComando);

    explicit UtilNet(QWidget *parent = nullptr);

    // ---- flags (every write tells PropiedadCambiada its name) ----
    bool NuevoEnabled() const { return mHabilitado.value(1); }
    bool BorrarEnabled() const { return mHabilitado.value(2); }
    bool ReporteEnabled() const { return mHabilitado.value(3); }
    bool GrabarEnabled() const { return mHabilitado.value(4); }
    bool CerrarEnabled() const { return mHabilitado.value(5); }
    bool ConsultaEnabled() const { return mHabilitado.value(6); }
    bool PlanillaEnabled() const { return mHabilitado.value(7); }
    bool CancelarEnabled() const { return mHabilitado.value(8); }
    void setNuevoEnabled(bool v) { EscribeHabilitado(1, v, QStringLiteral("NuevoEnabled")); }
    void setBorrarEnabled(bool v) { EscribeHabilitado(2, v, QStringLiteral("BorrarEnabled")); }
    void setReporteEnabled(bool v) { EscribeHabilitado(3, v, QStringLiteral("ReporteEnabled")); }
    void setGrabarEnabled(bool v) { EscribeHabilitado(4, v, QStringLiteral("GrabarEnabled")); }
    void setCerrarEnabled(bool v) { EscribeHabilitado(5, v, QStringLiteral("CerrarEnabled")); }
    void setConsultaEnabled(bool v) { EscribeHabilitado(6, v, QStringLiteral("ConsultaEnabled")); }
    void setPlanillaEnabled(bool v) { EscribeHabilitado(7, v, QStringLiteral("PlanillaEnabled")); }
    void setCancelarEnabled(bool v) { EscribeHabilitado(8, v, QStringLiteral("CancelarEnabled")); }

    bool NuevoVisible() const { return mVisible.value(1); }
    bool BorrarVisible() const { return mVisible.value(2); }
    bool ReporteVisible() const { return mVisible.value(3); }
    bool GrabarVisible() const { return mVisible.value(4); }
    bool CerrarVisible() const { return mVisible.value(5); }
    bool consultarVisible() const { return mVisible.value(6); }
    bool PlanillaVisible() const { return mVisible.value(7); }
    bool CancelarVisible() const { return mVisible.value(8); }
    void setNuevoVisible(bool v) { EscribeVisible(1, v, QStringLiteral("NuevoVisible")); }
    void setBorrarVisible(bool v) { EscribeVisible(2, v, QStringLiteral("BorrarVisible")); }
    void setReporteVisible(bool v) { EscribeVisible(3, v, QStringLiteral("ReporteVisible")); }
    void setGrabarVisible(bool v) { EscribeVisible(4, v, QStringLiteral("GrabarVisible")); }
    void setCerrarVisible(bool v) { EscribeVisible(5, v, QStringLiteral("CerrarVisible")); }
    void setconsultarVisible(bool v) { EscribeVisible(6, v, QStringLiteral("consultarVisible")); }
    void setPlanillaVisible(bool v) { EscribeVisible(7, v, QStringLiteral("PlanillaVisible")); }
    void setCancelarVisible(bool v) { EscribeVisible(8, v, QStringLiteral("CancelarVisible")); }

    // Captions under the icons.
    bool ConTitulo() const { return mConTitulo; }
    void setConTitulo(bool v);
    // Held and persisted only.
    bool EnabledControl() const { return mEnabled; }
    void setEnabledControl(bool v);
    // 0 to 2; anything else is stored as 0.
    int Theme() const { return mTheme; }
    void setTheme(int v);

    // The stored design properties, by their stored names and in their stored order.
    static QStringList NombresPropiedades();
    QVariantMap Propiedades() const;
    // Reads the stored values over the current ones (missing keys keep their value).
    void LeePropiedades(const QVariantMap &propiedades);

    // Back to every flag True and the bar built again.
    void ActualizarBotones();
    // Maps a key (27 Esc, 113 F2 ... 121 F10) to a word and raises click with it.
    void KeyAnalisis(int &keyCode);
    // Forwards the host window's function keys and Esc to KeyAnalisis.
    void CapturaTeclas(QWidget *ventana);

    // The icon strip file the style setting selects (a name in the program folder).
    static QString ArchivoIconos();
    // 0 (horizontal, along the top) when the control is wider than tall, else 2 (vertical).
    int PosicionBarra() const { return mPosicion; }

    QToolBar *Barra() const { return mBarra; }
    QAction *Boton(int idComando) const { return mAcciones.value(idComando); }
    // A button pressed: the bar's own path to click.
    void Ejecuta(int idComando);

signals:
    void click(const QString &boton);
    void PropiedadCambiada(const QString &nombre);

protected:
    void showEvent(QShowEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Inicializa();
    void ConstruyeBarra();
    void Actualiza();
    void UbicaBarra();
    void EscribeHabilitado(int id, bool v, const QString &nombre);
    void EscribeVisible(int id, bool v, const QString &nombre);
    QList<QIcon> CargaIconos() const;
    QString PalabraTecla(int keyCode) const;

    QHash<int, bool> mHabilitado;
    QHash<int, bool> mVisible;
    bool mConTitulo = true;
    bool mEnabled = true;
    int mTheme = 0;
    int mPosicion = 0;
    QToolBar *mBarra = nullptr;
    QHash<int, QAction *> mAcciones;
};
