// Writer of the lookup mask file consultas.vrt: fixed records of 1202 bytes in code page 1252
// (title 100, table 100, columns 500, extra condition 500, CR LF).
#include "app/modglobal.h"
#include "app/parametrosconsultas.h"

#include "database/registroerrores.h"
#include "platform/archivopropio.h"
#include "platform/carpetaprograma.h"
#include "platform/cp1252.h"
#include "platform/vb.h"

#include <QFile>
#include <QFileInfo>

namespace ModGlobal {

namespace {

constexpr int kLongitudRegistro = 1202;

QByteArray Campo(const QString &texto, int ancho)
{
    QByteArray bytes = plataforma::CodificaCp1252(texto).left(ancho);
    bytes.append(QByteArray(ancho - bytes.size(), ' '));
    return bytes;
}

struct MascaraPorDefecto {
    const char *titulo;
    const char *tabla;
    const char *columnas;
};

const MascaraPorDefecto kMascaras[] = {
    {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
    {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
    {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
    {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
    {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
    {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
    {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
    {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
    {"TAREAS", "V_TA_Tareas  ", "|Descripcion|IdTarea| "},
    {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
    {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
};

} // namespace

void CreaMascaraConsultas()
{
    const QString ruta = plataforma::NormalizaRuta(gParametrosConsultas().gRutaMascaraConsultas);
    QFile archivo;
    if (!plataforma::AbreArchivoPropio(archivo, ruta, QIODevice::ReadWrite))
        throw plataforma::ErrorVB(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + ruta,
                                  plataforma::NombrePrograma());
    for (const MascaraPorDefecto &m : kMascaras) {
        // After the last whole record: a trailing partial record is overwritten.
        const qint64 numero = archivo.size() / kLongitudRegistro;
        QByteArray registro;
        registro.reserve(kLongitudRegistro);
        registro += Campo(vb::Trim(QLatin1String(m.titulo)), 100);
        registro += Campo(QLatin1String(m.tabla), 100);
        registro += Campo(vb::Trim(QLatin1String(m.columnas)), 500);
        registro += Campo(QString(), 500);
        registro += "\r\n";
        if (!archivo.seek(numero * kLongitudRegistro) || archivo.write(registro) != registro.size())
            throw plataforma::ErrorVB(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + ruta,
                                      plataforma::NombrePrograma());
    }
    archivo.close();
}

void PreparaMascaraConsultas()
{
    ParametrosConsultas &consultas = gParametrosConsultas();
    const QString programa = plataforma::CarpetaPrograma() + QStringLiteral("consultas.vrt");
    const QString usuario = RegistroErrores::CarpetaAlternativa() + QStringLiteral("consultas.vrt");
    for (const QString &ruta : {programa, usuario}) {
        // A link planted in its place is not the program's file.
        const QString real = plataforma::BuscaArchivoSinMayusculas(QString(), ruta);
        const QFileInfo info(real);
        if (info.isSymLink())
            continue;
        if (info.isFile()) {
            consultas.gRutaMascaraConsultas = real;
            return;
        }
    }
    consultas.gRutaMascaraConsultas = programa;
    try {
        CreaMascaraConsultas();
        return;
    } catch (const plataforma::ErrorVB &) {
        // An installed program's folder cannot be written: the user's data folder, as the
        // error log does.
    }
    consultas.gRutaMascaraConsultas = usuario;
    plataforma::CreaCarpetaPropia(RegistroErrores::CarpetaAlternativa());
    CreaMascaraConsultas();
}

} // namespace ModGlobal
