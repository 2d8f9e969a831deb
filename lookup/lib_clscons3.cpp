/*
 * Runs the product's lookups. It turns a caller's SELECT, a mask record or a bare table name into
 * a statement through ArmadoConsulta, and shows it in the list dialog Lib_FrmCons3 or the tree
 * dialog Lib_FrmCons3Tree. It then copies the dialog's picked value, values and quantities back
 * into its public fields. The same list dialog, with no database, also serves the check-list and
 * menu choosers. One shared instance is reached through gConsultas, and CampoDevuelto and Checks
 * are cleared after each lookup, so callers set them before every call.
 */
#include "lookup/lib_clscons3.h"

#include "app/cargaconsultaregistro.h"
#include "app/modglobal.h"
#include "app/parametrosconsultas.h"
#include "database/db_dll.h"
#include "lookup/armadoconsulta.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/pasoconsulta.h"
#include "platform/carpetaprograma.h"
#include "platform/cp1252.h"
#include "platform/dialogos.h"
#include "platform/vb.h"

#include <QPushButton>
#include <memory>

using PasoConsulta::Salta;

namespace {

// When set, Muestra hands each shown dialog to this function instead of running it modally.
Lib_ClsCons3::Mostrador &MostradorActual()
{
    static Lib_ClsCons3::Mostrador mostrador;
    return mostrador;
}

std::unique_ptr<Lib_ClsCons3> &Compartido()
{
    static std::unique_ptr<Lib_ClsCons3> consultas;
    return consultas;
}

} // namespace

Lib_ClsCons3::Lib_ClsCons3()
    : gConnString(gParametrosConsultas().gConnString),
      gRutaMascaraConsultas(gParametrosConsultas().gRutaMascaraConsultas),
      gUsarMascarasConsultas(gParametrosConsultas().gUsarMascarasConsultas)
{
    CmpsDevueltos = QStringList();
    Valores = QStringList();
    Salta([&] { MuestraStock = ModGlobal::Cfg(QStringLiteral("MostrarStockenConsultas")); });
    QVariant *niveles[] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
    for (int i = 0; i < 4; ++i) {
        // A level whose setting is empty becomes the number 0; any other keeps the setting's text,
        // e.g. Stk_Nivel2 = "5" stays the string "5".
        Salta([&] {
            const QString valor = ModGlobal::Cfg(QStringLiteral("Stk_Nivel") + QString::number(i + 1));
            *niveles[i] = valor.isEmpty() ? QVariant(0) : QVariant(valor);
        });
    }
    Salta([&] { mUsaLike = vb::IgualesTexto(vb::Trim(ModGlobal::Cfg(QStringLiteral("UsaConsultaLike"))), QStringLiteral("SI")); });
}

Lib_ClsCons3::~Lib_ClsCons3()
{
    CmpsDevueltos.reset();
    Valores.reset();
}

void Lib_ClsCons3::EstableceMostrador(Mostrador mostrador)
{
    MostradorActual() = std::move(mostrador);
}

// With a Mostrador installed, the dialog is shown non-modally, driven by that function and hidden
// again. Otherwise exec runs it modally until it closes.
void Lib_ClsCons3::Muestra(QDialog &dialogo)
{
    if (MostradorActual()) {
        dialogo.show();
        MostradorActual()(dialogo);
        dialogo.hide();
    } else {
        dialogo.exec();
    }
}

// Copies the arguments into locals for the reference overload and passes an empty (Nothing) field
// collection, so nothing the lookup changes reaches the caller.
void Lib_ClsCons3::ConsultaSearch(const QString &Sql, const QString &Clave, const QString &CampoBusqueda,
                                  const QString &Where, const QString &SentenciaOpcional, bool TreeView,
                                  const QString &ValoresDefault)
{
    Coleccion cmps;
    QString clave = Clave, campo = CampoBusqueda, where = Where, opcional = SentenciaOpcional,
            valores = ValoresDefault;
    bool arbol = TreeView;
    ConsultaSearch(Sql, cmps, clave, campo, where, opcional, arbol, valores);
}

