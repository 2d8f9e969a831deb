// Running a batch by pieces: each piece's form translated and prepared once, its literals bound.
#include "ado/sqlite/pasossqlite.h"

#include "ado/sqlite/motor/sqlitenativo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace ADODB {

using namespace sqlitepaso;

namespace {

// Resets a kept statement on every path, so it holds no lock between uses.
struct Reinicia {
    sqlite3_stmt *st;
    ~Reinicia() { sqlite3_reset(st); }
};

bool SoloBlancos(const char *p)
{
    for (; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

constexpr int kPiezasMaximas = 256;
constexpr qsizetype kLoteCorto = 4096;   // characters

// Native SQL text read outside quotes and brackets, at parenthesis depth 0, words compared
// without case.
struct TextoNativo {
    QStringView t;

    static bool Letra(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Where the word stands at depth 0 from desde on, or -1.
    qsizetype Palabra(QLatin1String w, qsizetype desde = 0) const
    {
        int nivel = 0;
        for (qsizetype k = desde; k < t.size(); ++k) {
            const QChar c = t[k];
            if (c == u'\'' || c == u'"' || c == u'[') {
                const QChar cierre = c == u'[' ? QChar(u']') : c;
                for (++k; k < t.size() && t[k] != cierre; ++k) {}
                continue;
            }
            if (c == u'(') ++nivel;
            else if (c == u')') --nivel;
            else if (nivel == 0 && (k == 0 || !Letra(t[k - 1])) && t.mid(k).startsWith(w, Qt::CaseInsensitive)
                     && (k + w.size() == t.size() || !Letra(t[k + w.size()])))
                return k;
        }
        return -1;
    }
};

// A text of plain digits (a sign allowed) within the range: the number SQLSRV_VALOR converts it to.
bool TextoEntero(const char *p, int n, const std::pair<qint64, qint64> &rango, qint64 &valor)
{
    if (rango.first > rango.second || n < 1 || n > 19) return false;
    int k = 0;
    const bool menos = p[0] == '-';
    if (p[0] == '-' || p[0] == '+') ++k;
    if (k == n || n - k > 18) return false;
    qint64 v = 0;
    for (; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9') return false;
        v = v * 10 + (p[k] - '0');
    }
    valor = menos ? -v : v;
    return valor >= rango.first && valor <= rango.second;
}

// The text with each ?n in order replaced by ?, and the n in order.
QString SinNumeros(QStringView t, std::vector<int> &numeros)
{
    QString r;
    r.reserve(t.size());
    for (qsizetype k = 0; k < t.size(); ++k) {
        r.append(t[k]);
        if (t[k] != u'?') continue;
        int n = 0;
        while (k + 1 < t.size() && t[k + 1].isDigit()) n = n * 10 + t[++k].digitValue();
        numeros.push_back(n);
    }
    return r;
}


// How many times ?n stands in the statement.
int VecesDe(const QByteArray &sql, int n)
{
    const QByteArray marca = '?' + QByteArray::number(n);
    int veces = 0;
    for (qsizetype m = sql.indexOf(marca); m >= 0; m = sql.indexOf(marca, m + 1))
        if (m + marca.size() >= sql.size() || sql[m + marca.size()] < '0' || sql[m + marca.size()] > '9') ++veces;
    return veces;
}

// A text bound where it lies. Ended by a NUL (and holding none), the engine takes it as ended and
// reads it without a copy of its own.
void EnlazaTexto(sqlite3_stmt *st, int k, const char *texto, int largo)
{
    const bool terminado = texto[largo] == '\0' && std::memchr(texto, 0, static_cast<size_t>(largo)) == nullptr;
    sqlite3_bind_text(st, k, texto, terminado ? -1 : largo, SQLITE_STATIC);
}

} // namespace

// The batch as pieces kept translated and prepared, their literals bound. False, having run
// nothing, when some piece cannot be kept: the caller then translates the batch whole.
bool ProveedorSqlite::EjecutaEnPiezas(const QString &texto, ResultadoLote &r)
{
    // A short batch (the COMMIT after a save) is cut apart: the memory kept for the long batches
    // stays, not mapped afresh on each of them.
    LoteTroceado propio;
    LoteTroceado &lote = m_loteEnUso || texto.size() < kLoteCorto ? propio : m_lote;
    struct Uso {
        bool &enUso;
        bool antes;
        ~Uso() { enUso = antes; }
    } uso{m_loteEnUso, m_loteEnUso};
    m_loteEnUso = true;
    // Memory kept from a larger batch goes, unless this one needs about as much (the text bounds it).
    if (&lote == &m_lote && MemoriaDeLote() > std::max<qsizetype>(4 << 20, 4 * texto.size())) lote = LoteTroceado();
    if (!TraductorSqlServer::Trocea(texto, lote)) return false;
    // The schema version is read in a read transaction that stays open while the pieces are looked
    // up; a batch of queries alone then runs in it too (one lock, one check of the file, and the
    // types its pieces were translated by are those of the schema it reads). Any other batch
    // lets it go first: a write must take its locks as a statement of its own.
    struct Version {
        ProveedorSqlite &p;
        ~Version() { p.CierraVersion(); }
    } version{*this};
    m_versionSigueAbierta = true;
    // By piece of the batch the kept piece it runs; vivas holds each of them while the batch runs.
    std::vector<const Pieza *> piezas;
    std::vector<std::shared_ptr<Pieza>> vivas;
    piezas.reserve(lote.trozos.size());
    const QString *formaPrevia = nullptr;
    for (const TrozoLote &t : lote.trozos) {
        // Batches repeat one shape row after row.
        if (formaPrevia && (formaPrevia->constData() == t.forma.constData() || *formaPrevia == t.forma)) {
            piezas.push_back(piezas.back());
            continue;
        }
        formaPrevia = &t.forma;
        const auto it = m_piezas.constFind(t.forma);
        // A piece translated by the column types of another schema is translated again.
        if (it != m_piezas.cend() && (!it.value() || it.value()->versionTipos < 0 || it.value()->versionTipos == VersionEsquema())) {
            if (!it.value()) return false;   // a shape known not to keep (a query with literals)
            vivas.push_back(it.value());
            piezas.push_back(it.value().get());
            continue;
        }
        std::shared_ptr<Pieza> p = Compila(t.forma);
        if (m_piezas.size() >= kPiezasMaximas) m_piezas.clear();   // the kept queries stay: they have a limit of their own
        m_piezas.insert(t.forma, p);
        if (!p) return false;
        piezas.push_back(p.get());
        vivas.push_back(std::move(p));
    }
    // A LIKE pattern that is no prefix runs the piece's form without index ranges.
    for (size_t k = 0; k < piezas.size(); ++k) {
        const Pieza *p = piezas[k];
        bool prefijos = true;
        for (int n : p->patrones) {
            const LiteralLote &l = lote.literales[static_cast<size_t>(lote.trozos[k].primerLiteral + n - 1)];
            prefijos = prefijos && l.esTexto && sqlite::PatronConPrefijo(lote.bytes.constData() + l.desde, l.largo);
        }
        if (prefijos) continue;
        Pieza *kept = const_cast<Pieza *>(p);
        if (!kept->sinRangosCompilada) {
            kept->sinRangosCompilada = true;
            kept->sinRangos = Compila(TraductorSqlServer::FormaSinRangos(lote.trozos[k].forma));
            if (kept->sinRangos && !kept->sinRangos->patrones.empty()) kept->sinRangos.reset();
        }
        if (!kept->sinRangos) return false;
        piezas[k] = kept->sinRangos.get();
        vivas.push_back(kept->sinRangos);
    }
    bool soloConsultas = true;
    for (size_t k = 0; k < piezas.size() && soloConsultas; ++k) soloConsultas = SoloConsultas(piezas[k]->pasos);
    if (!soloConsultas) CierraVersion();
    for (size_t k = 0; k < piezas.size(); ++k) EjecutaPasos(piezas[k]->pasos, lote, lote.trozos[k].primerLiteral, r);
    return true;
}


std::shared_ptr<ProveedorSqlite::Pieza> ProveedorSqlite::Compila(const QString &forma)
{
    ++m_traducidas;
    auto pieza = std::make_shared<Pieza>();
    sqlitepaso::TiposDelEsquema tipos(m_db);
    try {
        pieza->programa = TraductorSqlServer::TraduceForma(forma, &tipos);
        TraductorSqlServer::ConvierteValores(pieza->programa);
    } catch (const ErrorTraduccion &) {
        return nullptr;
    }
    if (tipos.consultado) {
        // The version the types were read at: no read of the schema for each new piece.
        const int version = sqlite::VersionDeTipos(m_db);
        pieza->versionTipos = version >= 0 ? version : VersionEsquema();
    }
    std::function<void(const std::vector<Instruccion> &, std::vector<Paso> &)> arma =
        [&](const std::vector<Instruccion> &lista, std::vector<Paso> &pasos) {
            for (const Instruccion &ins : lista) {
                Paso p;
                p.tipo = ins.tipo;
                p.sql = ins.sql.toUtf8();
                p.esDml = ins.esDml;
                p.origen = &ins;
                arma(ins.entonces, p.entonces);
                arma(ins.sino, p.sino);
                pasos.push_back(std::move(p));
            }
        };
    arma(pieza->programa, pieza->pasos);
    if (!PreparaPasos(pieza->pasos)) return nullptr;
    BuscaPatrones(pieza->pasos, pieza->patrones);
    BuscaFusiones(pieza->pasos);
    BuscaValores(pieza->pasos);
    return pieza;
}

// Prepares every statement of the steps; false when one does not prepare as a single statement
// (the whole batch then takes the ordinary road, which reports it in its place).
bool ProveedorSqlite::PreparaPasos(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        if (!PreparaPasos(p.entonces) || !PreparaPasos(p.sino)) return false;
        if (p.tipo != Instruccion::Sentencia && p.tipo != Instruccion::Si) continue;
        if (p.tipo == Instruccion::Sentencia && PreparaConsulta(p)) continue;
        const char *cola = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, p.sql.constData(), p.sql.size(), SQLITE_PREPARE_PERSISTENT, &p.st, &cola);
        if (rc != SQLITE_OK || !p.st || !SoloBlancos(cola)) return false;
        const int cuantos = sqlite3_bind_parameter_count(p.st);
        for (int k = 1; k <= cuantos; ++k)
            if (sqlite3_bind_parameter_name(p.st, k)) p.parametros.push_back(k);
        if (p.tipo == Instruccion::Sentencia && sqlite3_column_count(p.st) > 0) {
            // A column named by its expression would be named by the parameter, not the literal.
            for (int c = 0; c < sqlite3_column_count(p.st) && !p.parametros.empty(); ++c)
                if (std::strchr(sqlite3_column_name(p.st, c), '?')) return false;
            p.consulta = true;   // its columns are read after its first step, as the engine has them then
        }
    }
    return true;
}

// A query whose WHERE holds texts takes the statement kept for its text with them as parameters,
// prepared when it is the first of its kind. False when the step is no such query.
bool ProveedorSqlite::PreparaConsulta(Paso &p)
{
    QByteArray forma;
    std::vector<QByteArray> textos;
    if (!LevantaTextos(p.sql, forma, textos)) return false;
    auto it = m_consultas.constFind(forma);
    if (it == m_consultas.cend()) {
        auto c = std::make_shared<ConsultaPreparada>();
        const char *cola = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, forma.constData(), forma.size(), SQLITE_PREPARE_PERSISTENT, &c->st, &cola);
        if (rc != SQLITE_OK || !c->st || !SoloBlancos(cola) || sqlite3_column_count(c->st) == 0
            || sqlite3_bind_parameter_count(c->st) != static_cast<int>(textos.size()))
            return false;   // prepared as it is written
        if (m_consultas.size() >= kPiezasMaximas) m_consultas.clear();   // a piece holding one keeps it
        it = m_consultas.insert(forma, std::move(c));
    }
    p.compartida = it.value();
    p.st = p.compartida->st;
    p.textos = std::move(textos);
    p.consulta = true;
    return true;
}

