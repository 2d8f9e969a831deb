# The SQLite provider and the SQL Server emulation it runs, in ld_ado.
target_sources(ld_ado PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/procedimientos.h ${CMAKE_CURRENT_LIST_DIR}/procedimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proveedorsqlite.h ${CMAKE_CURRENT_LIST_DIR}/proveedorsqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lecturasqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pasossqlite.h ${CMAKE_CURRENT_LIST_DIR}/piezaslote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlitenativo.h ${CMAKE_CURRENT_LIST_DIR}/sqlitenativo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nativo.h
  ${CMAKE_CURRENT_LIST_DIR}/colacion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conversionvalores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiposcolumnas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/funcionesconversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/funcionesfecha.cpp
  ${CMAKE_CURRENT_LIST_DIR}/funcionestexto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/funcionesnumero.cpp
  ${CMAKE_CURRENT_LIST_DIR}/funcionesservidor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operadores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traductorsqlserver.h ${CMAKE_CURRENT_LIST_DIR}/traductorsqlserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nodostsql.h
  ${CMAKE_CURRENT_LIST_DIR}/lectortsql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consultas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expresiones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiposclase.h ${CMAKE_CURRENT_LIST_DIR}/tiposexpresiones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiposcomparados.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiposconjuntos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/escalasdecimales.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enteros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/troceadolotes.cpp)
