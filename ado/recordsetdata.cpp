#include "ado/recordsetdata.h"

namespace ADODB {

void RecordsetData::AgregaColumna(const QString &nombre, int tipo, long tamano, const QString &declarado, const QString &origen)
{
    Field f;
    f.m_name = nombre;
    f.m_type = tipo;
    f.m_definedSize = tamano;
    f.m_owner = this;
    f.m_index = static_cast<int>(campos.size());
    campos.push_back(f);
    tiposDeclarados << declarado;
    columnasOrigen << origen;
    m_indices.clear();
}

void RecordsetData::Materializa()
{
    if (!crudas) return;
    const size_t n = crudas->size();
    const int columnas = Columnas();
    celdas.clear();
    for (size_t i = 0; i < n; ++i) celdas.push_back(crudas->Valor(i, static_cast<int>(i % static_cast<size_t>(columnas))));
    crudas.reset();
}

void RecordsetData::EnlazaCampos()
{
    for (size_t k = 0; k < campos.size(); ++k) {
        campos[k].m_owner = this;
        campos[k].m_index = static_cast<int>(k);
    }
}

void RecordsetData::FijaTipo(int columna, int tipo, long tamano)
{
    campos[static_cast<size_t>(columna)].m_type = tipo;
    campos[static_cast<size_t>(columna)].m_definedSize = tamano;
}

int RecordsetData::IndiceDe(const QString &nombre) const
{
    if (m_indices.isEmpty()) {
        // The first of two columns with the same name wins, as in ADO.
        for (int k = static_cast<int>(campos.size()) - 1; k >= 0; --k)
            m_indices.insert(campos[static_cast<size_t>(k)].m_name.toLower(), k);
    }
    return m_indices.value(nombre.trimmed().toLower(), -1);
}

std::shared_ptr<RecordsetData> RowsetTablas()
{
    auto d = std::make_shared<RecordsetData>();
    for (const char *c : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"})
        d->AgregaColumna(QLatin1String(c), adVarWChar, 128);
    d->EnlazaCampos();
    return d;
}

std::shared_ptr<RecordsetData> RowsetColumnas()
{
    auto d = std::make_shared<RecordsetData>();
    for (const char *c : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"})
        d->AgregaColumna(QLatin1String(c), adVarWChar, 128);
    d->AgregaColumna(QStringLiteral("ORDINAL_POSITION"), adInteger, 4);
    d->AgregaColumna(QStringLiteral("DATA_TYPE"), adInteger, 4);
    d->AgregaColumna(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), adInteger, 4);
    d->AgregaColumna(QStringLiteral("IS_NULLABLE"), adBoolean, 2);
    d->EnlazaCampos();
    return d;
}

} // namespace ADODB
