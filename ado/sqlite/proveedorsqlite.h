#pragma once
// The embedded provider: one SQLite file through libsqlite3, running SQL Server text
// translated by TraductorSqlServer and reporting failures with SQL Server's numbers.
#include "ado/provider.h"
#include "ado/sqlite/traduccion/traductorsqlserver.h"

#include <QElapsedTimer>
#include <QHash>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace ADODB {

class ProveedorSqlite : public Provider {
public:
    ProveedorSqlite() = default;
    ~ProveedorSqlite() override;

    void Abrir(const ConexionParametros &parametros, int segundosEspera) override;
    void Cerrar() override;
    bool EstaAbierto() const override { return m_db != nullptr; }
    ResultadoLote Ejecutar(const QString &texto, int segundosEspera) override;
    ResultadoEscritura EjecutarParametrizado(const QString &sql, const QVariantList &valores) override;
    QStringList ClavePrimaria(const QString &tabla) override;
    long IniciaTransaccion() override;
    void ConfirmaTransaccion() override;
    void RevierteTransaccion() override;
    int NivelTransaccion() const override { return m_nivel; }
    std::shared_ptr<RecordsetData> EsquemaTablas(const QVariantList &restricciones) override;
    std::shared_ptr<RecordsetData> EsquemaColumnas(const QVariantList &restricciones) override;
    QString Dialecto() const override { return QStringLiteral("SQLITE"); }
    QString MarcaDeValor(const QString &tabla, const QString &columna) const override;
    QString BaseDatosPorDefecto() const override { return m_baseDatos; }
    void EstableceBaseDatos(const QString &nombre) override { m_baseDatos = nombre; }

    sqlite3 *handle() const { return m_db; }
    QString Archivo() const { return m_archivo; }

    // Reads every row of a prepared statement into a recordset (used by tests and the benchmark too).
    static std::shared_ptr<RecordsetData> LeeFilas(sqlite3_stmt *st, int &rc, const QStringList *tipos = nullptr);
    // Declared type → ADO type code and defined size.
    static void TipoAdo(const QString &declarado, int &tipo, long &tamano);

    void SueltaMemoria() override;
    // Bytes kept for the next large batch (tests look at it).
    qsizetype MemoriaDeLote() const;

    // Pieces of batches kept translated and prepared (tests look at the count).
    int PiezasEnCache() const { return static_cast<int>(m_piezas.size()); }
    // Queries kept prepared with the texts of their WHERE as parameters (tests look at the count).
    int ConsultasEnCache() const { return static_cast<int>(m_consultas.size()); }
    // Pieces translated and prepared since the connection opened (tests look at the count).
    int PiezasTraducidas() const { return m_traducidas; }

    // A SELECT's native text with the texts of its top-level WHERE clauses as "?", and those texts;
    // false when it has none to lift.
    static bool LevantaTextos(const QByteArray &sql, QByteArray &forma, std::vector<QByteArray> &textos);

private:
    struct Paso;
    struct Pieza;
    struct ConsultaPreparada;

