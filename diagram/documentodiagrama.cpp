#include "diagram/documentodiagrama.h"

#include "platform/carpetaprograma.h"
#include "platform/vb.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Design places of element 0 and note element 0: they decide where the spares lie.
ElementoDiagrama ElementoDeDisenio()
{
    ElementoDiagrama e;
    e.Width = 60;
    e.Height = 40;
    e.BackColor = 0xFFFFFF;
    return e;
}

NotaDiagrama NotaDeDisenio()
{
    NotaDiagrama n;
    n.Width = 60;
    n.Height = 30;
    n.BackColor = 0xC0FFFF;
    return n;
}

// A number of the batch, written in place: single precision, "." decimals, as vb::NumeroSQL
// writes it; a colour as a signed 32-bit value.
class NumeroLote {
public:
    QLatin1String Numero(double valor)
    {
        const double simple = double(float(valor));
        if (!std::isfinite(simple)) {
            vb::NumeroSQL(simple);   // raises the overflow error
            mLargo = 0;
        } else if (simple == 0) {
            mTexto[0] = '0';
            mLargo = 1;
        } else if (simple == std::trunc(simple) && std::fabs(simple) < 1e15) {
            mLargo = int(std::to_chars(mTexto, mTexto + sizeof mTexto, static_cast<long long>(simple)).ptr - mTexto);
        } else {
            const double absoluto = std::fabs(simple);
            const auto formato = (absoluto >= 1e-10 && absoluto < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
            mLargo = int(std::to_chars(mTexto, mTexto + sizeof mTexto, simple, formato).ptr - mTexto);
            std::replace(mTexto, mTexto + mLargo, 'e', 'E');
        }
        return Texto();
    }

    QLatin1String Color(long color)
    {
        mLargo = int(std::to_chars(mTexto, mTexto + sizeof mTexto, qint32(color)).ptr - mTexto);
        return Texto();
    }

    QLatin1String Texto() const { return QLatin1String(mTexto, mLargo); }

private:
    char mTexto[400];
    int mLargo = 0;
};

// Appends the value between quotes, its quotes doubled (as textosql::ComillaSQL).
template <typename Texto>
void AgregaComillado(QString &lote, const Texto &valor)
{
    lote += QLatin1Char('\'');
    lote += valor;
    lote += QLatin1Char('\'');
}

void AgregaComillado(QString &lote, const QString &valor)
{
    lote += QLatin1Char('\'');
    if (!valor.contains(QLatin1Char('\''))) {
        lote += valor;
    } else {
        for (const QChar c : valor) {
            if (c == QLatin1Char('\''))
                lote += QLatin1Char('\'');
            lote += c;
        }
    }
    lote += QLatin1Char('\'');
}

double ValorOPorDefecto(double guardado, double porDefecto)
{
    return guardado != 0 ? guardado : porDefecto;
}

} // namespace

DocumentoDiagrama::DocumentoDiagrama(const ParametrosDiagrama &parametros, const ContextoDiagrama &contexto,
                                     FuenteAleatoria aleatorio, QObject *padre)
    : QObject(padre), Parametros(parametros), Contexto(contexto), Elementos(ElementoDeDisenio()),
      Notas(NotaDeDisenio()), mAleatorio(std::move(aleatorio))
{
    Caption = Parametros.TituloDisenio;
    Contorno.BackColor = 0xC0FFC0;
    Contorno.Visible = Parametros.ConContorno;
    if (!mAleatorio)
        mAleatorio = [] { return 0.5f; };
}

// ---- loading ----

void DocumentoDiagrama::IniciaCarga()
{
    Caption = Parametros.PrefijoTitulo + Contexto.Descripcion;
    Layout_Diagrama::DescargaControles(Elementos);
}

void DocumentoDiagrama::CargaContorno(const FilaContorno *fila)
{
    Contorno.Top = Contorno.Left = Contorno.Width = Contorno.Height = 0;
    mAnchoContornoGuardado = mAltoContornoGuardado = false;
    if (fila) {
        Contorno.Top = float(fila->posy);
        Contorno.Left = float(fila->posx);
        Contorno.Width = float(fila->width);
        Contorno.Height = float(fila->height);
        mAnchoContornoGuardado = fila->width > 0;
        mAltoContornoGuardado = fila->height > 0;
        Contorno.BackColor = vb::CLng(fila->color);
        AplicaImagenCargada(Contorno, fila->Imagen);
    }
}

