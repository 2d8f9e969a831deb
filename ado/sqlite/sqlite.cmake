# The SQLite provider and the SQL Server emulation it runs, in ld_ado: traduccion/ reads and
# rewrites the T-SQL text before SQLite sees it; motor/ holds what SQLite calls while it runs.
set(_s ${CMAKE_CURRENT_LIST_DIR})
target_sources(ld_ado PRIVATE
  ${_s}/proveedorsqlite.h ${_s}/proveedorsqlite.cpp
  ${_s}/lecturasqlite.cpp
  ${_s}/pasossqlite.h ${_s}/piezaslote.cpp
  ${_s}/clavessqlite.cpp
  # Translation
  ${_s}/traduccion/traductorsqlserver.h ${_s}/traduccion/traductorsqlserver.cpp
  ${_s}/traduccion/valoresescritos.cpp
  ${_s}/traduccion/nodostsql.h
  ${_s}/traduccion/lectortsql.cpp
  ${_s}/traduccion/troceadolotes.cpp
  ${_s}/traduccion/consultas.cpp
  ${_s}/traduccion/conjuntos.cpp
  ${_s}/traduccion/expresiones.cpp
  ${_s}/traduccion/funcionesservidor.cpp
  ${_s}/traduccion/tiposclase.h ${_s}/traduccion/tiposexpresiones.cpp
  ${_s}/traduccion/tiposcomparados.cpp
  ${_s}/traduccion/tiposconjuntos.cpp
  ${_s}/traduccion/tiposoperandos.cpp
  ${_s}/traduccion/escalasdecimales.cpp
  ${_s}/traduccion/enteros.cpp
  ${_s}/traduccion/ajenas.cpp
  ${_s}/traduccion/claves.cpp
  # Run time
  ${_s}/motor/nativo.h
  ${_s}/motor/sqlitenativo.h ${_s}/motor/sqlitenativo.cpp
  ${_s}/motor/procedimientos.h ${_s}/motor/procedimientos.cpp
  ${_s}/motor/colacion.cpp
  ${_s}/motor/conversionvalores.cpp
  ${_s}/motor/tiposcolumnas.cpp
  ${_s}/motor/funcionesconversion.cpp
  ${_s}/motor/funcionesfecha.cpp
  ${_s}/motor/funcionestexto.cpp
  ${_s}/motor/funcionesnumero.cpp
  ${_s}/motor/operadores.cpp
  ${_s}/motor/identidades.cpp
  ${_s}/motor/esquema.cpp)
