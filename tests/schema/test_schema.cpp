// The schema and demo data on real SQLite files, read and written through ADODB::Connection.
#include "ado/adodb.h"
#include "schema/basedemo.h"
#include "schema/posicionesasistente.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class Esquema : public ::testing::Test {
protected:
    static void SetUpTestSuite() { schema::RegistraProcedimientos(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_archivo = m_dir.filePath(QStringLiteral("demo.db"));
        schema::CreaBaseDemo(m_archivo);
        m_cnn.Open(QStringLiteral("Data Source=sqlite:") + m_archivo);
    }

    // First column of the first row of a query.
    QVariant Valor(const QString &sql)
    {
        auto rs = m_cnn.Execute(sql);
        return rs->EOF_() ? QVariant() : rs->Fields(0).Value();
    }
    long Numero(const QString &sql) { return Valor(sql).toLongLong(); }

    long Nativo(const QString &sql)
    {
        try {
            m_cnn.Execute(sql);
        } catch (const plataforma::ErrorVB &) {
            return m_cnn.Errors().Count() > 0 ? m_cnn.Errors().Item(0).NativeError : -1;
        }
        return 0;
    }

    QTemporaryDir m_dir;
    QString m_archivo;
    ADODB::Connection m_cnn;
};

TEST_F(Esquema, CreaBaseDemoRehusaUnArchivoExistente)
{
    EXPECT_THROW(schema::CreaBaseDemo(m_archivo), plataforma::ErrorVB);
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TA_DEPOSITO"), 2);   // the existing file is untouched
}

TEST(EsquemaVacio, TieneConfiguracionYNingunDeposito)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("vacia.db"));
    schema::CreaBaseVacia(archivo);
    ADODB::Connection cnn;
    cnn.Open(QStringLiteral("Data Source=sqlite:") + archivo);
    EXPECT_EQ(cnn.Execute("SELECT COUNT(*) FROM MA_POSICIONES")->Fields(0).Value().toInt(), 0);
    EXPECT_EQ(cnn.Execute("SELECT COUNT(*) FROM TA_USUARIOS")->Fields(0).Value().toInt(), 0);
    auto rs = cnn.Execute("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'LAYOUT_NIVEL4'");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("0"));
}

// Every table and view the program reads or writes, with the columns it names.
TEST_F(Esquema, CadaObjetoTieneSusColumnas)
{
    const struct { const char *objeto; const char *columnas; } casos[] = {
        {"V_TA_DEPOSITO", "IDDEPOSITO DESCRIPCION UNIDAD POSX POSY WIDTH HEIGHT COLOR IMAGEN"},
        {"SS_V_TA_DEPOSITO", "IDDEPOSITO DESCRIPCION POSX POSY WIDTH HEIGHT COLOR IMAGEN"},
        {"MA_POSICIONES", "IDDEPOSITO IDPOSICION DESCRIPCION CAPACIDAD IDUNIDAD IDRUBRO IDTIPO IDFAMILIA IDARTICULO "
                          "ORDENINGRESO HABILITADO PICKING TITULO POSX POSY WIDTH HEIGHT COLOR IMAGEN"},
        {"MA_POSICIONES_NOTAS", "IDDEPOSITO IDPOSICION POSX POSY NOTA WIDTH HEIGHT COLOR"},
        {"TMP_POSICIONES_ASISTENTE", "IDDEPOSITO IDPOSICION DESCRIPCION WIDTH HEIGHT POSX POSY COLOR IMAGEN"},
        {"AC_SALDOSLAYOUT", "IDDEPOSITO IDPOSICION SALDOPOSICION"},
        {"TA_USUARIOS", "NOMBRE SISTEMA Password Administrador UNegocio verproforma clasepusa"},
        {"TA_TAREAS", "USUARIO TAREA"},
        {"TA_MENU", "Clave Proceso Nombre"},
        {"CONTROL_ACCESO", "Id Maquina Usuario Formulario Tarea Ingreso Egreso NombreUsuario"},
        {"TA_CONFIGURACION", "Grupo Clave Valor ValorAux PoliticaNegocio"},
        {"AUX_ERR", "Proceso fecha Error Descripcion Sql PC Usuario"},
        {"V_MV_CPTEACCIONES", "TC IdComprobante IdComplemento Tipo_accion FECHAHORA Usuario PC SYSTEMUSER Proceso "
                              "ProcesoLote Cuenta"},
        {"V_MV_FALTANTES", "FechaHora IdArticulo Descripcion Usuario"},
        {"v_ta_unidadNegocio", "codigo razon_social Cuit PDV Descripcion"},
        {"V_TA_Unidad", "IdUnidad Descripcion"},
        {"V_TA_Rubros", "IdRubro Descripcion"},
        {"V_TA_TipoArticulo", "IdTipo Descripcion"},
        {"V_TA_FAMILIAS", "IdFamilia Descripcion"},
        {"SS_V_TA_FAMILIAS", "IdFamilia Descripcion"},
        {"V_MA_ARTICULOS", "IdArticulo Descripcion PUNTOPEDIDO Stock SUSPENDIDO PRECIO1"},
        {"VT_MA_ARTICULOS", "IdArticulo Descripcion SUSPENDIDO"},
        {"STK_MA_ARTICULOS", "IdArticulo Descripcion Stock PUNTOPEDIDO"},
        {"V_TA_STATUS", "Descripcion Tipo CodigoEstado"},
        {"VT_CLIENTES", "RAZON_SOCIAL CODIGO CONTACTO Dada_De_Baja"},
        {"VT_PROVEEDORES", "RAZON_SOCIAL CODIGO Dada_De_Baja"},
        {"MA_CONTACTOS", "Nombre_y_Apellido Domicilio Localidad Telefono"},
        {"V_TA_VENDEDORES", "NOMBRE IDVENDEDOR"},
        {"V_TA_TECNICOS", "NOMBRE IDTECNICO"},
        {"V_MA_MANTENIMIENTOS", "DESCRIPCION CODIGO"},
        {"V_TA_Tareas", "Descripcion IdTarea"},
        {"V_TA_Cajas", "IDCajas Descripcion"},
        {"TA_CCOSTO", "CODIGO DESCRIPCION"},
        {"MA_CUENTAS", "CODIGO DESCRIPCION"},
        {"SS_MA_CUENTAS", "CODIGO DESCRIPCION"},
        {"SS_MV_ASIENTOS", "CUENTA"},
        {"SS_V_TA_CAJAS", "IDCajas"},
        {"SS_AC_CUENTASDIARIO", "CUENTA"},
        {"SS_AC_CUENTAS_DIARIO_CCOSTO", "CUENTA CCOSTO"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.objeto);
        auto rs = m_cnn.OpenSchema(ADODB::adSchemaColumns, {QVariant(), QVariant(), QString::fromLatin1(caso.objeto)});
        QStringList halladas;
        for (; !rs->EOF_(); rs->MoveNext())
            halladas << rs->Fields(QStringLiteral("COLUMN_NAME")).Value().toString().toUpper();
        for (const QString &c : QString::fromLatin1(caso.columnas).split(' '))
            EXPECT_TRUE(halladas.contains(c.toUpper())) << "falta la columna " << c.toStdString();
    }
}

