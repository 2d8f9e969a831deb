#pragma once
// The rows and columns of a client-side recordset, as providers fill them.
#include "ado/adodb.h"
#include <QHash>

namespace ADODB {

// The cells of a recordset in blocks of fixed size: growing never moves the cells already read.
class TablaCeldas {
public:
    static constexpr size_t kBloque = 8192;

    template <class... A>
    QVariant &emplace_back(A &&...args)
    {
        if (m_n == m_bloques.size() * kBloque) {
            m_bloques.emplace_back();
            m_bloques.back().reserve(kBloque);
        }
        ++m_n;
        return m_bloques.back().emplace_back(std::forward<A>(args)...);
    }
    void push_back(const QVariant &v) { emplace_back(v); }
    void push_back(QVariant &&v) { emplace_back(std::move(v)); }
    void reserve(size_t) {}
    size_t size() const { return m_n; }
    bool empty() const { return m_n == 0; }
    void clear() { m_bloques.clear(); m_n = 0; }
    void shrink_to_fit() { m_bloques.shrink_to_fit(); }
    QVariant &operator[](size_t i) { return m_bloques[i / kBloque][i % kBloque]; }
    const QVariant &operator[](size_t i) const { return m_bloques[i / kBloque][i % kBloque]; }
private:
    std::vector<std::vector<QVariant>> m_bloques;
    size_t m_n = 0;
};

// Rows kept as a provider read them, each cell turned into its value only when it is read.
class CeldasCrudas {
public:
    virtual ~CeldasCrudas() = default;
    // The value of cell i (row after row) of the column.
    virtual QVariant Valor(size_t i, int columna) const = 0;
    // Cell i as the number QVariant::toDouble gives of Valor (0 for Null), read without a QVariant;
    // false when it is no number or cannot be read so.
    virtual bool Numero(size_t i, int columna, double &v) const
    {
        (void)i;
        (void)columna;
        (void)v;
        return false;
    }
    // Cell i as Valor gives it: 0 when Null, 1 when a text of largo characters, -1 when it cannot
    // tell without making the value.
    virtual int LargoDeTexto(size_t i, int columna, long &largo) const
    {
        (void)i;
        (void)columna;
        (void)largo;
        return -1;
    }
    virtual size_t size() const = 0;
};

struct RecordsetData {
    std::vector<Field> campos;          // one per column; Field::m_owner points back here
    QStringList tiposDeclarados;        // declared column type as written in the schema ("" for expressions)
    QStringList columnasOrigen;         // base column name behind each field ("" when an expression)
    QString tablaBase;                  // single base table of the query ("" when none or several)
    QString textoTabla;                 // when tablaBase is empty: the text it is read from on the first write
    TablaCeldas celdas;                 // filas × columnas, row after row
    std::unique_ptr<CeldasCrudas> crudas; // when set, the cells are these instead (see Materializa)
    long filas = 0;

    // Cursor state.
    bool abierto = true;
    long posicion = 0;                  // 0-based; -1 before the first row, filas after the last
    int cursorType = adOpenStatic;
    int lockType = adLockReadOnly;
    Connection *conexion = nullptr;
    std::weak_ptr<Connection *> vidaConexion;   // expired: the connection is gone
    QString origen;                     // the text the recordset was opened on

    // Edit state: 0 none, 1 editing the current row, 2 adding a new row.
    int editMode = 0;
    std::vector<QVariant> buffer;
    std::vector<char> cambiados;

    // Adds a column; keeps Field::m_owner right.
    void AgregaColumna(const QString &nombre, int tipo, long tamano, const QString &declarado = QString(),
                       const QString &origen = QString());
    void ReservaFilas(long n) { celdas.reserve(static_cast<size_t>(n) * campos.size()); }
    int Columnas() const { return static_cast<int>(campos.size()); }
    QVariant Celda(long fila, int columna) const
    {
        const size_t i = static_cast<size_t>(fila) * campos.size() + static_cast<size_t>(columna);
        return crudas ? crudas->Valor(i, columna) : celdas[i];
    }
    // Turns raw cells into values in celdas, before the rows are changed.
    void Materializa();
    int IndiceDe(const QString &nombre) const;   // case-insensitive; -1 when absent
    void EnlazaCampos();                         // after the vector of fields stops growing
    void FijaTipo(int columna, int tipo, long tamano);
private:
    mutable QHash<QString, int> m_indices;
};

// Empty rowsets with the columns of the schema queries (see Connection::OpenSchema), fields bound.
std::shared_ptr<RecordsetData> RowsetTablas();
std::shared_ptr<RecordsetData> RowsetColumnas();

} // namespace ADODB