bool ProveedorSqlite::LevantaTextos(const QByteArray &sql, QByteArray &forma, std::vector<QByteArray> &textos)
{
    const char *s = sql.constData();
    const qsizetype n = sql.size();
    auto espacio = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto parte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (c & 0x80);
    };
    qsizetype i = 0;
    while (i < n && espacio(s[i])) ++i;
    if (n - i < 7 || qstrnicmp(s + i, 6, "SELECT", 6) != 0 || parte(s[i + 6])) return false;
    forma.clear();
    forma.reserve(n);
    textos.clear();
    qsizetype copiado = i;   // the text from the SELECT up to here is in forma
    int nivel = 0;
    bool enWhere = false;
    bool nombre = false;   // the last token asks for a name: AS or "."
    while (i < n) {
        const char c = s[i];
        qsizetype fin = i + 1;
        if (c == '\'') {
            bool doble = false;
            for (;; ++fin) {
                if (fin >= n) return false;
                if (s[fin] != '\'') continue;
                if (fin + 1 < n && s[fin + 1] == '\'') { ++fin; doble = true; continue; }
                break;
            }
            ++fin;
            if (enWhere && !nombre && (i == 0 || !parte(s[i - 1])) && textos.size() < 999) {
                QByteArray texto(s + i + 1, fin - i - 2);
                if (doble) texto.replace("''", "'");
                textos.push_back(std::move(texto));
                forma.append(s + copiado, i - copiado).append('?');
                copiado = fin;
            }
            nombre = false;
            i = fin;
            continue;
        }
        if (c == '"' || c == '`' || c == '[') {
            const char cierre = c == '[' ? ']' : c;
            while (fin < n && s[fin] != cierre) ++fin;
            if (fin >= n) return false;
            ++fin;
            nombre = false;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (fin < n && s[fin] != '\n') ++fin;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype cierre = sql.indexOf("*/", i + 2);
            if (cierre < 0) return false;
            fin = cierre + 2;
        } else if (parte(c)) {
            while (fin < n && parte(s[fin])) ++fin;
            const qsizetype largo = fin - i;
            auto es = [&](const char *w, qsizetype l) { return largo == l && qstrnicmp(s + i, largo, w, l) == 0; };
            if (nivel == 0 && largo >= 5 && largo <= 9) {
                if (es("WHERE", 5)) enWhere = true;
                else if (es("GROUP", 5) || es("ORDER", 5) || es("LIMIT", 5) || es("HAVING", 6) || es("WINDOW", 6) || es("UNION", 5)
                         || es("EXCEPT", 6) || es("INTERSECT", 9))
                    enWhere = false;
            }
            nombre = es("AS", 2);
        } else if (!espacio(c)) {
            if (c == '(') ++nivel;
            else if (c == ')') --nivel;
            else if (c == '?' || c == '@' || c == '$' || c == ':') return false;   // parameters of its own
            nombre = c == '.';
        }
        i = fin;
    }
    forma.append(s + copiado, n - copiado);
    return !textos.empty();
}