TEST_F(Esquema, TiposYAnchosDeclarados)
{
    const struct { const char *tabla; const char *columna; int tipo; long ancho; } casos[] = {
        {"MA_POSICIONES", "IDPOSICION", ADODB::adVarChar, 25},
        {"MA_POSICIONES", "IDDEPOSITO", ADODB::adChar, 4},
        {"MA_POSICIONES", "CAPACIDAD", ADODB::adDouble, 8},
        {"MA_POSICIONES", "TITULO", ADODB::adBoolean, 2},
        {"MA_POSICIONES_NOTAS", "NOTA", ADODB::adVarChar, 255},
        {"AUX_ERR", "Descripcion", ADODB::adVarChar, 250},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(std::string(caso.tabla) + "." + caso.columna);
        auto rs = m_cnn.Execute(QStringLiteral("SELECT %1 FROM %2").arg(caso.columna, caso.tabla));
        EXPECT_EQ(rs->Fields(0).Type(), caso.tipo);
        if (caso.tipo == ADODB::adVarChar || caso.tipo == ADODB::adChar) {
            EXPECT_EQ(rs->Fields(0).DefinedSize(), caso.ancho);
        }
    }
}

TEST_F(Esquema, TablasYVistasEnElEsquema)
{
    auto rs = m_cnn.OpenSchema(ADODB::adSchemaTables);
    QMap<QString, QString> tipos;
    for (; !rs->EOF_(); rs->MoveNext())
        tipos.insert(rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString().toUpper(),
                     rs->Fields(QStringLiteral("TABLE_TYPE")).Value().toString());
    EXPECT_EQ(tipos.value("MA_POSICIONES"), QStringLiteral("TABLE"));
    EXPECT_EQ(tipos.value("V_TA_DEPOSITO"), QStringLiteral("VIEW"));
    EXPECT_EQ(tipos.value("SS_V_TA_DEPOSITO"), QStringLiteral("VIEW"));
    EXPECT_FALSE(tipos.contains("NO_EXISTE"));
}

TEST_F(Esquema, TextosComparanComoElServidor)
{
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TA_USUARIOS WHERE NOMBRE = 'demo  '"), 1);
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION = 'a1a'"), 1);
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDPOSICION = ' A1A'"), 0);   // leading blanks count
}

