#include "platform/dialogosfalsos.h"

#include <QImage>

namespace plataforma {

QList<LlamadaDialogo> DialogosFalsos::LlamadasDe(TipoDialogo tipo) const
{
    QList<LlamadaDialogo> resultado;
    for (const LlamadaDialogo &llamada : mLlamadas) {
        if (llamada.tipo == tipo)
            resultado.append(llamada);
    }
    return resultado;
}

int DialogosFalsos::Pendientes() const
{
    return int(mRespuestas.size() + mTextos.size() + mColores.size() + mArchivos.size() + mImpresiones.size());
}

void DialogosFalsos::Limpia()
{
    mRespuestas.clear();
    mTextos.clear();
    mColores.clear();
    mArchivos.clear();
    mImpresiones.clear();
    mLlamadas.clear();
}

int DialogosFalsos::RespuestaPorDefecto(int estilo)
{
    switch (estilo & 7) {
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNoCancel:
    case vbYesNo:
        return vbYes;
    case vbRetryCancel:
        return vbRetry;
    default:
        return vbOK;
    }
}

void DialogosFalsos::Registra(const LlamadaDialogo &llamada)
{
    if (mRegistrar)
        mLlamadas.append(llamada);
}

int DialogosFalsos::MsgBox(const QString &mensaje, int estilo, const QString &titulo)
{
    LlamadaDialogo llamada;
    llamada.tipo = TipoDialogo::MsgBox;
    llamada.mensaje = mensaje;
    llamada.estilo = estilo;
    llamada.titulo = titulo;
    Registra(llamada);
    return mRespuestas.isEmpty() ? RespuestaPorDefecto(estilo) : mRespuestas.dequeue();
}

QString DialogosFalsos::InputBox(const QString &mensaje, const QString &titulo, const QString &porDefecto)
{
    LlamadaDialogo llamada;
    llamada.tipo = TipoDialogo::InputBox;
    llamada.mensaje = mensaje;
    llamada.titulo = titulo;
    llamada.porDefecto = porDefecto;
    Registra(llamada);
    return mTextos.isEmpty() ? QString() : mTextos.dequeue();
}

bool DialogosFalsos::ElegirColor(long &colorVB, const QString &titulo)
{
    LlamadaDialogo llamada;
    llamada.tipo = TipoDialogo::Color;
    llamada.color = colorVB;
    llamada.titulo = titulo;
    Registra(llamada);
    if (mColores.isEmpty())
        return false;
    const std::optional<long> color = mColores.dequeue();
    if (!color)
        return false;
    colorVB = *color;
    return true;
}

QString DialogosFalsos::AbrirArchivo(const QString &titulo, const QString &filtro, const QString &carpetaInicial)
{
    LlamadaDialogo llamada;
    llamada.tipo = TipoDialogo::AbrirArchivo;
    llamada.titulo = titulo;
    llamada.filtro = filtro;
    llamada.carpeta = carpetaInicial;
    Registra(llamada);
    return mArchivos.isEmpty() ? QString() : mArchivos.dequeue();
}

bool DialogosFalsos::ImprimirImagen(const QImage &imagen, const QString &titulo)
{
    LlamadaDialogo llamada;
    llamada.tipo = TipoDialogo::Imprimir;
    llamada.titulo = titulo;
    llamada.imagen = imagen.size();
    Registra(llamada);
    return mImpresiones.isEmpty() ? false : mImpresiones.dequeue();
}

} // namespace plataforma