// Marks the steps whose existence check may be left to the UPDATE itself (see Paso::tablaFusion).
void ProveedorSqlite::BuscaFusiones(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        BuscaFusiones(p.entonces);
        BuscaFusiones(p.sino);
        if (p.tipo != Instruccion::Si || !p.st || p.entonces.size() != 1 || p.sino.size() != 1) continue;
        const Paso &cambia = p.entonces.front();
        const Paso &alta = p.sino.front();
        if (cambia.tipo != Instruccion::Sentencia || !cambia.st || alta.tipo != Instruccion::Sentencia || !alta.st
            || !sqlite3_stmt_readonly(p.st) || sqlite3_stmt_readonly(cambia.st) || sqlite3_stmt_readonly(alta.st))
            continue;
        // The condition: EXISTS over one table, plain columns, a WHERE and nothing else.
        const QString &si = p.origen->sql;
        const QLatin1String cabeza("SELECT CASE WHEN exists (select "), cola(") THEN 1 ELSE 0 END");
        if (!si.startsWith(cabeza, Qt::CaseInsensitive) || !si.endsWith(cola, Qt::CaseInsensitive)) continue;
        const QStringView consulta = QStringView(si).mid(cabeza.size(), si.size() - cabeza.size() - cola.size());
        const TextoNativo c{consulta};
        const qsizetype desde = c.Palabra(QLatin1String("from")), donde = c.Palabra(QLatin1String("where"));
        if (desde < 0 || donde < desde) continue;
        bool columnasSimples = true;
        for (const QChar ch : consulta.left(desde))
            if (!TextoNativo::Letra(ch) && ch != u',' && ch != u'.' && ch != u'*' && ch != u' ') columnasSimples = false;
        const QStringView tabla = consulta.mid(desde + 4, donde - desde - 4).trimmed();
        if (!columnasSimples || tabla.isEmpty() || !std::all_of(tabla.begin(), tabla.end(), TextoNativo::Letra)) continue;
        const QStringView w = consulta.mid(donde + 5).trimmed();
        // The UPDATE of the same table, with the same WHERE and no FROM.
        const QString &update = cambia.origen->sql;
        const TextoNativo u{update};
        const QLatin1String verbo("UPDATE ");
        if (!update.startsWith(verbo, Qt::CaseInsensitive)) continue;
        const qsizetype set = u.Palabra(QLatin1String("SET")), donde2 = u.Palabra(QLatin1String("where"));
        if (set < 0 || donde2 < set || u.Palabra(QLatin1String("from")) >= 0
            || QStringView(update).mid(verbo.size(), set - verbo.size()).trimmed().compare(tabla, Qt::CaseInsensitive) != 0)
            continue;
        const QStringView w2 = QStringView(update).mid(donde2 + 5).trimmed();
        bool sencilla = true;
        for (const char *prohibida : {"select", "limit", "order", "returning", "from"})
            if (TextoNativo{w}.Palabra(QLatin1String(prohibida)) >= 0) sencilla = false;
        // The column names SQLSRV_LADO carries are no literals.
        static const QRegularExpression lado(QStringLiteral("SQLSRV_LADO\\('[A-Za-z0-9_]*', "));
        const QString sinLados = w.toString().remove(lado);
        if (!sencilla || sinLados.contains(u'\'') || sinLados.contains(u'"') || sinLados.contains(u'[')) continue;
        std::vector<int> n1, n2;
        if (SinNumeros(w, n1).compare(SinNumeros(w2, n2), Qt::CaseInsensitive) != 0 || n1.size() != n2.size()) continue;
        bool numerados = true;
        for (int n : n1) numerados = numerados && n > 0;
        for (int n : n2) numerados = numerados && n > 0;
        if (!numerados) continue;
        p.tablaFusion = tabla.toString();
        for (size_t k = 0; k < n1.size(); ++k) p.mismos.emplace_back(n1[k], n2[k]);
    }
}

