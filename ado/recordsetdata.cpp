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

namespace {

constexpr size_t kColumnasSinIndice = 16;

bool EspacioAscii(char16_t u) { return u == ' ' || (u >= 9 && u <= 13); }

// 1 when a and b are the same ASCII name in any letter case, 0 when they differ, -1 when a is not ASCII.
int MismoNombreAscii(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    int igual = n == b.size() ? 1 : 0;
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t x = a[k].unicode();
        if (x >= 128) return -1;
        if (igual && x != b[k].unicode() && ((x | 0x20) != (b[k].unicode() | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z'))
            igual = 0;
    }
    return igual;
}

} // namespace

int RecordsetData::IndiceDe(const QString &nombre) const
{
    // A few columns and ASCII names (a query's usual case): compared in place, the first column first.
    if (campos.size() <= kColumnasSinIndice) {
        QStringView buscado(nombre);
        while (!buscado.isEmpty() && EspacioAscii(buscado.front().unicode())) buscado = buscado.mid(1);
        while (!buscado.isEmpty() && EspacioAscii(buscado.back().unicode())) buscado.chop(1);
        bool ascii = true;
        for (const QChar c : buscado) ascii = ascii && c.unicode() < 128;
        size_t k = 0;
        for (; ascii && k < campos.size(); ++k) {
            const int r = MismoNombreAscii(campos[k].m_name, buscado);
            if (r < 0) break;   // a name of another alphabet may still be the same in lower case
            if (r > 0) return static_cast<int>(k);
        }
        if (ascii && k == campos.size()) return -1;
    }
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
