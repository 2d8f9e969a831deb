# The SQLite provider and the SQL Server emulation it runs, in ld_ado.
target_sources(ld_ado PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/procedimientos.h ${CMAKE_CURRENT_LIST_DIR}/procedimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proveedorsqlite.h ${CMAKE_CURRENT_LIST_DIR}/proveedorsqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlitenativo.h ${CMAKE_CURRENT_LIST_DIR}/sqlitenativo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traductorsqlserver.h ${CMAKE_CURRENT_LIST_DIR}/traductorsqlserver.cpp)