TEST_F(Esquema, AnchosYClavesDanLosErroresDelServidor)
{
    EXPECT_EQ(Nativo("UPDATE MA_POSICIONES SET IDPOSICION = '" + QString(26, 'X') + "' WHERE IDPOSICION = 'A1A'"),
              ADODB::nativeTruncation);
    EXPECT_EQ(Nativo("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION) VALUES ('0001', 'A1a ')"),
              ADODB::nativeDuplicateKey);
    EXPECT_EQ(Nativo("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION) VALUES ('0001', '" + QString(25, 'Z') + "')"), 0);
}

// Views the program writes through land in their tables.
TEST_F(Esquema, EscrituraPorVistasLlegaASusTablas)
{
    const struct { const char *escritura; const char *control; const char *esperado; } casos[] = {
        {"UPDATE v_ta_deposito SET POSX=12,POSy=14,Width=430,height=310,Imagen='',color='255' where iddeposito='0001'",
         "SELECT POSX || ',' || WIDTH || ',' || COLOR FROM TA_DEPOSITO WHERE IDDEPOSITO = '0001'", "12,430,255"},
        {"INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('01/02/2024 10:30:00','ART001','Harina','DEMO')",
         "SELECT IdArticulo || ',' || Usuario FROM MV_FALTANTES", "ART001,DEMO"},
        {" INSERT INTO V_MV_CPTEACCIONES (TC,IdComprobante,IdComplemento,Tipo_accion,Usuario) VALUES ('','',0,'A','PEPE')",
         "SELECT Tipo_accion || ',' || Usuario FROM MV_CPTEACCIONES", "A,PEPE"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.escritura);
        m_cnn.Execute(QString::fromUtf8(caso.escritura));
        EXPECT_EQ(Valor(QString::fromUtf8(caso.control)).toString(), QString::fromUtf8(caso.esperado));
    }
}

TEST(PosicionesAsistente, ComillasDelDepositoDuplicadas)
{
    const QStringList sentencias = schema::PosicionesAsistente({QStringLiteral(" 0'1 ")});
    ASSERT_EQ(sentencias.size(), 3);
    for (const QString &s : sentencias) {
        EXPECT_TRUE(s.contains(QStringLiteral("'0''1' COLLATE SQLSRV"))) << s.toStdString();
        EXPECT_FALSE(s.contains(QStringLiteral("'0'1'")));
    }
}

TEST_F(Esquema, ProcedimientoReemplazaSoloLasFilasDelDeposito)
{
    m_cnn.Execute("INSERT INTO TMP_POSICIONES_ASISTENTE (IDDEPOSITO, IDPOSICION) VALUES ('0002', 'ZZ')");
    m_cnn.Execute("INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION) VALUES ('0001', ' A9  ', 'Con blancos')");
    for (int vez = 0; vez < 2; ++vez)
        m_cnn.Execute("EXEC KQ_TMP_Posiciones_Asistente '0001'");

    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO = '0001'"), 11);
    EXPECT_EQ(Numero("SELECT COUNT(DISTINCT IDPOSICION) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO = '0001'"), 11);
    EXPECT_EQ(Valor("SELECT DESCRIPCION FROM TMP_POSICIONES_ASISTENTE WHERE IDPOSICION = 'A9'").toString(),
              QStringLiteral("Con blancos"));
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE length(IDPOSICION) <> length(trim(IDPOSICION))"), 0);
    // Another depot's rows stay as they were.
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO = '0002'"), 1);
    EXPECT_EQ(Valor("SELECT color FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO='0001' AND IDPOSICION='A1'").toInt(), 16744576);
}

TEST_F(Esquema, ProcedimientoConDepositoConComillaNoRompeLaSentencia)
{
    m_cnn.Execute("EXEC KQ_TMP_Posiciones_Asistente 'x''y'");
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TMP_POSICIONES_ASISTENTE"), 0);
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM MA_POSICIONES"), 15);
}

TEST_F(Esquema, ProcedimientoSinDepositoFalla)
{
    EXPECT_THROW(m_cnn.Execute("EXEC KQ_TMP_Posiciones_Asistente"), plataforma::ErrorVB);
}

TEST_F(Esquema, DatosDemo)
{
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM MA_POSICIONES WHERE IDDEPOSITO = '0001'"), 10);
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM MA_POSICIONES WHERE POSX IS NULL OR POSX = 0"), 10);   // unplaced
    EXPECT_EQ(Numero("SELECT Administrador FROM TA_USUARIOS WHERE NOMBRE = 'DEMO'"), 1);
    EXPECT_EQ(Numero("SELECT Administrador FROM TA_USUARIOS WHERE NOMBRE = 'OPERADOR'"), 0);
    // Passwords are never stored in clear.
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TA_USUARIOS WHERE Password IN ('demo', 'operador') "
                     "OR Password NOT LIKE 'PBKDF2$sha256$%'"), 0);
}

} // namespace