// The ?n whose index range SQLSRV_PREFIJO(?n, ...) works out in the steps, each once.
void ProveedorSqlite::BuscaPatrones(const std::vector<Paso> &pasos, std::vector<int> &patrones)
{
    for (const Paso &p : pasos) {
        BuscaPatrones(p.entonces, patrones);
        BuscaPatrones(p.sino, patrones);
        const QByteArray llamada("SQLSRV_PREFIJO(?");
        for (qsizetype k = p.sql.indexOf(llamada); k >= 0; k = p.sql.indexOf(llamada, k + 1)) {
            int n = 0;
            for (qsizetype d = k + llamada.size(); d < p.sql.size() && p.sql[d] >= '0' && p.sql[d] <= '9' && n < 100000; ++d)
                n = n * 10 + (p.sql[d] - '0');
            if (n > 0 && std::find(patrones.begin(), patrones.end(), n) == patrones.end()) patrones.push_back(n);
        }
    }
}

// Marks the parameters each statement writes through SQLSRV_VALOR (see Paso::valores).
void ProveedorSqlite::BuscaValores(std::vector<Paso> &pasos)
{
    for (Paso &p : pasos) {
        BuscaValores(p.entonces);
        BuscaValores(p.sino);
        if (p.tipo != Instruccion::Sentencia || !p.st || !p.esDml) continue;
        const QByteArray &sql = p.sql;
        const QByteArray llamada("SQLSRV_VALOR('");
        for (qsizetype k = sql.indexOf(llamada); k >= 0; k = sql.indexOf(llamada, k + 1)) {
            const qsizetype t0 = k + llamada.size(), t1 = sql.indexOf("', '", t0);
            if (t1 < 0) break;
            const qsizetype c0 = t1 + 4, c1 = sql.indexOf("', ?", c0);
            if (c1 < 0) break;
            qsizetype d = c1 + 4;
            int n = 0;
            while (d < sql.size() && sql[d] >= '0' && sql[d] <= '9' && n < 100000) n = n * 10 + (sql[d++] - '0');
            const QByteArray tabla = sql.mid(t0, t1 - t0), columna = sql.mid(c0, c1 - c0);
            if (n == 0 || tabla.contains('\'') || columna.contains('\'')
                || !(sql.mid(d).startsWith(')') || sql.mid(d).startsWith(" COLLATE SQLSRV)")))
                continue;
            const qsizetype hasta = sql.indexOf(')', d) + 1;
            if (VecesDe(sql, n) == 1) p.valores.push_back({n, tabla, columna, k, hasta});
        }
        // The sides of its comparisons: SQLSRV_LADO('column', ?n)
        const QByteArray lado("SQLSRV_LADO('");
        for (qsizetype k = sql.indexOf(lado); k >= 0; k = sql.indexOf(lado, k + 1)) {
            const qsizetype c0 = k + lado.size(), c1 = sql.indexOf("', ?", c0);
            if (c1 < 0) break;
            qsizetype d = c1 + 4;
            int n = 0;
            while (d < sql.size() && sql[d] >= '0' && sql[d] <= '9' && n < 100000) n = n * 10 + (sql[d++] - '0');
            const QByteArray columna = sql.mid(c0, c1 - c0);
            if (n == 0 || columna.isEmpty() || columna.contains('\'') || d >= sql.size() || sql[d] != ')') continue;
            if (VecesDe(sql, n) == 1) p.valores.push_back({n, QByteArray(), columna, k, d + 1});
        }
        std::sort(p.valores.begin(), p.valores.end(),
                  [](const Paso::ValorEscrito &a, const Paso::ValorEscrito &b) { return a.desde < b.desde; });
    }
}

