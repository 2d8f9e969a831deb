#pragma once
// The one T-SQL lexer: where each token of a statement ends. The gateway's rewrites (literal
// masking, restricted views, Oracle) and the SQLite translation read statements with it, so
// they agree on what is a literal, a comment or a quoted name.
#include <QChar>
#include <QString>

namespace ADODB {
namespace lexico {

enum class Clase : unsigned char {
    Espacio, Comentario, Texto, Corchetes, Comillas, Numero, Variable, Palabra, Simbolo, Abre, Cierra
};

struct Token {
    Clase clase = Clase::Simbolo;
    int desde = 0;           // first character (the N of N'...')
    int fin = 0;             // one past the last
    bool cerrado = true;     // Texto, Corchetes, Comillas, Comentario: its closing mark was found
    bool prefijoN = false;   // Texto written N'...'
};

inline bool EsInicioPalabra(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#'); }
inline bool EsParteDePalabra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
        || c == QLatin1Char('@');
}

// The end of text delimited by cierre whose opening mark is at i (a doubled mark stands for
// itself): one past the closing mark, or -1 when it is not closed.
inline int FinDelimitado(const QChar *s, int n, int i, QChar cierre)
{
    for (++i; i < n; ++i) {
        if (s[i] != cierre) continue;
        if (i + 1 < n && s[i + 1] == cierre) { ++i; continue; }
        return i + 1;
    }
    return -1;
}

// The end of the block comment opening at i ("/*"); comments nest, as on the server. -1 when
// it is not closed.
inline int FinComentario(const QChar *s, int n, int i)
{
    int nivel = 0;
    while (i + 1 < n) {
        if (s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) { ++nivel; i += 2; continue; }
        if (s[i] == QLatin1Char('*') && s[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--nivel == 0) return i;
            continue;
        }
        ++i;
    }
    return -1;
}

// The end of the line comment opening at i ("--"): the line break, or the end of the text.
inline int FinComentarioLinea(const QChar *s, int n, int i)
{
    while (i < n && s[i] != QLatin1Char('\n')) ++i;
    return i;
}

inline bool EsComentarioLinea(const QChar *s, int n, int i)
{
    return s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-');
}
inline bool EsComentario(const QChar *s, int n, int i)
{
    return s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*');
}
inline bool EsTextoN(const QChar *s, int n, int i)
{
    return (s[i] == QLatin1Char('N') || s[i] == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'');
}
inline bool EsInicioNumero(const QChar *s, int n, int i)
{
    return s[i].isDigit() || (s[i] == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit());
}

// The end of the number starting at i: digits and points, then an optional exponent.
inline int FinNumero(const QChar *s, int n, int i)
{
    while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.'))) ++i;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        if (j < n && s[j].isDigit()) {
            i = j;
            while (i < n && s[i].isDigit()) ++i;
        }
    }
    return i;
}

inline int FinPalabra(const QChar *s, int n, int i)
{
    for (++i; i < n && EsParteDePalabra(s[i]);) ++i;
    return i;
}

// Whether the two characters at i make one operator (<>, <=, >=, !=, !<, !>, ||).
inline bool EsOperadorDoble(const QChar *s, int n, int i)
{
    if (i + 1 >= n) return false;
    const char16_t a = s[i].unicode(), b = s[i + 1].unicode();
    return (a == '<' && (b == '>' || b == '=')) || (a == '!' && (b == '=' || b == '<' || b == '>'))
        || (a == '>' && b == '=') || (a == '|' && b == '|');
}

// The token starting at i (i < n). An unclosed literal, name or comment runs to the end of the
// text, with cerrado false.
inline Token Lee(const QChar *s, int n, int i)
{
    Token t;
    t.desde = i;
    const QChar c = s[i];
    auto delimitado = [&](Clase clase, int apertura, QChar cierre) {
        t.clase = clase;
        t.fin = FinDelimitado(s, n, apertura, cierre);
        if (t.fin < 0) { t.fin = n; t.cerrado = false; }
        return t;
    };
    if (c.isSpace()) {
        t.clase = Clase::Espacio;
        t.fin = i + 1;
        while (t.fin < n && s[t.fin].isSpace()) ++t.fin;
        return t;
    }
    if (EsComentarioLinea(s, n, i)) { t.clase = Clase::Comentario; t.fin = FinComentarioLinea(s, n, i); return t; }
    if (EsComentario(s, n, i)) {
        t.clase = Clase::Comentario;
        t.fin = FinComentario(s, n, i);
        if (t.fin < 0) { t.fin = n; t.cerrado = false; }
        return t;
    }
    if (EsTextoN(s, n, i)) { t.prefijoN = true; return delimitado(Clase::Texto, i + 1, QLatin1Char('\'')); }
    if (c == QLatin1Char('\'')) return delimitado(Clase::Texto, i, QLatin1Char('\''));
    if (c == QLatin1Char('[')) return delimitado(Clase::Corchetes, i, QLatin1Char(']'));
    if (c == QLatin1Char('"')) return delimitado(Clase::Comillas, i, QLatin1Char('"'));
    if (c == QLatin1Char('(')) { t.clase = Clase::Abre; t.fin = i + 1; return t; }
    if (c == QLatin1Char(')')) { t.clase = Clase::Cierra; t.fin = i + 1; return t; }
    if (EsInicioNumero(s, n, i)) { t.clase = Clase::Numero; t.fin = FinNumero(s, n, i); return t; }
    if (c == QLatin1Char('@')) { t.clase = Clase::Variable; t.fin = FinPalabra(s, n, i); return t; }
    if (EsInicioPalabra(c)) { t.clase = Clase::Palabra; t.fin = FinPalabra(s, n, i); return t; }
    t.clase = Clase::Simbolo;
    t.fin = i + (EsOperadorDoble(s, n, i) ? 2 : 1);
    return t;
}

} // namespace lexico
} // namespace ADODB