bool DocumentoDiagrama::CargaElemento(const FilaElemento &fila, long numeroFila)
{
    const ParametrosDiagrama &p = Parametros;
    if (!p.EsCodigoHijo(fila.idposicion, Contexto.Codigo))
        return false;
    ElementoDiagrama &caja = Elementos.Reserva();
    caja.OrdenZ = Layout_Diagrama::SiguienteOrdenZ();
    caja.Visible = true;
    const QString etiqueta = p.Etiqueta(fila.idposicion);
    caja.ToolTipText = p.TituloElemento + QStringLiteral(" ") + etiqueta + QStringLiteral(" - ") +
                       (fila.descripcion.isNull() ? QString() : fila.descripcion.toString());
    const double defecto = double(numeroFila + p.DesplazaFilaElemento) * p.PasoElemento;
    const double x = ValorOPorDefecto(fila.posx, defecto);
    const double y = ValorOPorDefecto(fila.posy, defecto);
    const double ancho = ValorOPorDefecto(fila.width, p.AnchoElemento);
    const double alto = ValorOPorDefecto(fila.height, p.AltoElemento);
    const long color = fila.color != 0 ? vb::CLng(fila.color) : Layout_Diagrama::ColorAleatorio(mAleatorio, p.AzulCarga);
    AplicaImagenCargada(caja, fila.Imagen);
    caja.Tag = fila.idposicion;
    caja.Left = float(x);
    caja.Top = float(y);
    caja.Width = float(ancho);
    caja.Height = float(alto);
    caja.BackColor = color;
    Layout_Diagrama::EscribeTextoCentrado(caja, p.Etiqueta(caja.Tag));
    caja.MarcoGrueso = true;
    caja.BordeEstatico = true;
    Elementos.CargaSiguiente();
    return true;
}

void DocumentoDiagrama::TerminaElementos(bool huboFilas)
{
    if (!Parametros.ConContorno)
        return;
    if (huboFilas) {
        if (!mAnchoContornoGuardado)
            Contorno.Width = Layout_Diagrama::CalculaMaximoX(Elementos) + Contorno.Left;
        if (!mAltoContornoGuardado)
            Contorno.Height = Layout_Diagrama::CalculaMaximoY(Elementos) + Contorno.Top;
    } else {
        if (Contorno.Top == 0)
            Contorno.Top = 10;
        if (Contorno.Left == 0)
            Contorno.Left = 10;
        if (!mAnchoContornoGuardado)
            Contorno.Width = 320;
        if (!mAltoContornoGuardado)
            Contorno.Height = 240;
        if (Contorno.BackColor == 0)
            Contorno.BackColor = 0xC6FFFF;
        Elementos[0].Visible = false;
    }
    Contorno.MarcoGrueso = true;
    Contorno.Visible = true;
}

void DocumentoDiagrama::CargaNota(const FilaNota &fila, long numeroFila)
{
    const ParametrosDiagrama &p = Parametros;
    const double defecto = double(numeroFila + p.DesplazaFilaNota) * p.PasoNota;
    NotaDiagrama &nota = Notas.Reserva();
    const long color = fila.color != 0 ? vb::CLng(fila.color) : Layout_Diagrama::ColorAleatorio(mAleatorio, p.AzulCarga);
    nota.OrdenZ = Layout_Diagrama::SiguienteOrdenZ();
    nota.Visible = true;
    nota.Left = float(ValorOPorDefecto(fila.posx, defecto));
    nota.Top = float(ValorOPorDefecto(fila.posy, defecto));
    nota.Width = float(ValorOPorDefecto(fila.width, p.AnchoNota));
    nota.Height = float(ValorOPorDefecto(fila.height, p.AltoNota));
    nota.BackColor = color;
    const QString texto = fila.Nota.isNull() ? QString() : fila.Nota.toString();
    Layout_Diagrama::EscribeTextoCentrado(nota, texto);
    nota.ToolTipText = texto;
    const double ancho = AnchoNota(texto);
    if (ancho > nota.Width)
        nota.Width = ancho;
    nota.BordeEstatico = true;
    Notas.CargaSiguiente();
}