// Steps that only read: queries the engine knows write nothing.
bool ProveedorSqlite::SoloConsultas(const std::vector<Paso> &pasos)
{
    for (const Paso &p : pasos)
        if (p.tipo != Instruccion::Sentencia || !p.consulta || !p.st || !sqlite3_stmt_readonly(p.st)) return false;
    return true;
}

int ProveedorSqlite::VersionEsquema()
{
    if (m_versionEsquema < 0) {
        // Asked once per batch that runs kept pieces: its statement is kept prepared too.
        if (!m_stVersion)
            sqlite3_prepare_v3(m_db, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &m_stVersion, nullptr);
        if (m_stVersion) {
            sqlite3_reset(m_stVersion);
            if (sqlite3_step(m_stVersion) == SQLITE_ROW) m_versionEsquema = sqlite3_column_int(m_stVersion, 0);
            if (!m_versionSigueAbierta) sqlite3_reset(m_stVersion);
        }
    }
    return m_versionEsquema;
}

// Ends the read transaction the version's statement may have left open.
void ProveedorSqlite::CierraVersion()
{
    m_versionSigueAbierta = false;
    if (m_stVersion) sqlite3_reset(m_stVersion);
}

// The integer columns the step writes into, and those the call leaves every value of, read once
// per schema version.
void ProveedorSqlite::RangosEnteros(const Paso &p)
{
    const int version = VersionEsquema();
    if (version >= 0 && p.versionRangos == version) return;
    p.rangos.clear();
    p.intactos.clear();
    p.ladosDeTexto.clear();
    p.stEnteros.reset();
    p.versionRangos = version;
    if (version < 0) return;
    Sentencia s;
    if (sqlite3_prepare_v2(m_db, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &s.st, nullptr) != SQLITE_OK)
        return;
    for (const Paso::ValorEscrito &v : p.valores) {
        if (v.Lado()) {   // a text compared with a text column is left as it is
            if (sqlite::TipoDeColumna(m_db, QString::fromUtf8(v.columna)).familia == TipoDeNombre::Texto)
                p.ladosDeTexto.push_back(v.parametro);
            continue;
        }
        Reinicia reinicia{s.st};
        sqlite3_bind_text(s.st, 1, v.tabla.constData(), v.tabla.size(), SQLITE_STATIC);
        sqlite3_bind_text(s.st, 2, v.columna.constData(), v.columna.size(), SQLITE_STATIC);
        if (sqlite3_step(s.st) != SQLITE_ROW) continue;
        QByteArray tipo = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0))).trimmed().toLower();
        qsizetype fin = 0;
        while (fin < tipo.size() && (std::isalnum(static_cast<unsigned char>(tipo[fin])) || tipo[fin] == '_')) ++fin;
        if (sqlite::ValorIntacto(QString::fromUtf8(tipo))) {
            p.intactos.push_back(v.parametro);
            continue;
        }
        tipo.truncate(fin);
        std::pair<qint64, qint64> rango{1, 0};
        if (tipo == "int" || tipo == "integer") rango = {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
        else if (tipo == "smallint") rango = {-32768, 32767};
        else if (tipo == "tinyint") rango = {0, 255};
        else if (tipo == "bigint") rango = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
        else continue;
        if (p.rangos.size() <= static_cast<size_t>(v.parametro)) p.rangos.resize(static_cast<size_t>(v.parametro) + 1, {1, 0});
        p.rangos[static_cast<size_t>(v.parametro)] = rango;
    }
    if (sqlite::VersionDeTipos(m_db) != version) p.ladosDeTexto.clear();   // types read at another version
    QByteArray libre;
    qsizetype desde = 0;
    for (const Paso::ValorEscrito &v : p.valores) {
        const bool intacto = std::find(p.intactos.begin(), p.intactos.end(), v.parametro) != p.intactos.end()
            || std::find(p.ladosDeTexto.begin(), p.ladosDeTexto.end(), v.parametro) != p.ladosDeTexto.end();
        if (v.Lado() && !intacto) continue;
        if (!intacto && (static_cast<size_t>(v.parametro) >= p.rangos.size()
                         || p.rangos[static_cast<size_t>(v.parametro)].first > p.rangos[static_cast<size_t>(v.parametro)].second))
            continue;
        libre += p.sql.mid(desde, v.desde - desde) + '?' + QByteArray::number(v.parametro);
        desde = v.hasta;
    }
    if (desde == 0) return;
    libre += p.sql.mid(desde);
    const char *cola = nullptr;
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, libre.constData(), libre.size(), SQLITE_PREPARE_PERSISTENT, &st, &cola);
    p.stEnteros.reset(st);
    if (rc != SQLITE_OK || !SoloBlancos(cola)) p.stEnteros.reset();
}

