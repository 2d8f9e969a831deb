#pragma once
// A scriptable dialog service for tests: each kind of dialog answers from its own queue
// and every call is recorded. With an empty queue it answers like a user who accepts the
// first button (message box) or cancels (input box, colour, file, printer).
#include "platform/dialogos.h"

#include <QList>
#include <QQueue>
#include <QSize>
#include <optional>

namespace plataforma {

enum class TipoDialogo { MsgBox, InputBox, Color, AbrirArchivo, Imprimir };

struct LlamadaDialogo {
    TipoDialogo tipo = TipoDialogo::MsgBox;
    QString mensaje;      // MsgBox and InputBox text
    int estilo = 0;       // MsgBox style
    QString titulo;
    QString porDefecto;   // InputBox default text
    long color = 0;       // colour passed in
    QString filtro;       // AbrirArchivo filter
    QString carpeta;      // AbrirArchivo initial folder
    QSize imagen;         // size of the image to print
};

class DialogosFalsos : public ServicioDialogos {
public:
    explicit DialogosFalsos(bool registrar = true) : mRegistrar(registrar) {}

    // Answers, used in order; each kind has its own queue.
    void EncolaRespuesta(int respuesta) { mRespuestas.enqueue(respuesta); }
    void EncolaTexto(const QString &texto) { mTextos.enqueue(texto); }
    void EncolaColor(long colorVB) { mColores.enqueue(colorVB); }
    void EncolaColorCancelado() { mColores.enqueue(std::nullopt); }
    void EncolaArchivo(const QString &ruta) { mArchivos.enqueue(ruta); } // "" = cancelled
    void EncolaImpresion(bool impreso) { mImpresiones.enqueue(impreso); }

    // Every call in order.
    const QList<LlamadaDialogo> &Llamadas() const { return mLlamadas; }
    QList<LlamadaDialogo> LlamadasDe(TipoDialogo tipo) const;
    int Cuenta(TipoDialogo tipo) const { return int(LlamadasDe(tipo).size()); }
    // Answers not used yet, all kinds together.
    int Pendientes() const;
    void Limpia();

    // The answer of a message box nobody scripted: the first button of its set.
    static int RespuestaPorDefecto(int estilo);

    int MsgBox(const QString &mensaje, int estilo = vbOKOnly, const QString &titulo = QString()) override;
    QString InputBox(const QString &mensaje, const QString &titulo = QString(),
                     const QString &porDefecto = QString()) override;
    bool ElegirColor(long &colorVB, const QString &titulo = QString()) override;
    QString AbrirArchivo(const QString &titulo, const QString &filtro,
                         const QString &carpetaInicial = QString()) override;
    bool ImprimirImagen(const QImage &imagen, const QString &titulo = QString()) override;

private:
    void Registra(const LlamadaDialogo &llamada);

    bool mRegistrar;
    QQueue<int> mRespuestas;
    QQueue<QString> mTextos;
    QQueue<std::optional<long>> mColores;
    QQueue<QString> mArchivos;
    QQueue<bool> mImpresiones;
    QList<LlamadaDialogo> mLlamadas;
};

// Installs a service for the life of the scope and puts the previous one back.
class GuardaDialogos {
public:
    explicit GuardaDialogos(ServicioDialogos &servicio) : mAnterior(DialogosInstalado())
    {
        EstableceDialogos(&servicio);
    }
    ~GuardaDialogos() { EstableceDialogos(mAnterior); }
    GuardaDialogos(const GuardaDialogos &) = delete;
    GuardaDialogos &operator=(const GuardaDialogos &) = delete;

private:
    ServicioDialogos *mAnterior;
};

} // namespace plataforma