void Lib_ClsCons3::ConsultaSearch(QString Sql, Coleccion &CmpsDevueltosArg, QString &Clave, QString &CampoBusqueda,
                                  QString &Where, QString &SentenciaOpcional, bool &TreeView,
                                  QString &ValoresDefault)
{
    int filas = 1000;
    Salta([&] { Where = ArmadoConsulta::EnvuelveCondicion(Where); });
    Salta([&] { filas = ArmadoConsulta::LimiteFilas(ModGlobal::Cfg(QStringLiteral("TopConsArt"))); });

    bool alternativo = false;
    // Any text holding SELECT in any letter case, anywhere, is taken as a full statement;
    // otherwise Sql is a table name.
    if (Sql.contains(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        Salta([&] { Sql = ArmadoConsulta::SentenciaDirecta(Sql, Where); });
    } else if (gUsarMascarasConsultas) {
        CargaConsultaRegistro registro;
        // Without a mask file the table goes the way of a table without a record.
        if (!ModGlobal::BuscaMascaraConsultas(gRutaMascaraConsultas, Sql, registro)) {
            alternativo = true;
        } else if (!ArmadoConsulta::SentenciaMascara(registro, filas, Where, CampoBusqueda, Sql)) {
            plataforma::Dialogos().MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"),
                                          plataforma::vbInformation, QStringLiteral("Aviso al operador"));
            // Ended as a Cancel would: no result of an earlier lookup is read as this one's.
            ValorDevuelto = QString();
            Valores.reset();
            CampoDevuelto.clear();
            Checks = false;
            if (CmpsDevueltosArg)
                CmpsDevueltosArg->clear();
            CmpsDevueltosArg.reset();
            return;
        }
    } else {
        alternativo = true;
    }

    if (alternativo) {
        // A caller's fallback statement replaces the table name as it is, with no row limit or
        // condition added.
        if (!SentenciaOpcional.isEmpty()) {
            Sql = SentenciaOpcional;
        } else {
            QString columnas;
            if (!ArmadoConsulta::ColumnasFijas(Sql, columnas, CampoBusqueda)) {
                QStringList campos;
                // One row is enough to learn the field names. If the recordset does not open,
                // campos stays empty and ColumnasPropias keeps no field.
                Salta([&] {
                    DB_Dll &base = gBaseDatos();
                    ADODB::Recordset rs;
                    QString sentencia = QStringLiteral("select top 1 * from ") + Sql;
                    base.AbrirRecordset(sentencia, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
                    if (rs.State() == ADODB::adStateOpen)
                        for (int i = 0; i < rs.FieldCount(); ++i)
                            campos.append(rs.Fields(i).Name());
                    base.CierraRecordset(rs);
                });
                columnas = ArmadoConsulta::ColumnasPropias(Sql, campos, CampoBusqueda);
            }
            Sql = ArmadoConsulta::SentenciaPropia(Sql, columnas, filas, Where, CampoBusqueda);
        }
    }

    // The list dialog lives on the heap so it can still be unloaded after the results are copied
    // and the shared fields cleared below.
    std::unique_ptr<Lib_FrmCons3> lista;
    if (TreeView) {
        Lib_FrmCons3Tree arbol;
        arbol.Sql = Sql;
        arbol.CampoDevuelto = CampoDevuelto;
        arbol.CheckBoxes = Checks;
        Valores.reset();
        Salta([&] { arbol.Form_Load(); });
        Salta([&] { Muestra(arbol); });
        ValorDevuelto = arbol.ValorDevuelto;
        Valores = arbol.Valores;
        Checks = false;
        Salta([&] { arbol.Form_Unload(); });
    } else {
        lista = std::make_unique<Lib_FrmCons3>();
        Lib_FrmCons3 &d = *lista;
        d.StkNivel1 = StkNivel1;
        d.StkNivel2 = StkNivel2;
        d.StkNivel3 = StkNivel3;
        d.StkNivel4 = StkNivel4;
        d.MuestraStock = MuestraStock;
        d.CfgUsaConsultaLIKE = mUsaLike;
        // Without ORDER BY in the statement, the dialog is asked to sort its list itself.
        d.OrdenarPorLwv = !Sql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
        d.FiltroInicial = Clave;
        d.CampoBusqueda = CampoBusqueda;
        // An empty connection string is taken from gBaseDatos and kept in this member for later
        // lookups.
        if (gConnString.isEmpty())
            gConnString = gBaseDatos().gConnString;
        d.Sql = Sql;
        d.gConnString = gConnString;
        d.CampoDevuelto = CampoDevuelto;
        d.CheckBoxes = Checks;
        d.UsaCantidades = UsaCantidades;
        d.ValoresDefault = ValoresDefault;
        Valores.reset();
        Cantidades.reset();
        d.CmpsDevueltos = CmpsDevueltosArg;
        d.Valores.reset();
        d.Cantidades.reset();
        Salta([&] { d.Form_Load(); });
        if (Checks)
            d.LimpiaMarcas();
        Salta([&] { Muestra(d); });
        // Checks applies to one lookup only and is cleared whatever the dialog did.
        Checks = false;
        Valores = d.Valores;
        Cantidades = d.Cantidades;
        ValorDevuelto = d.ValorDevuelto;
        d.CampoDevuelto.clear();
    }

    CampoDevuelto.clear();
    if (CmpsDevueltosArg)
        CmpsDevueltosArg->clear();
    // The caller's collection ends as Nothing, not as an empty list.
    CmpsDevueltosArg.reset();
    if (lista) {
        lista->Valores.reset();
        lista->Cantidades.reset();
        Salta([&] { lista->Form_Unload(); });
    }
}

// Shared chooser over the list dialog, with no statement and no connection. Mode 0 is a check list
// whose items carry their mark in the first character: "1Rojo" shows "Rojo" checked and "0Azul"
// unchecked, and the picks are left in Valores with "" returned. Other modes show the items as
// they are and return the value picked.
QString Lib_ClsCons3::Elige(QString &Titulo, const QStringList &items, int modo, const QStringList &textosLargos)
{
    Lib_FrmCons3 d;
    Salta([&] { d.Form_Load(); });
    d.setWindowTitle(Titulo);
    d.CmdNueva->hide();
    d.OrdenarPorLwv = true;
    d.Sql.clear();
    d.gConnString.clear();
    d.CampoDevuelto = Titulo;
    d.CheckBoxes = modo == 0;
    QStringList textos;
    QList<bool> marcas;
    for (const QString &o : items) {
        if (modo == 0) {
            textos.append(o.mid(1));
            marcas.append(o.startsWith(QLatin1Char('1')));
        } else {
            textos.append(o);
        }
    }
    // The width passed to the dialog is the longest of the title and the long texts. A
    // 10-character title with texts of 4 and 25 characters gives 25.
    qsizetype largo = Titulo.size();
    for (const QString &t : textosLargos)
        largo = std::max(largo, t.size());
    d.CargaOpciones(Titulo, textos, marcas, int(largo));
    Salta([&] { Muestra(d); });
    QString resultado;
    if (modo == 0)
        Valores = d.Valores;
    else
        resultado = d.ValorDevuelto.toString();
    Salta([&] { d.Form_Unload(); });
    return resultado;
}

// The collection argument is not read; the picks are left in Valores.
QString Lib_ClsCons3::CheckOpciones(QString &Titulo, const Coleccion &, const QStringList &opciones)
{
    Elige(Titulo, opciones, 0, opciones);
    return QString();
}

QString Lib_ClsCons3::MenuOpciones(QString &Titulo, const QStringList &opciones)
{
    return Elige(Titulo, opciones, 1, opciones);
}

// The items come from a text file read as Windows-1252, one item per line; the third argument is
// not read.
QString Lib_ClsCons3::ConsultaDesdeArchivo(QString &Titulo, QString &QueArchivo, const QString &)
{
    if (!ModGlobal::ExisteArchivo(QueArchivo)) {
        plataforma::Dialogos().MsgBox(QStringLiteral("No existe el archivo ") + QueArchivo
                                      + QStringLiteral(" que desea consultar consulta "));
        return QString();
    }
    // Quotes are removed only for reading; the existence check above used the name as passed.
    QString ruta = QueArchivo;
    ruta.remove(QLatin1Char('"'));
    const QString texto = plataforma::LeeArchivoTexto1252(plataforma::NormalizaRuta(ruta));
    QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString &l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();   // the line break after the last line starts no line
    return Elige(Titulo, lineas, 2, lineas);
}

// Created on first use. After LiberaConsultas, the next call builds a new instance that reads the
// settings again.
Lib_ClsCons3 &gConsultas()
{
    std::unique_ptr<Lib_ClsCons3> &c = Compartido();
    if (!c)
        c = std::make_unique<Lib_ClsCons3>();
    return *c;
}

void LiberaConsultas()
{
    Compartido().reset();
}
