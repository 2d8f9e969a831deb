/*
 * Maps a table or view name to the columns that describe its rows, and can run a lookup on them.
 * NombraCampos first tries kReglas by whole name, in order, deriving the code column with Deriva
 * when the rule has no fixed one. Failing that, it tries kPrefijos against the name's first three
 * or six characters. CamposConsulta names the columns, builds a SELECT from them and hands it to
 * the shared gConsultas object, then reads the chosen code back from its ValorDevuelto.
 */
#include "lookup/def_qconsulta.h"

#include "lookup/lib_clscons3.h"
#include "platform/vb.h"

namespace Def_QConsulta {

namespace {

// How a code column is named after the table.
enum class Codigo {
    Fijo,           // the code of the entry
    TrasVista,      // "ID" + the part after the first "V_TA_", one trailing S dropped
    DesdeSexto,     // "ID" + the name from its sixth character, one trailing S dropped
    DesdeSextoS,    // the same keeping the S
    TrasTabla,      // "ID" + the part after the first "TA_", one trailing S dropped
    TrasVistaMA,    // "ID" + the part after "V_MA_", one trailing S dropped
    TrasMA,         // "ID" + the part after "MA_", one trailing S dropped
};

// One whole-name rule: the name it matches, the description column, how the code column is
// obtained and the extra column ("" when the table has none).
struct Regla {
    const char *tabla;
    const char *descripcion;
    Codigo forma;
    const char *codigo;   // Fijo; for the derived forms an override (nullptr = none)
    const char *extra;
};

// In the order they are tried.
const Regla kReglas[] = {
    {"V_TA_Cpte", "Descripcion", Codigo::Fijo, "Codigo", ""},
    {"V_TA_PERCEPCION", "DESCRIPCION", Codigo::Fijo, "IDPERCEPCION", ""},
    {"V_TA_RETENCIONES", "DESCRIPCION", Codigo::Fijo, "IDRETENCION", ""},
    {"V_ta_PoliticaPrecios", "Descripcion", Codigo::Fijo, "codigo", ""},

    {"@admin_V_TA_Familias", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_Cajas", "DESCRIPCION", Codigo::TrasVista, "IDCajas", ""},
    {"V_TA_Bancos", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_MotivoVta", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_MotivoCpra", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_Deposito", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_Tecnicos", "NOMBRE", Codigo::TrasVista, nullptr, ""},
    {"V_TA_Tareas", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_Unidad", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_TipoArticulo", "DESCRIPCION", Codigo::TrasVista, "IDTIPO", ""},
    {"V_TA_Rubros", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_MotivoStock", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_CPRA_VTA", "DESCRIPCION", Codigo::TrasVista, "IDCOND_CPRA_VTA", ""},
    {"V_TA_CATEGORIA", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_DESTINO", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},
    {"V_TA_ORIGEN", "DESCRIPCION", Codigo::TrasVista, nullptr, ""},

    {"P_TA_NIVELESTUDIO", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_CONOCIMIENTOS", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_Categorizacion", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_CentroMedico", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_FormasDePago", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_MA_Empresas", "NombreEmpresa", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_ZONARESIDENCIA", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_ObraSocial", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_MotivoEgreso", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_Grupos", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_EstadoBusqueda", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_Areas", "Descripcion", Codigo::DesdeSextoS, nullptr, ""},
    {"P_TA_IDIOMAS", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_TITULOs", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_ESTADOPOSTULANTE", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_Parentesco", "Descripcion", Codigo::DesdeSexto, nullptr, ""},
    {"P_TA_EstadoCivil", "Descripcion", Codigo::DesdeSexto, nullptr, ""},

    {"P_SINDICATOS", "Descripcion", Codigo::Fijo, "IdSindicato", ""},
    {"P_TA_Funciones", "DESCRIPCION", Codigo::DesdeSextoS, nullptr, ""},

    {"TA_Categoria", "DESCRIPCION", Codigo::TrasTabla, nullptr, ""},
    {"TA_Deposito", "DESCRIPCION", Codigo::TrasTabla, nullptr, ""},
    {"TA_MotivoStock", "DESCRIPCION", Codigo::TrasTabla, nullptr, ""},
    {"TA_TipoArticulo", "DESCRIPCION", Codigo::TrasTabla, "IDTIPO", ""},
    {"TA_Rubros", "DESCRIPCION", Codigo::TrasTabla, nullptr, ""},

    {"P_MA_Clientes", "RAZON_SOCIAL", Codigo::Fijo, "IDCLIENTE", ""},
    {"TA_Cpte", "DESCRIPCION", Codigo::Fijo, "CODIGO", "DESCRIPCION"},
    {"V_MA_ARTICULOS", "DESCRIPCION", Codigo::TrasVistaMA, nullptr, "DESCRIPCION"},
    {"V_MV_COTIZAR", "COT_OBSERVACIONES", Codigo::Fijo, "IDARTICULO", "COT_OBSERVACIONES"},
    {"MA_ARTICULOS", "DESCRIPCION", Codigo::TrasMA, nullptr, "DESCRIPCION"},
    {"MA_MODELOS", "NOMBRE", Codigo::Fijo, "NOMBRE", "NOMBRE"},
    {"MA_CHOFERES", "APELLIDO", Codigo::Fijo, "CODIGO", "NOMBRES"},
    {"MA_DESTINATARIOS", "NOMBRE", Codigo::Fijo, "CODIGO", "NOMBRE"},
    {"MA_VEHICULOS", "PATENTE", Codigo::Fijo, "PATENTE", "MODELO"},
    {"MV_EJERCICIOS", "DESCRIPCION", Codigo::Fijo, "PERIODO", "DESCRIPCION"},
    {"TA_USUARIOS", "NOMBRE", Codigo::Fijo, "NOMBRE", ""},
    {"ta_unidad", "Descripcion", Codigo::Fijo, "IdUnidad", ""},
};

// Prefix rules: by the first three characters, then by the first six. A null description
// sets nothing; a null extra leaves the extra column as it was.
struct Prefijo {
    const char *prefijo;
    const char *descripcion;
    const char *codigo;
    const char *extra;
};

// The list is scanned in order and the first match wins. MA_PRO, MA_VEN and the other
// six-character MA_ entries must stay before "MA_", "[MA_CA" before "[MA" and "MV_PRO" before
// "MV_".
const Prefijo kPrefijos[] = {
    {"MA_PRO", "Razon_Social", "Codigo", "Razon_Social"},
    {"MA_VEN", "Razon_Social", "Codigo", "Razon_Social"},
    {"MA_TRA", "Razon_Social", "Codigo", "Razon_Social"},
    {"MA_CON", "Razon_Social", "Codigo", "Razon_Social"},
    {"MA_AGE", "Razon_Social", "Codigo", "Razon_Social"},
    {"MA_CLI", "Razon_Social", "Codigo", "Codigo_sucursal"},
    {"MA_POS", "Descripcion", "IdPosicion", nullptr},
    {"MA_", "Descripcion", "Codigo", "Descripcion"},
    {"TA_", "DESCRIPCION", "CODIGO", "DESCRIPCION"},
    {"[MA_CA", "nombre", "Codigo", "nombre"},
    {"[MA", nullptr, nullptr, nullptr},
    {"MV_PRO", "ASUNTO", "ID", "ASUNTO"},
    {"MV_", nullptr, nullptr, nullptr},
};

// Drops one trailing S in either case: "IDBancos" becomes "IDBanco", while "IDBancoss" loses only
// its last s.
QString SinS(QString codigo)
{
    if (codigo.endsWith(QLatin1Char('S')) || codigo.endsWith(QLatin1Char('s')))
        codigo.chop(1);
    return codigo;
}

// Returns the text after the first occurrence of marca, found ignoring letter case. It is empty
// when marca is absent, so the derived code is then just "ID".
QString TrasPrimero(const QString &tabla, const QString &marca)
{
    const qsizetype p = tabla.indexOf(marca, 0, Qt::CaseInsensitive);
    return p < 0 ? QString() : tabla.mid(p + marca.size());
}

// A rule's own code column wins; otherwise the form builds the code from the name. TrasVista on
// "V_TA_Bancos" gives "ID" + "Bancos", then "IDBanco". DesdeSexto on "P_TA_Grupos" takes the text
// from index 5, "Grupos", giving "IDGrupo". DesdeSextoS on "P_TA_Areas" keeps "IDAreas".
QString Deriva(const Regla &r, const QString &tabla)
{
    if (r.codigo)
        return QLatin1String(r.codigo);
    const QString id = QStringLiteral("ID");
    switch (r.forma) {
    case Codigo::TrasVista: return SinS(id + TrasPrimero(tabla, QStringLiteral("V_TA_")));
    case Codigo::DesdeSexto: return SinS(id + tabla.mid(5));
    case Codigo::DesdeSextoS: return id + tabla.mid(5);
    case Codigo::TrasTabla: return SinS(id + TrasPrimero(tabla, QStringLiteral("TA_")));
    case Codigo::TrasVistaMA: return SinS(id + TrasPrimero(tabla, QStringLiteral("V_MA_")));
    case Codigo::TrasMA: return SinS(id + TrasPrimero(tabla, QStringLiteral("MA_")));
    case Codigo::Fijo: break;
    }
    return QString();
}

} // namespace

// Whole-name rules are compared before prefixes, so "TA_Rubros" gets its derived code "IDRubro"
// rather than the "TA_" prefix's "CODIGO".
bool NombraCampos(const QString &tabla, QString &descripcion, QString &codigo, QString &extra)
{
    for (const Regla &r : kReglas) {
        if (!vb::IgualesTexto(tabla, QLatin1String(r.tabla)))
            continue;
        descripcion = QLatin1String(r.descripcion);
        codigo = Deriva(r, tabla);
        // A whole-name rule sets all three outputs, so an extra of "" clears the caller's value.
        extra = QLatin1String(r.extra);
        return true;
    }
    const QString tres = tabla.left(3);
    const QString seis = tabla.left(6);
    for (const Prefijo &p : kPrefijos) {
        const QLatin1String prefijo(p.prefijo);
        // Each prefix is compared with the start of the name that has the same length. A name
        // shorter than the prefix gives a shorter part, which cannot equal it.
        const QString &parte = prefijo.size() == 6 ? seis : tres;
        if (prefijo.size() != 3 && prefijo.size() != 6)
            continue;
        if (!vb::IgualesTexto(parte, prefijo))
            continue;
        // A null description ends the search with false. Names starting "[MA" (other than
        // "[MA_CA") or "MV_" (other than "MV_PRO") therefore get no columns from any later entry.
        if (!p.descripcion)
            return false;
        descripcion = QLatin1String(p.descripcion);
        codigo = QLatin1String(p.codigo);
        // MA_POS has no extra, so the caller's extra column stays as passed in.
        if (p.extra)
            extra = QLatin1String(p.extra);
        return true;
    }
    return false;
}

void CamposConsulta(QString &tabla, QString &descripcion, QString &codigo, QString &extra, bool &ejecutar,
                    QString &condicion)
{
    // The result of the naming is not checked. For an unknown table the outputs keep what the
    // caller passed, and the lookup below runs with them.
    NombraCampos(tabla, descripcion, codigo, extra);
    if (!ejecutar)
        return;
    // A blank description makes the statement "select  * ," + code, so the list shows every column
    // followed by the code.
    if (vb::Trim(descripcion).isEmpty())
        descripcion = QStringLiteral(" * ");
    Lib_ClsCons3 &consultas = gConsultas();
    // ConsultaSearch hands this column to its dialog and clears CampoDevuelto when done, so it is
    // set right before each call.
    consultas.CampoDevuelto = codigo;
    // The text holds "select", so ConsultaSearch takes the direct-statement path. condicion is
    // appended here as plain text and carries its own WHERE.
    consultas.ConsultaSearch(QStringLiteral("select ") + descripcion + QLatin1Char(',') + codigo + QStringLiteral(" from ")
                             + tabla + QLatin1Char(' ') + condicion);
    const QString valor = consultas.ValorDevuelto.toString();
    // An empty result (Cancel) becomes a null string rather than an empty one.
    codigo = valor.isEmpty() ? QString() : valor;
}

} // namespace Def_QConsulta
