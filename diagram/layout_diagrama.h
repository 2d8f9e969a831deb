#pragma once
// The procedures on the box arrays that every diagram window shares, and the small rules of
// our own that go with them (drawing origin, fonts, random colours, typed codes).
#include "diagram/arreglocajas.h"
#include "platform/vb.h"

#include <QFont>
#include <QPointF>
#include <QString>
#include <functional>

// A uniform draw in [0, 1) of the run's one random sequence.
using FuenteAleatoria = std::function<float()>;

namespace Layout_Diagrama {

// A stacking number above every one given before: the box that takes it comes to the front.
long SiguienteOrdenZ();

// The right-most edge (Left + Width) over every box, hidden ones and the spare included;
// never below 0.
template <class T>
double CalculaMaximoX(const ArregloCajas<T> &controles)
{
    double maximo = 0;
    for (const T &c : controles)
        if (maximo < c.Left + c.Width)
            maximo = c.Left + c.Width;
    return maximo;
}

template <class T>
double CalculaMaximoY(const ArregloCajas<T> &controles)
{
    double maximo = 0;
    for (const T &c : controles)
        if (maximo < c.Top + c.Height)
            maximo = c.Top + c.Height;
    return maximo;
}

// The text drawn centred in the box (the canvas paints it at OrigenTextoCentrado).
template <class T>
void EscribeTextoCentrado(T &pic, const QString &texto)
{
    pic.Texto = texto;
}

// Reduces the array to element 0, which is shrunk to 0 x 0 and cleared.
template <class T>
void DescargaControles(ArregloCajas<T> &controles)
{
    while (controles.UBound() > 0)
        controles.DescargaUltimo();
    T &cero = controles[0];
    cero.Width = 0;
    cero.Height = 0;
    cero.Texto.clear();
}

// Every box to the front in index order, so the highest index ends on top. An array of
// element 0 alone is left as it is.
template <class T>
void TraeAlFrente(ArregloCajas<T> &controles)
{
    if (controles.UBound() == 0)
        return;
    for (T &c : controles)
        c.OrdenZ = SiguienteOrdenZ();
}

// Two codes compared as the database compares them: no regard to case, trailing blanks ignored.
bool MismoCodigo(QStringView a, QStringView b);

// Whether a visible element's code at its level (the last largo characters of its Tag)
// is codigo, compared as the database does.
template <class T>
bool ExisteCodigo(const ArregloCajas<T> &controles, const QString &codigo, int largo)
{
    if (controles.UBound() == 0)
        return false;
    for (const T &c : controles)
        if (c.Visible && MismoCodigo(vb::Right(c.Tag, qMax(0, largo)), codigo))
            return true;
    return false;
}

// The value of a code at its level: the number its last largo characters begin with, 0 when
// none; -1 when it does not fit a 16-bit integer.
int ValorCodigo(const QString &tag, int largo);

// The highest code value among the visible elements, as a 16-bit integer (values that do
// not fit are skipped).
template <class T>
int MayorCodigo(const ArregloCajas<T> &controles, int largo)
{
    if (controles.UBound() == 0)
        return 0;
    int mayor = 0;
    for (const T &c : controles) {
        if (!c.Visible)
            continue;
        const int valor = ValorCodigo(c.Tag, largo);
        if (valor > mayor)
            mayor = valor;
    }
    return mayor;
}

// The code Insertar proposes: one above the highest, padded with zeros to largo characters
// and cut to its last largo characters.
QString PropuestaCodigo(int mayor, int largo);

// A typed code is taken only with the level's width and made of visible letters and digits
// of code page 1252 and the plain punctuation that means nothing in a code or a LIKE
// pattern: no blank of any kind, quote, dash, "%", "_", "[", "]" or "^".
bool CodigoAceptable(const QString &codigo, int largo);

// A code as the literal start of a LIKE pattern: "%", "_" and "[" put in brackets, which SQL
// Server and the SQLite translation both read as the character itself.
QString PrefijoLike(const QString &codigo);

// A position, size or colour as the database stores it: the nearest whole number (halves to
// the even neighbour).
double Entero(double valor);

// Where the centred text starts: x may be a fraction, y is rounded half to even. A text
// larger than the box gives a negative origin.
QPointF OrigenTextoCentrado(double anchoCaja, double altoCaja, double anchoTexto, double altoTexto);

// The fonts of element boxes, notes and the stock hover box.
QFont FuenteElemento();
QFont FuenteNota();
QFont FuenteStock();
// Width and height of a text in a font, in pixels.
double AnchoTexto(const QFont &fuente, const QString &texto);
double AltoTexto(const QFont &fuente, const QString &texto);

// A random colour: red and green from 0 to 255, blue from 0 to azulMaximo, three draws in
// that order, each product rounded half to even.
long ColorAleatorio(const FuenteAleatoria &aleatorio, int azulMaximo);

} // namespace Layout_Diagrama