// Whether the step's table is, at this schema version, a table without triggers or conflict clauses
// (its UPDATE then changes every row its WHERE finds).
bool ProveedorSqlite::TablaSimple(const Paso &p)
{
    if (VersionEsquema() < 0) return false;
    if (p.versionFusion == m_versionEsquema) return p.tablaSimple;
    Sentencia s;
    const char *sql = "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                      "AND sql NOT LIKE '%ON CONFLICT%') = 1 "
                      "AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE)";
    const QByteArray tabla = p.tablaFusion.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql, -1, &s.st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(s.st, 1, tabla.constData(), tabla.size(), SQLITE_STATIC);
    if (sqlite3_step(s.st) != SQLITE_ROW) return false;
    p.tablaSimple = sqlite3_column_int(s.st, 0) != 0;
    p.versionFusion = m_versionEsquema;
    return p.tablaSimple;
}

bool ProveedorSqlite::MismosValores(const Paso &p, const LoteTroceado &lote, int primero)
{
    for (const auto &[a, b] : p.mismos) {
        const LiteralLote &x = lote.literales[static_cast<size_t>(primero + a - 1)];
        const LiteralLote &y = lote.literales[static_cast<size_t>(primero + b - 1)];
        if (x.esTexto != y.esTexto) return false;
        if (!x.esTexto ? x.entero != y.entero
                       : x.largo != y.largo || std::memcmp(lote.bytes.constData() + x.desde, lote.bytes.constData() + y.desde, size_t(x.largo)) != 0)
            return false;
    }
    return true;
}

