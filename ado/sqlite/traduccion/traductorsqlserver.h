#pragma once
// Turns SQL Server command text into a program of native SQLite statements and the
// control steps around them (IF/ELSE, transactions, procedure calls). Only text outside
// string literals is rewritten; a construct that cannot be carried over raises ErrorTraduccion
// naming it, never a silent change.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ADODB {

struct NodosDeValores;

class ErrorTraduccion : public std::runtime_error {
public:
    explicit ErrorTraduccion(const QString &construccion, long nativo = 0)
        : std::runtime_error(construccion.toStdString()), Construccion(construccion), Nativo(nativo) {}
    QString Construccion;
    long Nativo;   // the server's number when it refuses the same text (102 for GO), else 0
};

struct Instruccion {
    enum Tipo { Sentencia, Si, Bloque, IniciaTransaccion, ConfirmaTransaccion, RevierteTransaccion, Procedimiento, Ajuste, Nada };
    Tipo tipo = Nada;
    QString sql;                       // Sentencia: native text; Si: a SELECT giving 1 or 0; Ajuste: a SELECT
                                       // that changes a setting of the session, its row not a result
    bool esDml = false;                // Sentencia: INSERT, UPDATE or DELETE (counts rows affected)
    bool escribeValores = false;       // Sentencia: INSERT ... VALUES or SELECT, UPDATE ... SET (see ConvierteValores)
    QStringList tiposResultado;        // Sentencia: the date type of each computed column it gives, where known
    QStringList tiposValores;          // Sentencia with escribeValores: the type of each value it writes, in order (see TipoDeValorEscrito)
    QString nombre;                    // Procedimiento: name without "dbo."
    QStringList argumentos;            // Procedimiento: unquoted values (a null QString for NULL)
    std::vector<Instruccion> entonces; // Si: then-branch; Bloque: its statements
    std::vector<Instruccion> sino;     // Si: else-branch
    // Sentencia with escribeValores: the nodes sql was written from, so that ConvierteValores need
    // not read sql again (used only while sql is the very text they gave).
    std::shared_ptr<NodosDeValores> nodosValores;
    // Sentencia INSERT, UPDATE or TRUNCATE: the table it writes, without "dbo." or quotes (the columns
    // it names: TraductorSqlServer::ColumnasEscritas).
    QString tablaEscrita;
    bool trunca = false;               // TRUNCATE TABLE: the identity starts again at its seed
    // Sentencia: a native query run before it, whose failure is the statement's: what the server
    // refuses for the schema or the rows it meets (a key referred to, rows a new CHECK breaks);
    // "" for none.
    QString previa;
};

// A batch cut into pieces at statement starts, each with its literals lifted out.
// 16 bytes: a lifted number has at most 9 digits (an int whatever its value, so the translation
// types it alike lifted or written), so 63 bits hold it.
struct LiteralLote {
    LiteralLote() : entero(0), esTexto(false) {}
    qint64 entero : 63;  // number
    bool esTexto : 1;
    int desde = 0;       // text: UTF-8 bytes [desde, desde + largo) of LoteTroceado::bytes, then a NUL
    int largo = 0;
};
static_assert(sizeof(LiteralLote) == 16, "a batch holds many literals");
struct TrozoLote {
    QString forma;       // the piece's text with each lifted literal as a marker
    int primerLiteral = 0;
    int literales = 0;
};
struct LoteTroceado {
    std::vector<TrozoLote> trozos;
    std::vector<LiteralLote> literales;
    QByteArray bytes;
};

// What the translation may ask of the schema: the type of the columns of a name, in every table
// and view (the translation does not know which table a name belongs to).
struct TipoDeNombre {
    enum Familia { Desconocida, Numero, Texto, Fecha, Mezcla };
    Familia familia = Desconocida;   // Desconocida: no column has the name; Mezcla: they differ in family
    QString declarado;               // the declared type, when every column of the name has the same one
    bool conPlazas = false;          // a column of the name is a number the server writes with places
                                     // (decimal with a scale, money, float)
};
class TiposDeColumnas {
public:
    virtual ~TiposDeColumnas() = default;
    virtual TipoDeNombre TipoDe(const QString &columna) = 0;
    // Whether the table or view has a column of the name: 1 yes, 0 no, -1 not known here.
    virtual int TieneColumna(const QString &tabla, const QString &columna)
    {
        Q_UNUSED(tabla);
        Q_UNUSED(columna);
        return -1;
    }
};

class TraductorSqlServer {
public:
    // Cuts a batch into pieces and lifts their literals; false when the batch must be translated
    // whole. Translating every piece's form gives the batch's program, literal n of a piece being
    // the parameter ?n. conModelo: a piece repeating the one before is matched against it, not read
    // token by token (the outcome is the same either way).
    static bool Trocea(const QString &texto, LoteTroceado &lote, bool conModelo = true);
    // A piece's form (see Trocea); throws ErrorTraduccion. tipos: the schema's column types, which
    // decide how values of different types are compared and chosen (data type precedence); without
    // them a text column compared with a number is refused when the statement runs.
    static std::vector<Instruccion> TraduceForma(const QString &forma, TiposDeColumnas *tipos = nullptr);
    // The whole batch; throws ErrorTraduccion.
    static std::vector<Instruccion> Traduce(const QString &texto, TiposDeColumnas *tipos = nullptr);
    // A piece's form with each lifted LIKE pattern in parentheses: translated, its LIKE has no
    // index range worked out when it runs (for patterns that are no prefix).
    static QString FormaSinRangos(const QString &forma);
    // For a SQLite target: the values INSERT ... VALUES and UPDATE ... SET write become
    // SQLSRV_VALOR('table', 'column', value), converted as the server converts them for the column.
    // Kept apart from the translation: providers run it once per kept piece.
    static void ConvierteValores(std::vector<Instruccion> &programa);
    // The single table a SELECT reads ("" when it joins or reads none), without "dbo." or brackets.
    static QString TablaBase(const QString &select);
    // Quotes an identifier for the target ("name", inner quotes doubled).
    static QString CitaIdentificador(const QString &nombre);
    // The name of the PRIMARY KEY (primaria) or UNIQUE constraint on these columns in the text of
    // a CREATE TABLE; "" when it has none.
    static QString NombreDeRestriccion(const QString &creaTabla, const QStringList &columnas, bool primaria);
    // The parts of a native UPDATE t SET a = x, b = y [WHERE ...]: its table, columns, values and
    // condition ("WHERE ..." or ""); false when it is none or reads another table (FROM).
    static bool PartesDeUpdate(const QString &nativo, QString &tabla, QStringList &columnas, QStringList &valores, QString &condicion);
    // The columns a native INSERT names in its list (sinLista when it has none) or an UPDATE in its SET.
    static QStringList ColumnasEscritas(const QString &nativo, bool &sinLista);
};

} // namespace ADODB
