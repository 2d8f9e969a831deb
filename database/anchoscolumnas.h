#pragma once
// Widths of the text columns of the rows the program writes itself (session, audit and error
// rows): every value is cut to its column before it reaches the statement, so that a long
// name or message never makes the insert fail. A recordset that knows the width of a column
// (DefinedSize) is trusted before these.
namespace anchos {

// The login name, in TA_USUARIOS and in every row that carries it.
constexpr int NombreUsuario = 30;
// The machine name (CONTROL_ACCESO.Maquina, AUX_ERR.PC, V_MV_CPTEACCIONES.PC).
constexpr int NombrePC = 50;

// CONTROL_ACCESO
constexpr int SesionFormulario = 50;
constexpr int SesionTarea = 60;
constexpr int SesionFecha = 20;
constexpr int SesionNombreUsuario = 50;

// V_MV_CPTEACCIONES
constexpr int AccionTC = 4;
constexpr int AccionIdComprobante = 20;
constexpr int AccionFechaHora = 30;
constexpr int AccionSystemUser = 255;
constexpr int AccionProceso = 255;
constexpr int AccionProcesoLote = 25;
constexpr int AccionCuenta = 15;

// AUX_ERR
constexpr int ErrorProceso = 500;
constexpr int ErrorFecha = 20;
constexpr int ErrorDescripcion = 250;

} // namespace anchos