sqlite3_stmt *ProveedorSqlite::Enlaza(const Paso &p, const LoteTroceado &lote, int primero)
{
    sqlite3_stmt *st = p.st;
    if (!p.valores.empty()) {
        RangosEnteros(p);
        if (p.stEnteros) {
            st = p.stEnteros.get();
            for (const Paso::ValorEscrito &v : p.valores) {
                const size_t k = static_cast<size_t>(v.parametro);
                if (v.Lado()) {
                    if (!lote.literales[static_cast<size_t>(primero) + k - 1].esTexto
                        && std::find(p.ladosDeTexto.begin(), p.ladosDeTexto.end(), v.parametro) != p.ladosDeTexto.end()) {
                        st = p.st;
                        break;
                    }
                    continue;
                }
                const LiteralLote &l = lote.literales[static_cast<size_t>(primero) + k - 1];
                // Blanks closing a text: past the width of a varchar column the call cuts them.
                if (l.esTexto && l.largo > 0 && lote.bytes[l.desde + l.largo - 1] == ' '
                    && std::find(p.intactos.begin(), p.intactos.end(), v.parametro) != p.intactos.end()) {
                    st = p.st;
                    break;
                }
                if (k >= p.rangos.size() || p.rangos[k].first > p.rangos[k].second) continue;
                qint64 valor = l.entero;
                if (l.esTexto ? !TextoEntero(lote.bytes.constData() + l.desde, l.largo, p.rangos[k], valor)
                              : valor < p.rangos[k].first || valor > p.rangos[k].second) {
                    st = p.st;
                    break;
                }
            }
        }
    }
    for (int k : p.parametros) {
        const LiteralLote &l = lote.literales[static_cast<size_t>(primero + k - 1)];
        if (!l.esTexto) {
            sqlite3_bind_int64(st, k, l.entero);
            continue;
        }
        const char *texto = lote.bytes.constData() + l.desde;
        qint64 valor = 0;
        if (static_cast<size_t>(k) < p.rangos.size() && TextoEntero(texto, l.largo, p.rangos[static_cast<size_t>(k)], valor))
            sqlite3_bind_int64(st, k, valor);   // written into an integer column: the same value, without parsing it there
        else
            EnlazaTexto(st, k, texto, l.largo);
    }
    return st;
}

