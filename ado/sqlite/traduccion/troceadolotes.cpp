// Cuts a batch into pieces at statement starts and lifts their literals, so a piece repeating
// one before it is translated once.
#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include "ado/sqlite/traduccion/nodostsql.h"

#include <algorithm>
#include <cstring>

namespace ADODB {

using tsql::kMarcaTexto;
using tsql::kMarcaNumero;
using tsql::kProfundidadMaxima;
using lexico::EsInicioPalabra;
using lexico::EsParteDePalabra;

// ---- pieces of a batch ----------------------------------------------------------------------

namespace {

// Classes of the words the cutter acts on, any other word being POtra; EXEC and EXECUTE share
// PExec, and CONVERT and TRY_CONVERT share PConvert.
enum PalabraTrozo {
    POtra, PIf, PElse, PBegin, PEnd, PCase, PCommit, PRollback, PInsert, PUpdate, PDelete, PSelect, POn, PTran,
    PTransaction, PTop, POrder, PGroup, PConvert, PCast, PExec, PCreate, PAlter, PDrop, PValues, PIn, PLike, PThen,
    PWhen, PBetween, PAnd, POr, PEscape, PIs, PNot, PDatefirst
};

// Packs bytes desde to hasta - 1 of w, stopping at n, each byte shifted by eight bits a place, so
// the first byte packed lands lowest; being constexpr, it lets ClasificaTrozo's case labels be
// computed at compile time.
constexpr quint64 Empaqueta(const char *w, int n, int desde, int hasta)
{
    quint64 v = 0;
    for (int k = desde; k < hasta && k < n; ++k) v |= static_cast<quint64>(static_cast<unsigned char>(w[k])) << (8 * (k - desde));
    return v;
}

// Counts characters up to the NUL, usable in constant expressions where strlen is not.
constexpr int Largo(const char *w)
{
    int n = 0;
    while (w[n]) ++n;
    return n;
}

// A word as two numbers: its first eight letters, and the rest with the length on top.
constexpr quint64 Clave(const char *w) { return Empaqueta(w, Largo(w), 0, 8); }
// Letters 8 to 10 take the low 24 bits and the length sits from bit 40 up, so TRANSACTION packs as
// TRANSACT in Clave and ION with 11 on top here, while an eight-letter TRANSACT keeps only its
// length 8 here.
constexpr quint64 Resto(const char *w) { return Empaqueta(w, Largo(w), 8, 11) | static_cast<quint64>(Largo(w)) << 40; }

// Upper-cases ASCII letters by subtracting 32 and packs the n characters as Clave and Resto do, so
// one switch on the first eight letters and one compare of the rest classify the word; a character
// of 128 or above, or a length outside 2 to 11 (the shortest and longest listed words), gives
// POtra at once.
PalabraTrozo ClasificaTrozo(const QChar *p, int n)
{
    if (n < 2 || n > 11) return POtra;
    quint64 clave = 0, resto = static_cast<quint64>(n) << 40;
    for (int k = 0; k < n; ++k) {
        const char16_t u = p[k].unicode();
        if (u >= 128) return POtra;
        const char c = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
        if (k < 8) clave |= static_cast<quint64>(static_cast<unsigned char>(c)) << (8 * k);
        else resto |= static_cast<quint64>(static_cast<unsigned char>(c)) << (8 * (k - 8));
    }
    // Each case also compares resto, wrapped in integral_constant so it is folded at compile time;
    // a word TRANSACT shares TRANSACTION's clave, but its resto holds only the length 8 and so it
    // falls to POtra.
    switch (clave) {
    case Clave("IF"): return resto == std::integral_constant<quint64, Resto("IF")>::value ? PIf : POtra;
    case Clave("IN"): return resto == std::integral_constant<quint64, Resto("IN")>::value ? PIn : POtra;
    case Clave("IS"): return resto == std::integral_constant<quint64, Resto("IS")>::value ? PIs : POtra;
    case Clave("ON"): return resto == std::integral_constant<quint64, Resto("ON")>::value ? POn : POtra;
    case Clave("OR"): return resto == std::integral_constant<quint64, Resto("OR")>::value ? POr : POtra;
    case Clave("AND"): return resto == std::integral_constant<quint64, Resto("AND")>::value ? PAnd : POtra;
    case Clave("END"): return resto == std::integral_constant<quint64, Resto("END")>::value ? PEnd : POtra;
    case Clave("NOT"): return resto == std::integral_constant<quint64, Resto("NOT")>::value ? PNot : POtra;
    case Clave("TOP"): return resto == std::integral_constant<quint64, Resto("TOP")>::value ? PTop : POtra;
    case Clave("CASE"): return resto == std::integral_constant<quint64, Resto("CASE")>::value ? PCase : POtra;
    case Clave("CAST"): return resto == std::integral_constant<quint64, Resto("CAST")>::value ? PCast : POtra;
    case Clave("DROP"): return resto == std::integral_constant<quint64, Resto("DROP")>::value ? PDrop : POtra;
    case Clave("ELSE"): return resto == std::integral_constant<quint64, Resto("ELSE")>::value ? PElse : POtra;
    case Clave("EXEC"): return resto == std::integral_constant<quint64, Resto("EXEC")>::value ? PExec : POtra;
    case Clave("LIKE"): return resto == std::integral_constant<quint64, Resto("LIKE")>::value ? PLike : POtra;
    case Clave("THEN"): return resto == std::integral_constant<quint64, Resto("THEN")>::value ? PThen : POtra;
    case Clave("TRAN"): return resto == std::integral_constant<quint64, Resto("TRAN")>::value ? PTran : POtra;
    case Clave("WHEN"): return resto == std::integral_constant<quint64, Resto("WHEN")>::value ? PWhen : POtra;
    case Clave("ALTER"): return resto == std::integral_constant<quint64, Resto("ALTER")>::value ? PAlter : POtra;
    case Clave("BEGIN"): return resto == std::integral_constant<quint64, Resto("BEGIN")>::value ? PBegin : POtra;
    case Clave("GROUP"): return resto == std::integral_constant<quint64, Resto("GROUP")>::value ? PGroup : POtra;
    case Clave("ORDER"): return resto == std::integral_constant<quint64, Resto("ORDER")>::value ? POrder : POtra;
    case Clave("COMMIT"): return resto == std::integral_constant<quint64, Resto("COMMIT")>::value ? PCommit : POtra;
    case Clave("CREATE"): return resto == std::integral_constant<quint64, Resto("CREATE")>::value ? PCreate : POtra;
    case Clave("DELETE"): return resto == std::integral_constant<quint64, Resto("DELETE")>::value ? PDelete : POtra;
    case Clave("ESCAPE"): return resto == std::integral_constant<quint64, Resto("ESCAPE")>::value ? PEscape : POtra;
    case Clave("INSERT"): return resto == std::integral_constant<quint64, Resto("INSERT")>::value ? PInsert : POtra;
    case Clave("SELECT"): return resto == std::integral_constant<quint64, Resto("SELECT")>::value ? PSelect : POtra;
    case Clave("UPDATE"): return resto == std::integral_constant<quint64, Resto("UPDATE")>::value ? PUpdate : POtra;
    case Clave("VALUES"): return resto == std::integral_constant<quint64, Resto("VALUES")>::value ? PValues : POtra;
    case Clave("BETWEEN"): return resto == std::integral_constant<quint64, Resto("BETWEEN")>::value ? PBetween : POtra;
    case Clave("CONVERT"): return resto == std::integral_constant<quint64, Resto("CONVERT")>::value ? PConvert : POtra;
    case Clave("DATEFIRST"): return resto == std::integral_constant<quint64, Resto("DATEFIRST")>::value ? PDatefirst : POtra;
    case Clave("EXECUTE"): return resto == std::integral_constant<quint64, Resto("EXECUTE")>::value ? PExec : POtra;
    case Clave("ROLLBACK"): return resto == std::integral_constant<quint64, Resto("ROLLBACK")>::value ? PRollback : POtra;
    case Clave("TRANSACTION"): return resto == std::integral_constant<quint64, Resto("TRANSACTION")>::value ? PTransaction : POtra;
    case Clave("TRY_CONVERT"): return resto == std::integral_constant<quint64, Resto("TRY_CONVERT")>::value ? PConvert : POtra;
    default: return POtra;
    }
}

// What stands before a token: a word (with its class), a symbol of one or two characters, or anything else.
struct Previo {
    // clase tells which fields count: Pal uses palabra, Sim uses a and b, Otro covers literals,
    // names, variables and ')', and Nada is the state before any token.
    enum Clase { Nada, Pal, Sim, Otro } clase = Nada;
    PalabraTrozo palabra = POtra;
    char16_t a = 0, b = 0;
    bool EsPal(PalabraTrozo w) const { return clase == Pal && palabra == w; }
    // Matches one-character symbols only: for <= the field b is set, so EsSim('<') is false.
    bool EsSim(char c) const { return clase == Sim && a == static_cast<char16_t>(c) && b == 0; }
};

// A text literal may become a parameter only where an expression stands: after an operator or
// such keywords, or first in or after a comma of a VALUES or IN list.
bool TextoEnExpresion(const Previo &p, bool listaDeValores)
{
    // Arithmetic and comparison operators always open an expression; '(' and ',' do so only inside
    // a VALUES or IN list, so a text after a comma of a column list or a function call stays in
    // the form.
    if (p.clase == Previo::Sim) {
        if (p.b == 0) {
            switch (p.a) {
            case '=': case '<': case '>': case '+': case '-': case '*': case '/': case '%': return true;
            case '(': case ',': return listaDeValores;
            default: return false;
            }
        }
        // Two-character symbols are built only for <> <= >= != !< !> and ||, so the second
        // character settles it; a text after any of them is lifted.
        return p.b == '=' || p.b == '>' || p.b == '<' || (p.a == '|' && p.b == '|');   // <> != <= >= !< !> ||
    }
    // After a name, a literal, a ')' or at the very start (Nada) a text never becomes a parameter.
    if (p.clase != Previo::Pal) return false;
    switch (p.palabra) {
    case PLike: case PThen: case PElse: case PWhen: case PBetween: case PAnd: case POr: case PEscape: case PIs: case PNot:
        return true;
    default: return false;
    }
}

// One level per open parenthesis, niveles[0] being the piece's top level.
struct Nivel {
    bool convierte = false;     // inside CONVERT or CAST: the type's numbers are text of the call
    bool listaDeValores = false;
    bool ordenado = false;      // after ORDER BY or GROUP BY numbers are column positions
};

// A literal found in the current piece, lifted or not; levanta holds in parallel whether it may be
// lifted, so indexes follow the text.
struct Candidato {
    int ini, fin;               // the token
    int contenido, largo;       // text: what stands between the quotes
    bool esTexto;
};

// The text between a literal's quotes as UTF-8, '' as one quote, written at d (room for 3 bytes a
// character); returns where it ends.
char *EscribeUtf8(char *d, QStringView contenido)
{
    // The caller reserves three bytes per UTF-16 unit, enough because a single unit needs at most
    // three UTF-8 bytes and a surrogate pair of two units needs four.
    const char16_t *p = contenido.utf16();
    const qsizetype n = contenido.size();
    char *const inicio = d;
    qsizetype k = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Four characters at a time while they are ASCII and none is a quote.
    for (; k + 4 <= n; k += 4) {
        quint64 w;
        std::memcpy(&w, p + k, sizeof w);
        // Each 16-bit lane xored with the quote's code is zero where a quote stands, and the
        // subtract-and-mask test is nonzero exactly when some lane is zero; the first mask is
        // nonzero when any unit is 128 or above.
        const quint64 comilla = w ^ 0x0027002700270027ULL;
        if ((w & 0xFF80FF80FF80FF80ULL) != 0 || ((comilla - 0x0001000100010001ULL) & ~comilla & 0x8000800080008000ULL) != 0)
            break;
        // Gathers the low byte of each of the four lanes into four consecutive bytes, which on a
        // little-endian machine are the four ASCII characters in order.
        const quint32 b = static_cast<quint32>((w & 0xFFu) | ((w >> 8) & 0xFF00u) | ((w >> 16) & 0xFF0000u) | ((w >> 24) & 0xFF000000u));
        std::memcpy(d, &b, sizeof b);
        d += 4;
    }
#endif
    // The rest goes one unit at a time; at the first non-ASCII unit the bytes written so far are
    // dropped and the whole content is rewritten from inicio through QString, so a result never
    // mixes both ways.
    for (; k < n; ++k) {
        const char16_t u = p[k];
        if (u >= 128) {   // not ASCII: the whole text converted
            QString t = contenido.toString();
            t.replace(QLatin1String("''"), QLatin1String("'"));
            const QByteArray b = t.toUtf8();
            std::memcpy(inicio, b.constData(), size_t(b.size()));
            return inicio + b.size();
        }
        *d++ = static_cast<char>(u);
        // A quote inside the content always comes doubled, the reader having ended the literal at
        // a single one, so the second is skipped: it''s, five units, becomes the four bytes it's.
        if (u == '\'') ++k;   // '' is one quote
    }
    return d;
}

// A piece lifts at most this many literals; later candidates stay in its form.
constexpr int kParametrosMaximos = 999;

// Character classes of the cutter, as the reader decides them, looked up for ASCII.
enum : unsigned char { kEspacio = 1, kInicio = 2, kParte = 4, kDigito = 8 };
// Built at compile time: letters, '_' and '#' may start a word, while digits, '$' and '@' only
// continue one; blanks are the space and the controls 9 to 13.
struct ClasesAscii {
    unsigned char c[128] = {};
    constexpr ClasesAscii()
    {
        for (int k = 0; k < 128; ++k) {
            const bool letra = (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
            const bool digito = k >= '0' && k <= '9';
            const bool espacio = k == ' ' || (k >= 9 && k <= 13);
            const bool inicio = letra || k == '_' || k == '#';
            const bool parte = letra || digito || k == '_' || k == '#' || k == '$' || k == '@';
            c[k] = static_cast<unsigned char>((espacio ? kEspacio : 0) | (inicio ? kInicio : 0) | (parte ? kParte : 0)
                                              | (digito ? kDigito : 0));
        }
    }
};
// One shared table, computed at compile time.
constexpr ClasesAscii kClases;

// ASCII looks up the table; any other character falls back to the Unicode test passed in.
inline bool Es(QChar q, unsigned char clase, bool (*otro)(QChar))
{
    const char16_t u = q.unicode();
    return u < 128 ? (kClases.c[u] & clase) != 0 : otro(q);
}
bool EspacioUnicode(QChar q) { return q.isSpace(); }
bool DigitoUnicode(QChar q) { return q.isDigit(); }
// The four tests used by the cutter in place of the lexer's, cheaper for the common ASCII case.
inline bool EsEspacio(QChar q) { return Es(q, kEspacio, EspacioUnicode); }
inline bool EsDigito(QChar q) { return Es(q, kDigito, DigitoUnicode); }
inline bool EsInicio(QChar q) { return Es(q, kInicio, EsInicioPalabra); }
inline bool EsParte(QChar q) { return Es(q, kParte, EsParteDePalabra); }

// Whether the word LIKE stands right before or after position p of the text.
bool JuntoALike(const QString &f, int p)
{
    // True when the four characters at desde spell LIKE in any case and form a whole word, with no
    // word character just before or just after.
    auto esLike = [&](int desde) {
        if (desde < 0 || desde + 4 > f.size() || QStringView(f).mid(desde, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            return false;
        return (desde == 0 || !EsParte(f[desde - 1])) && (desde + 4 == f.size() || !EsParte(f[desde + 4]));
    };
    // a ends on the last non-blank before p, so a LIKE there starts at a - 3; b is the first
    // non-blank after p. For f = "c LIKE X" and p = 7, a is 5 (the E) and esLike(2) matches.
    int a = p - 1;
    while (a >= 0 && EsEspacio(f[a])) --a;
    int b = p + 1;
    while (b < f.size() && EsEspacio(f[b])) ++b;
    return esLike(a - 3) || esLike(b);
}

} // namespace

// Reads the batch once, collecting literal candidates per piece; a cut word at the top level
// closes the piece through cierraTrozo, and the next piece may be matched whole against the last
// one. Returns false, with lote partly filled, on a marker character or '?' in the text, an
// unclosed comment, literal or bracket, a ')' with none open, nesting beyond kProfundidadMaxima,
// or parentheses left open at the end.
bool TraductorSqlServer::Trocea(const QString &texto, LoteTroceado &lote, bool conModelo)
{
    lote.trozos.clear();
    lote.literales.clear();
    lote.bytes.clear();
    // Estimates from the text's size only; the containers still grow past them.
    lote.literales.reserve(static_cast<size_t>(texto.size() / 16));   // address space only: pages are touched as filled
    lote.bytes.reserve(static_cast<int>(texto.size() / 4));
    lote.trozos.reserve(static_cast<size_t>(texto.size() / 256));
    const QChar *s = texto.constData();
    const int n = static_cast<int>(texto.size());
    // Never empties: a ')' at depth one returns false instead of popping the top level.
    std::vector<Nivel> niveles(1);
    std::vector<Candidato> candidatos;
    std::vector<char> levanta;
    candidatos.reserve(16);   // a piece's usual literals: no growth step by step
    levanta.reserve(16);
    // previo is the latest token and antes the one before it; neither is reset at a cut, so a
    // piece's first token still sees the tokens before it.
    Previo previo, antes;
    int inicioTrozo = 0;
    int tokensTrozo = 0;
    bool vetado = false;        // this piece keeps its literals (a call, a definition)
    bool pendiente = false;     // after IF or ELSE: the next statement belongs to it
    bool beginSinTipo = false;  // a BEGIN whose next word says whether it opens a block
    int bloques = 0;            // open BEGIN ... END and CASE ... END at the top level

    // The last closed piece when it lifted every literal, kept so a following piece with the same
    // text apart from its literals is matched in one pass instead of token by token.
    struct Modelo {
        bool valido = false;
        QString forma;
        std::vector<int> marcas;   // where its literals stand in the form
        bool conMarcas = false;    // marcas found
        Nivel raiz;
        Previo previo, antes;
        int tokens = 0;
        bool pendiente = false, beginSinTipo = false;
        int bloques = 0;
    } modelo;
    int i = 0;
    int finModelo = -1;   // where the piece the model matched ends
    std::vector<int> elegidos;
    elegidos.reserve(16);
    // Closes the piece from inicioTrozo to fin: picks the candidates to lift, writes them into
    // lote, gives the piece its form, saves the model and resets the piece's state; it runs before
    // the cut word at fin is taken into account.
    auto cierraTrozo = [&](int fin) {
        TrozoLote t;
        t.primerLiteral = static_cast<int>(lote.literales.size());
        // The piece the model matched to its end lifts every literal, as the model did.
        const bool comoElModelo = fin == finModelo;
        finModelo = -1;
        qsizetype sitio = 0;
        // After a model match, elegidos still lists indexes 0 to k - 1 from the piece that set the
        // model, and candidatos has k entries, so it is reused as is.
        if (comoElModelo && elegidos.size() == candidatos.size()) {
            for (const Candidato &c : candidatos) sitio += c.largo;
        } else {
            elegidos.clear();
            // A vetoed piece lifts nothing; otherwise the candidates marked in levanta are taken
            // in order until kParametrosMaximos.
            for (size_t k = 0; k < candidatos.size() && !vetado; ++k)
                if (levanta[k] && elegidos.size() < static_cast<size_t>(kParametrosMaximos)) elegidos.push_back(static_cast<int>(k));
            for (int k : elegidos) sitio += candidatos[static_cast<size_t>(k)].largo;
        }
        // The piece's texts written in one stretch of bytes, made large enough first (a NUL after each).
        const qsizetype base = lote.bytes.size();
        // Three bytes per UTF-16 unit of content plus one NUL per chosen literal; the array is cut
        // back to what was written afterwards.
        lote.bytes.resize(base + 3 * sitio + static_cast<qsizetype>(elegidos.size()));
        char *const bytes = lote.bytes.data();
        char *d = bytes + base;
        // Written in place: a record built aside and copied in stalls on reading back its parts.
        lote.literales.resize(lote.literales.size() + elegidos.size());
        // Taken after the resize, which may move the array.
        LiteralLote *escrito = lote.literales.data() + t.primerLiteral;
        for (int k : elegidos) {
            const Candidato &c = candidatos[static_cast<size_t>(k)];
            LiteralLote &l = *escrito++;
            l.esTexto = c.esTexto;
            if (c.esTexto) {
                l.desde = static_cast<int>(d - bytes);
                d = EscribeUtf8(d, QStringView(s + c.contenido, c.largo));
                l.largo = static_cast<int>(d - bytes) - l.desde;
                *d++ = '\0';
            } else {
                qint64 v = 0;
                // Only plain digits, at most 9 of them, reach here, so v is at most 999999999 and
                // fits the 63-bit field.
                for (int m = c.ini; m < c.fin; ++m) v = v * 10 + (s[m].unicode() - '0');
                l.entero = v;
            }
        }
        lote.bytes.truncate(d - bytes);
        // The same form as the piece before shares its text; a piece the model matched to its end has it.
        bool igual = !lote.trozos.empty();
        if (comoElModelo) {
            t.forma = modelo.forma;
        } else if (igual) {
            const QString &previa = lote.trozos.back().forma;
            qsizetype pos = 0;
            int desde = inicioTrozo;
            for (size_t m = 0; m <= elegidos.size() && igual; ++m) {
                const bool ultimo = m == elegidos.size();
                const Candidato *c = ultimo ? nullptr : &candidatos[static_cast<size_t>(elegidos[m])];
                const QStringView tramo(s + desde, (ultimo ? fin : c->ini) - desde);
                // The previous form must hold this stretch plus one marker after it, or no marker
                // after the last stretch.
                if (previa.size() < pos + tramo.size() + (ultimo ? 0 : 1)
                    || QStringView(previa).mid(pos, tramo.size()) != tramo) {
                    igual = false;
                    break;
                }
                pos += tramo.size();
                if (ultimo) {
                    igual = pos == previa.size();
                } else {
                    if (previa[pos].unicode() != (c->esTexto ? kMarcaTexto : kMarcaNumero)) igual = false;
                    ++pos;
                    desde = c->fin;
                }
            }
            if (igual) t.forma = previa;
        }
        // Built afresh: the piece's text with each chosen literal's whole token, quotes and N
        // prefix included, replaced by one marker character.
        if (!igual && !comoElModelo) {
            t.forma.reserve(fin - inicioTrozo);
            int desde = inicioTrozo;
            for (int k : elegidos) {
                const Candidato &c = candidatos[static_cast<size_t>(k)];
                t.forma.append(QStringView(s + desde, c.ini - desde));
                t.forma.append(QChar(c.esTexto ? kMarcaTexto : kMarcaNumero));
                desde = c.fin;
            }
            t.forma.append(QStringView(s + desde, fin - desde));
        }
        t.literales = static_cast<int>(lote.literales.size()) - t.primerLiteral;
        // The piece as a model for the next: every literal lifted, and the cutter's state at its end.
        modelo.valido = conModelo && !vetado && elegidos.size() == candidatos.size() && niveles.size() == 1;
        if (modelo.valido) {
            // The same data and size mean the form was shared from the model itself, so the marker
            // positions already found still hold; otherwise they are looked up again on the next
            // match.
            if (modelo.forma.constData() != t.forma.constData() || modelo.forma.size() != t.forma.size()) {
                modelo.forma = t.forma;
                modelo.marcas.clear();
                modelo.conMarcas = false;   // found when a piece is first matched against it
            }
            // The cutter's state at the piece's end, restored after a match as if the repeated
            // piece had been read.
            modelo.raiz = niveles[0];
            modelo.previo = previo;
            modelo.antes = antes;
            modelo.tokens = tokensTrozo;
            modelo.pendiente = pendiente;
            modelo.beginSinTipo = beginSinTipo;
            modelo.bloques = bloques;
        }
        lote.trozos.push_back(std::move(t));
        candidatos.clear();
        levanta.clear();
        // pendiente, bloques, beginSinTipo, previo and antes are not reset: they carry into the
        // next piece, which starts at the cut word that may set them.
        inicioTrozo = fin;
        tokensTrozo = 0;
        vetado = false;
        niveles[0] = Nivel();
    };
    // When the next word is LIKE and tokensTrozo still equals this, that N'...' literal stood just
    // before it.
    int textoNEn = -1;   // tokensTrozo just after the last N'...' literal
    // Records one token as the latest; each branch of the loop that consumes a token calls it
    // once.
    auto pasa = [&](const Previo &p) {
        antes = previo;
        previo = p;
        ++tokensTrozo;
    };
    // A piece starting at desde that repeats the model's text, literals aside: the cutter skips to its
    // end with the state it would reach token by token. False, changing nothing, when it differs.
    auto comoModelo = [&](int desde) {
        // Tried only just after a cut, with desde at the cut word.
        if (!modelo.valido) return false;
        const QString &f = modelo.forma;
        // Marker positions are found once per model form and reused by every piece matched against
        // it.
        if (!modelo.conMarcas) {
            for (qsizetype k = 0; k < f.size(); ++k)
                if (f[k].unicode() == kMarcaTexto || f[k].unicode() == kMarcaNumero) modelo.marcas.push_back(static_cast<int>(k));
            modelo.conMarcas = true;
        }
        int j = desde;
        qsizetype fpos = 0;
        // Compares the text at j with the form from fpos up to hasta and advances j on success;
        // the form's plain text must repeat exactly, blanks and case included.
        auto igualHasta = [&](qsizetype hasta) {
            const qsizetype largo = hasta - fpos;
            if (j + largo > n) return false;
            if (largo <= 4) {   // the commas between values: a call to memcmp costs more than the compare
                const QChar *a = s + j, *b = f.constData() + fpos;
                for (qsizetype k = 0; k < largo; ++k)
                    if (a[k] != b[k]) return false;
            } else if (std::memcmp(s + j, f.constData() + fpos, size_t(largo) * sizeof(QChar)) != 0) {
                return false;
            }
            j += static_cast<int>(largo);
            return true;
        };
        bool bien = true;
        // One candidate a marker, written in place.
        candidatos.resize(modelo.marcas.size());
        levanta.assign(modelo.marcas.size(), 1);
        for (size_t m = 0; m < modelo.marcas.size() && bien; ++m) {
            const int marca = modelo.marcas[m];
            if (!igualHasta(marca)) { bien = false; break; }
            fpos = marca + 1;
            const int ini = j;
            if (f[marca].unicode() == kMarcaTexto) {
                // A text marker accepts a plain or an N-prefixed literal, since the model's marker
                // may have come from either.
                const bool prefijoN = j + 1 < n && (s[j] == QLatin1Char('N') || s[j] == QLatin1Char('n')) && s[j + 1] == QLatin1Char('\'');
                if (!prefijoN && (j >= n || s[j] != QLatin1Char('\''))) { bien = false; break; }
                // Token by token, an N'...' literal next to LIKE is never lifted, so a match here
                // must not lift one either.
                if (prefijoN && JuntoALike(f, marca)) { bien = false; break; }   // an N'...' beside LIKE stays in the form
                j += prefijoN ? 2 : 1;
                const int contenido = j;
                for (;;) {
                    // A text holding a NUL fails the match, as token by token such a text is never
                    // lifted.
                    if (j >= n || s[j].unicode() == 0) { bien = false; break; }
                    if (s[j] == QLatin1Char('\'')) {
                        if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { j += 2; continue; }
                        break;
                    }
                    ++j;
                }
                if (!bien) break;
                candidatos[m] = {ini, j + 1, contenido, j - contenido, true};
                ++j;
            } else {
                while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') ++j;
                // Exactly a number the cutter lifts: plain digits, no more of a number after them.
                if (j == ini || j - ini > 9 || (j < n && (EsDigito(s[j]) || s[j] == QLatin1Char('.')))) { bien = false; break; }
                if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
                    if (k < n && EsDigito(s[k])) { bien = false; break; }
                }
                candidatos[m] = {ini, j, 0, 0, false};
            }
        }
        // The text after the last marker must match the form's tail, which runs up to the next cut
        // word; if more tokens follow, fin later differs from finModelo and the piece is closed as
        // usual with these candidates first.
        if (bien) bien = igualHasta(f.size());
        if (!bien) {
            candidatos.clear();
            levanta.clear();
            return false;
        }
        // Restores the state saved at the model's end and moves i past the match.
        niveles[0] = modelo.raiz;
        previo = modelo.previo;
        antes = modelo.antes;
        tokensTrozo = modelo.tokens;
        pendiente = modelo.pendiente;
        beginSinTipo = modelo.beginSinTipo;
        bloques = modelo.bloques;
        i = j;
        finModelo = j;
        return true;
    };

    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (EsEspacio(c)) { ++i; continue; }
        // A marker character in the batch would read as a lifted literal, so the batch is
        // translated whole.
        if (u == kMarcaTexto || u == kMarcaNumero) return false;
        if (lexico::EsComentarioLinea(s, n, i)) {
            i = lexico::FinComentarioLinea(s, n, i);
            continue;
        }
        if (lexico::EsComentario(s, n, i)) {
            i = lexico::FinComentario(s, n, i);
            // An unclosed comment.
            if (i < 0) return false;
            continue;
        }
        // The first token after BEGIN decides: TRAN or TRANSACTION opens a transaction, and any
        // other word or symbol opens a block counted in bloques; a parenthesis counts as a block
        // too, through the branch below.
        if (beginSinTipo && u != '(' && u != ')') {
            beginSinTipo = false;
            bool transaccion = false;
            if (EsInicio(c)) {
                int j = i + 1;
                while (j < n && EsParte(s[j])) ++j;
                const PalabraTrozo w = ClasificaTrozo(s + i, j - i);
                transaccion = w == PTran || w == PTransaction;
            }
            if (!transaccion) ++bloques;
        } else if (beginSinTipo) {
            beginSinTipo = false;
            ++bloques;
        }
        if (u == '(') {
            Nivel nuevo;
            // Inside CONVERT or CAST, at any depth, nothing is lifted: in CONVERT(varchar(10), x)
            // the 10 stays.
            nuevo.convierte = niveles.back().convierte || previo.EsPal(PConvert) || previo.EsPal(PCast);
            // Only the parenthesis right after VALUES or IN opens a list; the levels nested in it
            // do not inherit it.
            nuevo.listaDeValores = previo.EsPal(PValues) || previo.EsPal(PIn);
            niveles.push_back(nuevo);
            if (niveles.size() > static_cast<size_t>(kProfundidadMaxima)) return false;
            pasa({Previo::Sim, POtra, u, 0});
            ++i;
            continue;
        }
        if (u == ')') {
            // A ')' with no open '(' at any depth.
            if (niveles.size() <= 1) return false;
            niveles.pop_back();
            pasa({Previo::Otro, POtra, 0, 0});
            ++i;
            continue;
        }
        const bool prefijoN = (u == 'N' || u == 'n') && i + 1 < n && s[i + 1] == QLatin1Char('\'');
        if (prefijoN || u == '\'') {
            const int ini = i;
            const int contenido = i + (prefijoN ? 2 : 1);
            // i ends just past the closing quote; largo is the length between the quotes, a
            // doubled quote counting two.
            i = lexico::FinDelimitado(s, n, contenido - 1, QLatin1Char('\''));
            if (i < 0) return false;
            const int largo = i - 1 - contenido;
            bool conNulo = false;
            for (int k = contenido; k < i - 1 && !conNulo; ++k) conNulo = s[k].unicode() == 0;
            const Nivel &nv = niveles.back();
            // Each text literal is a candidate, lifted or not, so the indexes in candidatos and
            // levanta follow the text.
            candidatos.push_back({ini, i, contenido, largo, true});
            // An N'...' pattern stays: LIKE of Unicode texts counts the value's closing blanks.
            levanta.push_back(!conNulo && !nv.convierte && TextoEnExpresion(previo, nv.listaDeValores) && !(prefijoN && previo.EsPal(PLike)));
            pasa({Previo::Otro, POtra, 0, 0});
            if (prefijoN) textoNEn = tokensTrozo;
            continue;
        }
        if (u == '[' || u == '"') {
            // Bracketed and double-quoted names are skipped whole, so a quote or keyword inside
            // them is never read.
            i = lexico::FinDelimitado(s, n, i, u == '[' ? QLatin1Char(']') : QLatin1Char('"'));
            if (i < 0) return false;
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        // A number starts with a digit, or with a dot followed by one; a point or an exponent with
        // digits makes it not plain, as 1.5 or 2e3 are, and such numbers, like plain ones over 9
        // digits, are never candidates.
        if (EsDigito(c) || (u == '.' && i + 1 < n && EsDigito(s[i + 1]))) {
            const int ini = i;
            bool soloDigitos = true;
            while (i < n && (EsDigito(s[i]) || s[i] == QLatin1Char('.'))) {
                if (s[i].unicode() < '0' || s[i].unicode() > '9') soloDigitos = false;
                ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
                if (j < n && EsDigito(s[j])) {
                    soloDigitos = false;
                    i = j;
                    while (i < n && EsDigito(s[i])) ++i;
                }
            }
            const Nivel &nv = niveles.back();
            if (soloDigitos && i - ini <= 9) {
                candidatos.push_back({ini, i, 0, 0, false});
                // A divisor stays in the form: a literal one is known not to be zero, as in the whole batch.
                // SET DATEFIRST's number stays: the translation checks it.
                levanta.push_back(!nv.convierte && !nv.ordenado && !previo.EsPal(PTop) && !previo.EsPal(PDatefirst) && !previo.EsSim('.')
                                  && !previo.EsSim('/') && !previo.EsSim('%')
                                  && !(previo.EsSim('(') && antes.EsPal(PTop)));
            }
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        // A variable is skipped as one token, e.g. @x or @@ROWCOUNT.
        if (u == '@') {
            ++i;
            while (i < n && EsParte(s[i])) ++i;
            pasa({Previo::Otro, POtra, 0, 0});
            continue;
        }
        if (EsInicio(c)) {
            const int ini = i++;
            while (i < n && EsParte(s[i])) ++i;
            const PalabraTrozo w = ClasificaTrozo(s + ini, i - ini);
            // Covers an N'...' literal written before LIKE, as in N'a%' LIKE x: it was the last
            // token, so it stops being lifted.
            if (w == PLike && textoNEn == tokensTrozo && !levanta.empty()) levanta.back() = false;   // N'...' LIKE stays too
            Nivel &nv = niveles.back();
            // A SELECT inside an IN list makes it a subquery, whose literals after a comma are not
            // list values.
            if (w == PSelect) nv.listaDeValores = false;
            // ordenado stays on until its level closes or the piece ends, so every later number at
            // that level is kept.
            if (w == POrder || w == PGroup) nv.ordenado = true;
            // Cuts and the piece's state follow top-level words only, so an INSERT or IF inside
            // parentheses never cuts.
            if (niveles.size() == 1) {
                const bool corte = w == PIf || w == PBegin || w == PCommit || w == PRollback || w == PInsert
                    || w == PUpdate || w == PDelete;
                // A cut needs a token already in the piece, no IF or ELSE awaiting its statement,
                // no open BEGIN or CASE, and no ON just before, as in ON DELETE or ON UPDATE of a
                // constraint.
                if (corte && tokensTrozo > 0 && !pendiente && bloques == 0 && !previo.EsPal(POn)) {
                    cierraTrozo(ini);
                    // The new piece starts at the cut word, so a match is tried from there; after
                    // a match the loop resumes past it.
                    if (comoModelo(ini)) continue;
                }
                // Clearing comes before setting, so an IF, itself a cut word, leaves pendiente on
                // for its statement.
                if (corte || w == PSelect || w == PExec) pendiente = false;
                if (w == PIf) pendiente = true;
                if (w == PElse && bloques == 0) pendiente = true;
                if (w == PExec || w == PCreate || w == PAlter || w == PDrop) vetado = true;
                if (w == PCase) ++bloques;
                if (w == PEnd && bloques > 0) --bloques;
                if (w == PBegin) beginSinTipo = true;
            }
            pasa({Previo::Pal, w, 0, 0});
            continue;
        }
        // Two-character operators are one token, so TextoEnExpresion sees <> or >= whole.
        if (i + 1 < n) {
            const char16_t v = s[i + 1].unicode();
            const bool doble = (u == '<' && (v == '>' || v == '=')) || (u == '!' && (v == '=' || v == '<' || v == '>'))
                || (u == '>' && v == '=') || (u == '|' && v == '|');
            if (doble) {
                pasa({Previo::Sim, POtra, u, v});
                i += 2;
                continue;
            }
        }
        if (u == '?') return false;   // a parameter of the text's own would share numbers with ours
        // Any other character is a one-character symbol.
        pasa({Previo::Sim, POtra, u, 0});
        ++i;
    }
    // Parentheses still open at the end.
    if (niveles.size() != 1) return false;
    // The last piece runs to the end of the text, so even an empty batch gives one piece.
    cierraTrozo(n);
    return true;
}

// Copies the form, wrapping in parentheses each text marker whose nearest non-blank before it ends
// a whole word LIKE; other markers and the text around them are copied unchanged, so c LIKE
// followed by a marker becomes c LIKE, then the marker in parentheses.
QString TraductorSqlServer::FormaSinRangos(const QString &forma)
{
    QString r;
    r.reserve(forma.size() + 8);
    qsizetype desde = 0;
    for (qsizetype k = 0; k < forma.size(); ++k) {
        if (forma[k].unicode() != kMarcaTexto) continue;
        // j walks back over blanks; the four characters before it must be LIKE with no word
        // character before them, so a name ending in like, such as unlike, does not count.
        qsizetype j = k;
        while (j > 0 && EsEspacio(forma[j - 1])) --j;
        const bool tras = j >= 4 && QStringView(forma).mid(j - 4, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0
            && (j == 4 || !EsParte(forma[j - 5]));
        if (!tras) continue;
        r.append(QStringView(forma).mid(desde, k - desde));
        r.append(QLatin1Char('('));
        r.append(forma[k]);
        r.append(QLatin1Char(')'));
        desde = k + 1;
    }
    r.append(QStringView(forma).mid(desde));
    return r;
}

} // namespace ADODB