void DocumentoDiagrama::TerminaNotas(bool huboFilas)
{
    if (huboFilas || !Parametros.MueveNotaSinFilas)
        return;
    Notas[0].Top = Layout_Diagrama::CalculaMaximoY(Elementos);
    Notas[0].Left = Layout_Diagrama::CalculaMaximoX(Elementos);
}

void DocumentoDiagrama::TerminaCarga()
{
    double x, y;
    if (Parametros.ConContorno) {
        x = Contorno.Left + Contorno.Width;
        y = Contorno.Top + Contorno.Height;
    } else {
        x = Layout_Diagrama::CalculaMaximoX(Elementos);
        y = Layout_Diagrama::CalculaMaximoY(Elementos);
    }
    x = qMax(x, Layout_Diagrama::CalculaMaximoX(Notas));
    y = qMax(y, Layout_Diagrama::CalculaMaximoY(Notas));

    if (Parametros.FondoDesdePadre) {
        ImagenFondo = CargaImagen(Contexto.Imagen);
        const QString color = Contexto.Color.trimmed();
        TieneFondo = !color.isEmpty();
        if (TieneFondo) {
            // A colour text that is no number leaves the window's own colour.
            bool ok = false;
            const qlonglong valor = color.toLongLong(&ok);
            TieneFondo = ok;
            ColorFondo = long(qint32(valor));
        }
    }
    TamanioVentana = QSizeF(double(float(1.1 * x)), double(float(1.2 * y)));
    Layout_Diagrama::TraeAlFrente(Notas);
    StockMostrado = false;
    emit CajasAgregadas();
}

// ---- reading ----

ElementoDiagrama *DocumentoDiagrama::ElementoSeleccionado()
{
    if (IndiceElemento < 0 || IndiceElemento >= Elementos.UBound())
        return nullptr;
    return &Elementos[IndiceElemento];
}

NotaDiagrama *DocumentoDiagrama::NotaSeleccionada()
{
    if (IndiceNota < 0 || IndiceNota >= Notas.UBound())
        return nullptr;
    return &Notas[IndiceNota];
}

bool DocumentoDiagrama::EsTipo(const QString &tipo) const
{
    return vb::IgualesTexto(TipoSeleccion, tipo);
}

EstadoMenu DocumentoDiagrama::EstadoMenuPara(const QString &tipo, bool tieneHijos) const
{
    EstadoMenu m;
    const QString t = tipo.toUpper();
    auto fija = [&m](bool color, bool imagen, bool quitar, bool explorar, bool nota, bool eliminar, bool ver) {
        m.Color = color;
        m.Imagen = imagen;
        m.QuitarImagen = quitar;
        m.Explorar = explorar;
        m.Nota = nota;
        m.Eliminar = eliminar;
        m.VerDatos = ver;
    };
    if (t == QLatin1String("PIC"))
        fija(true, true, true, true, true, !tieneHijos, true);
    else if (t == QLatin1String("NOTA"))
        fija(true, false, false, false, true, true, false);
    else if (t == QLatin1String("FORM"))
        fija(false, false, false, false, true, false, false);
    else if (t == QLatin1String("DEP") && Parametros.ConContorno)
        fija(true, true, true, false, true, false, false);
    if (!Parametros.TieneVerDatos)
        m.VerDatos.reset();
    if (!Parametros.TieneExplorar)
        m.Explorar.reset();
    return m;
}

// ---- editing ----

void DocumentoDiagrama::Selecciona(const QString &tipo, int indice)
{
    TipoSeleccion = tipo;
    if (indice < 0)
        return;
    if (vb::IgualesTexto(tipo, QStringLiteral("PIC")))
        IndiceElemento = indice;
    else if (vb::IgualesTexto(tipo, QStringLiteral("NOTA")))
        IndiceNota = indice;
}