void ProveedorSqlite::EjecutaPasos(const std::vector<Paso> &pasos, const LoteTroceado &lote, int primero, ResultadoLote &r)
{
    for (const Paso &p : pasos) {
        if (p.origen) EmpiezaInstruccion(*p.origen);
        switch (p.tipo) {
        case Instruccion::Sentencia: {
            if (!p.esDml) m_versionEsquema = -1;   // it may change the schema
            if (p.consulta) {
                // Its texts lifted from the native text, or the piece's literals bound.
                sqlite3_stmt *const st = p.compartida ? p.st : Enlaza(p, lote, primero);
                Reinicia reinicia{st};
                for (size_t k = 0; k < p.textos.size(); ++k)
                    EnlazaTexto(st, static_cast<int>(k) + 1, p.textos[k].constData(), static_cast<int>(p.textos[k].size()));
                CorreSentencia(st, r, p.esDml, p.origen ? &p.origen->tiposResultado : nullptr);
                break;
            }
            sqlite3_stmt *const st = Enlaza(p, lote, primero);
            Reinicia reinicia{st};
            CorreSinFilas(st, r, p.esDml);
            break;
        }
        case Instruccion::Si: {
            if (!p.tablaFusion.isEmpty() && MismosValores(p, lote, primero) && TablaSimple(p)) {
                // The UPDATE changes exactly the rows the check would find; on an error the
                // statement is undone and the check decides as usual which statement reports it.
                const Paso &cambia = p.entonces.front();
                if (cambia.origen) EmpiezaInstruccion(*cambia.origen);
                sqlite3_stmt *const st = Enlaza(cambia, lote, primero);
                Reinicia reinicia{st};
                const long antes = sqlite3_total_changes(m_db);
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
                if (rc == SQLITE_DONE) {
                    const long filas = sqlite3_changes(m_db);
                    if (filas > 0) {
                        r.registrosAfectados += Afectadas(antes);
                        r.huboDml = true;
                        FinDeSentencia(filas);
                    } else {
                        EjecutaPasos(p.sino, lote, primero, r);
                    }
                    break;
                }
                if ((rc & 0xFF) != SQLITE_ERROR && (rc & 0xFF) != SQLITE_CONSTRAINT && (rc & 0xFF) != SQLITE_MISMATCH
                    && (rc & 0xFF) != SQLITE_TOOBIG && (rc & 0xFF) != SQLITE_RANGE) {
                    AnotaOFalla(rc, r);
                    break;
                }
            }
            int valor = 0;
            {
                Enlaza(p, lote, primero);
                Reinicia reinicia{p.st};
                const int rc = sqlite3_step(p.st);
                if (rc != SQLITE_ROW) Falla(rc);
                valor = sqlite3_column_int(p.st, 0);
                m_filas = -1;   // what an IF leaves in @@ROWCOUNT the documentation does not tell
            }
            EjecutaPasos(valor ? p.entonces : p.sino, lote, primero, r);
            break;
        }
        case Instruccion::Bloque: EjecutaPasos(p.entonces, lote, primero, r); break;
        case Instruccion::IniciaTransaccion: IniciaTransaccion(); break;
        case Instruccion::ConfirmaTransaccion: ConfirmaTransaccion(); break;
        case Instruccion::RevierteTransaccion: RevierteTransaccion(); break;
        case Instruccion::Procedimiento:
            m_versionEsquema = -1;
            EjecutaProcedimiento(*p.origen, r);
            break;
        case Instruccion::Ajuste:   // SET of a session setting: its row is no result
            EvaluaCondicion(QString::fromUtf8(p.sql));
            m_sesionCambiada = true;
            break;
        case Instruccion::Nada: m_sesionCambiada = true; break;   // SET of a session option
        }
    }
}

void ProveedorSqlite::VaciaPiezas()
{
    m_piezas.clear();   // a piece still running finalizes its statements when it ends
    m_consultas.clear();
}

} // namespace ADODB