    // Keys and identities of the session, as the server keeps them (clavessqlite.cpp).
    struct Insercion {
        QByteArray tabla;
        qint64 fila, mayor;   // the last and the highest row the running statement inserted in the table
        long filas;
    };
    struct Identidad {
        enum Estado { Nula, Valor, Incierta } estado = Nula;   // Incierta: the documentation does not tell it
        qint64 valor = 0;
    };
    std::vector<Insercion> m_insertadas;
    Identidad m_arroba, m_ambito;            // @@IDENTITY, SCOPE_IDENTITY()
    long m_filas = 0;                        // @@ROWCOUNT; -1 where the documentation does not tell it
    QString m_identityInsert;                // the table with IDENTITY_INSERT ON, "" for none
    QHash<QString, QString> m_identidades;   // by table, its identity column ("" for none), at m_versionIdentidades
    int m_versionIdentidades = -1;
    QHash<QString, qint64> m_marcas;         // by table (lower case), the highest identity value the session gave
    const Instruccion *m_enCurso = nullptr;  // the statement running, when it comes from a translation
    static void Insertada(void *yo, int op, const char *base, const char *tabla, long long fila);
    const QString &ColumnaIdentidad(const QString &tabla);
    void AnotaIdentidad();
    void IdentidadTrasFallo(int rc);
    void RestauraIdentidades();
    void ReiniciaIdentidad(const QString &tabla);
    void CompruebaIdentidad(const Instruccion &ins);
    void RegistraSesion();
    Error ErrorDeClave(int rc, const QString &msg);
    // A failure SQLSRV_FALLA raised, as the server words it (the database named where its words
    // have "{base}"); an empty description when the failure is none of them.
    Error ErrorConContexto(const QString &msg);
    // Runs an instruction's previa: its failure is the statement's.
    void RevisaPrevia(const QString &sql);
    // The engine's failure (extended code, message) as the server reports it.
    Error ErrorDe(int rc, const QString &msg);
    long ActualizaClaves(sqlite3_stmt *st, ResultadoLote &r);
    // Before an instruction runs: the statement running, what the server refuses of its identity
    // column, @@ROWCOUNT of a SET, BEGIN or COMMIT.
    void EmpiezaInstruccion(const Instruccion &ins);
    // After a statement that ran to its end (filas: the rows it wrote or read, -1 when neither):
    // @@ROWCOUNT, the identity values it gave, the identity a TRUNCATE starts again.
    void FinDeSentencia(long filas);
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<Pieza>> m_piezas;   // by the piece's form
    QHash<QByteArray, std::shared_ptr<ConsultaPreparada>> m_consultas;   // by their native text with "?"
    LoteTroceado m_lote;          // reused from batch to batch: its memory stays
    bool m_loteEnUso = false;
    int m_versionEsquema = -1;    // read once per batch when a step needs it
    sqlite3_stmt *m_stVersion = nullptr;   // reads it
    // While set, m_stVersion is left open after its row: its read transaction goes on, so that a
    // batch of queries alone runs in the same one (see EjecutaEnPiezas).
    bool m_versionSigueAbierta = false;
    QString m_archivo;
    QString m_baseDatos;
    int m_nivel = 0;              // open BEGIN TRANSACTION levels
    QElapsedTimer m_reloj;
    qint64 m_limiteMs = 0;        // 0: no limit
    QElapsedTimer m_relojEspera;  // running while the statement waits for another connection's lock
    qint64 m_limiteEsperaMs = 30000;
    bool m_avisando = false;      // inside the wait notice: the engine must not be re-entered
    int m_traducidas = 0;
    bool m_sesionCambiada = false;   // the batch set a session option: what is kept translated goes

    void EjecutaInstrucciones(const std::vector<Instruccion> &lista, ResultadoLote &r);
    bool EjecutaEnPiezas(const QString &texto, ResultadoLote &r);
    std::shared_ptr<Pieza> Compila(const QString &forma);
    bool PreparaPasos(std::vector<Paso> &pasos);
    bool PreparaConsulta(Paso &p);
    void EjecutaPasos(const std::vector<Paso> &pasos, const LoteTroceado &lote, int primero, ResultadoLote &r);
    sqlite3_stmt *Enlaza(const Paso &p, const LoteTroceado &lote, int primero);
    void BuscaFusiones(std::vector<Paso> &pasos);
    bool TablaSimple(const Paso &p);
    void BuscaValores(std::vector<Paso> &pasos);
    static void BuscaPatrones(const std::vector<Paso> &pasos, std::vector<int> &patrones);
    void RangosEnteros(const Paso &p);
    int VersionEsquema();
    void CierraVersion();
    static bool SoloConsultas(const std::vector<Paso> &pasos);
    static bool MismosValores(const Paso &p, const LoteTroceado &lote, int primero);
    void VaciaPiezas();
    void EjecutaNativo(const QString &sql, ResultadoLote &r, bool contarFilas, const QStringList *tipos = nullptr);
    void CorreSentencia(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas, const QStringList *tipos = nullptr);
    void CorreSinFilas(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas);
    void TerminaSentencia(sqlite3_stmt *st, ResultadoLote &r, bool contarFilas, long antes, long filas);
    void CompruebaCompilacion(const std::vector<Instruccion> &lista);
    long Afectadas(long totalAntes) const;
    void AnotaOFalla(int rc, ResultadoLote &r);
    long EvaluaCondicion(const QString &sql);
    void EjecutaProcedimiento(const Instruccion &ins, ResultadoLote &r);
    void Simple(const char *sql);
    void SincronizaNivel();
    [[noreturn]] void Falla(int rc, const QString &sql = QString());
    static int Progreso(void *yo);
    static int Ocupado(void *yo, int veces);
    void FinEspera();
};

} // namespace ADODB