int DocumentoDiagrama::InsertaNota(const QString &texto, const QPointF &lugar)
{
    const int indice = Notas.UBound();
    NotaDiagrama &nota = Notas.Reserva();
    Layout_Diagrama::EscribeTextoCentrado(nota, texto);
    nota.ToolTipText = texto;
    nota.Visible = true;
    const double ancho = AnchoNota(texto);
    if (ancho > nota.Width)
        nota.Width = ancho;
    nota.Left = lugar.x();
    nota.Top = lugar.y();
    nota.BordeEstatico = true;
    Notas.CargaSiguiente();
    Layout_Diagrama::TraeAlFrente(Notas);
    emit CajasAgregadas();
    return indice;
}

int DocumentoDiagrama::InsertaElemento(const QString &codigo)
{
    const ParametrosDiagrama &p = Parametros;
    const int indice = Elementos.UBound();
    ElementoDiagrama &caja = Elementos.Reserva();
    caja.OrdenZ = Layout_Diagrama::SiguienteOrdenZ();
    caja.Visible = true;
    caja.ToolTipText = p.TituloElemento + QStringLiteral(" ") + codigo;
    const long color = Layout_Diagrama::ColorAleatorio(mAleatorio, p.AzulInsertado);
    caja.Tag = Contexto.Codigo + codigo;
    caja.Left = 40;
    caja.Top = 40;
    caja.Width = 80;
    caja.Height = 60;
    caja.BackColor = color;
    caja.RutaImagen.clear();
    caja.Imagen = QImage();
    Layout_Diagrama::EscribeTextoCentrado(caja, p.Etiqueta(caja.Tag));
    caja.MarcoGrueso = true;
    caja.BordeEstatico = true;
    Elementos.CargaSiguiente();
    emit CajasAgregadas();
    return indice;
}

void DocumentoDiagrama::OcultaElemento(int indice)
{
    if (indice < 0 || indice >= Elementos.UBound())
        return;
    Elementos[indice].Visible = false;
    emit CajaCambiada(Arreglo::Elementos, indice);
}

void DocumentoDiagrama::OcultaNota(int indice)
{
    if (indice < 0 || indice >= Notas.UBound())
        return;
    Notas[indice].Visible = false;
    emit CajaCambiada(Arreglo::Notas, indice);
}

void DocumentoDiagrama::CambiaColor(Arreglo arreglo, int indice, long color)
{
    switch (arreglo) {
    case Arreglo::Elementos:
        if (Elementos[indice].BackColor != color)
            Elementos[indice].BackColor = color;
        break;
    case Arreglo::Notas:
        if (Notas[indice].BackColor != color)
            Notas[indice].BackColor = color;
        break;
    case Arreglo::Contorno:
        if (Contorno.BackColor != color)
            Contorno.BackColor = color;
        break;
    }
    RedibujaTexto(arreglo, indice);
}

bool DocumentoDiagrama::CambiaImagen(Arreglo arreglo, int indice, const QString &ruta)
{
    if (ruta.isEmpty() || !ExisteImagen(ruta))
        return false;
    ElementoDiagrama &caja = arreglo == Arreglo::Contorno ? Contorno : Elementos[indice];
    caja.RutaImagen = ruta;
    caja.Imagen = CargaImagen(ruta);
    emit CajaCambiada(arreglo, indice);
    return true;
}

void DocumentoDiagrama::QuitaImagen(Arreglo arreglo, int indice)
{
    ElementoDiagrama &caja = arreglo == Arreglo::Contorno ? Contorno : Elementos[indice];
    caja.RutaImagen.clear();
    caja.Imagen = QImage();
    emit CajaCambiada(arreglo, indice);
}

void DocumentoDiagrama::CambiaGeometria(Arreglo arreglo, int indice, const QRectF &g)
{
    auto aplica = [&g](auto &caja) {
        caja.Left = g.left();
        caja.Top = g.top();
        caja.Width = g.width();
        caja.Height = g.height();
    };
    switch (arreglo) {
    case Arreglo::Elementos: aplica(Elementos[indice]); break;
    case Arreglo::Notas: aplica(Notas[indice]); break;
    case Arreglo::Contorno: aplica(Contorno); break;
    }
    emit CajaCambiada(arreglo, indice);
}

void DocumentoDiagrama::RedibujaTexto(Arreglo arreglo, int indice)
{
    switch (arreglo) {
    case Arreglo::Elementos:
        Layout_Diagrama::EscribeTextoCentrado(Elementos[indice], Etiqueta(Elementos[indice]));
        break;
    case Arreglo::Notas:
        Layout_Diagrama::EscribeTextoCentrado(Notas[indice], Notas[indice].ToolTipText);
        break;
    case Arreglo::Contorno:
        break;
    }
    emit CajaCambiada(arreglo, indice);
}

void DocumentoDiagrama::NotasAlFrente()
{
    if (Notas.UBound() == 0)
        return;
    Layout_Diagrama::TraeAlFrente(Notas);
    emit OrdenCambiado();
}

// ---- saving ----

QString DocumentoDiagrama::ArmaLote() const
{
    const ParametrosDiagrama &p = Parametros;
    const QString &dep = Contexto.lgDeposito;
    const QString colorLote = p.TextoColorLote.chopped(1);
    const int cajas = Elementos.UBound() - Elementos.LBound();
    // Room for every box at once: the fixed text, the codes and paths twice, the numbers.
    qsizetype largo = 64 + 512 + 8 * dep.size();
    for (int i = Elementos.LBound(); i < Elementos.UBound(); ++i)
        largo += 2 * (Elementos[i].Tag.size() + Elementos[i].RutaImagen.size());
    largo += qsizetype(cajas) * (400 + 4 * dep.size() + p.TextoAltoLote.size() + colorLote.size());
    for (int i = Notas.LBound(); i < Notas.UBound(); ++i)
        largo += 200 + 2 * dep.size() + Contexto.Codigo.size() + Notas[i].ToolTipText.size();
    QString lote;
    lote.reserve(largo);
    lote += QLatin1String("BEGIN TRANSACTION\r\n");
    NumeroLote x, y, w, h, color;
    for (int i = Elementos.LBound(); i < Elementos.UBound(); ++i) {
        const ElementoDiagrama &e = Elementos[i];
        lote += QLatin1String("\r\n");
        if (e.Visible) {
            x.Numero(e.Left);
            y.Numero(e.Top);
            w.Numero(e.Width);
            h.Numero(e.Height);
            color.Color(e.BackColor);
            lote += QLatin1String("if exists (select idposicion from ma_posiciones where idposicion=");
            AgregaComillado(lote, e.Tag);
            lote += QLatin1String(" and iddeposito=");
            AgregaComillado(lote, dep);
            lote += QLatin1String(")\r\nUPDATE ma_POSICIONES SET POSX=");
            lote += x.Texto();
            lote += QLatin1String(",POSy=");
            lote += y.Texto();
            lote += QLatin1String(",Width=");
            lote += w.Texto();
            lote += p.TextoAltoLote;
            lote += h.Texto();
            lote += QLatin1String(",Imagen=");
            AgregaComillado(lote, e.RutaImagen);
            lote += colorLote;
            AgregaComillado(lote, color.Texto());
            lote += QLatin1String(" where idposicion=");
            AgregaComillado(lote, e.Tag);
            lote += QLatin1String(" and iddeposito=");
            AgregaComillado(lote, dep);
            lote += QLatin1String("\r\n else INSERT INTO ma_POSICIONES (IDDEPOSITO,IDPOSICION,POSX,POSY,WIDTH,HEIGHT,COLOR,IMAGEN) VALUES(");
            AgregaComillado(lote, dep);
            lote += QLatin1Char(',');
            AgregaComillado(lote, e.Tag);
            for (const NumeroLote *n : {&x, &y, &w, &h, &color}) {
                lote += QLatin1Char(',');
                AgregaComillado(lote, n->Texto());
            }
            lote += QLatin1Char(',');
            AgregaComillado(lote, e.RutaImagen);
            lote += QLatin1Char(')');
        } else {
            lote += QLatin1String("DELETE FROM ma_POSICIONES  where idposicion=");
            AgregaComillado(lote, e.Tag);
            lote += QLatin1String(" and iddeposito=");
            AgregaComillado(lote, dep);
        }
    }
    if (p.ConContorno) {
        const ElementoDiagrama &c = Contorno;
        lote += QLatin1String("\r\nUPDATE v_ta_deposito SET POSX=");
        lote += x.Numero(c.Left);
        lote += QLatin1String(",POSy=");
        lote += y.Numero(c.Top);
        lote += QLatin1String(",Width=");
        lote += w.Numero(c.Width);
        lote += QLatin1String(",height=");
        lote += h.Numero(c.Height);
        lote += QLatin1String(",Imagen=");
        AgregaComillado(lote, c.RutaImagen);
        lote += QLatin1String(",color=");
        AgregaComillado(lote, color.Color(c.BackColor));
        lote += QLatin1String(" where iddeposito=");
        AgregaComillado(lote, dep);
    }
    if (p.NotasSinDueno) {
        lote += QLatin1String("\r\nDELETE FROM MA_POSICIONES_NOTAS  where idposicion is null and iddeposito=");
        AgregaComillado(lote, dep);
    } else {
        lote += QLatin1String("\r\nDELETE FROM MA_POSICIONES_NOTAS  where iddeposito=");
        AgregaComillado(lote, dep);
        lote += QLatin1String(" and idposicion=");
        AgregaComillado(lote, Contexto.Codigo);
    }
    for (int i = Notas.LBound(); i < Notas.UBound(); ++i) {
        const NotaDiagrama &n = Notas[i];
        if (!n.Visible)
            continue;
        lote += QLatin1String("\r\nINSERT INTO MA_POSICIONES_NOTAS ");
        if (p.NotasSinDueno) {
            lote += QLatin1String("(IDDEPOSITO,POSX,POSY,NOTA,WIDTH,HEIGHT,COLOR) VALUES(");
            AgregaComillado(lote, dep);
        } else {
            lote += QLatin1String("(IDDEPOSITO,IDPOSICION,POSX,POSY,NOTA,WIDTH,HEIGHT,COLOR) VALUES(");
            AgregaComillado(lote, dep);
            lote += QLatin1Char(',');
            AgregaComillado(lote, Contexto.Codigo);
        }
        lote += QLatin1Char(',');
        AgregaComillado(lote, x.Numero(n.Left));
        lote += QLatin1Char(',');
        AgregaComillado(lote, y.Numero(n.Top));
        lote += QLatin1Char(',');
        AgregaComillado(lote, n.ToolTipText);
        lote += QLatin1Char(',');
        AgregaComillado(lote, w.Numero(n.Width));
        lote += QLatin1Char(',');
        AgregaComillado(lote, h.Numero(n.Height));
        lote += QLatin1Char(',');
        AgregaComillado(lote, color.Color(n.BackColor));
        lote += QLatin1Char(')');
    }
    return lote;
}

// ---- pictures ----

bool DocumentoDiagrama::ExisteImagen(const QString &ruta)
{
    if (ruta.trimmed().isEmpty())
        return false;
    const QString real = plataforma::BuscaArchivoSinMayusculas(QString(), plataforma::NormalizaRuta(ruta));
    return QFileInfo(real).isFile();
}

QImage DocumentoDiagrama::CargaImagen(const QString &ruta)
{
    if (!ExisteImagen(ruta))
        return QImage();
    QImageReader lector(plataforma::BuscaArchivoSinMayusculas(QString(), plataforma::NormalizaRuta(ruta)));
    return lector.read();   // a file that is no picture gives none
}

void DocumentoDiagrama::AplicaImagenCargada(ElementoDiagrama &caja, const QString &ruta)
{
    // A stored path is kept even when its file is missing here: only Quitar Imagen clears it.
    caja.RutaImagen = ruta;
    caja.Imagen = CargaImagen(ruta);
}

double DocumentoDiagrama::AnchoNota(const QString &texto) const
{
    return Layout_Diagrama::AnchoTexto(Layout_Diagrama::FuenteNota(), texto);
}
