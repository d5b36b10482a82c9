add_library(terral_store STATIC
  store/schema.h store/schema.cpp
  store/value.h store/value.cpp
  store/dialect.h store/dialect.cpp
  store/engine.h
  store/rowset.h store/rowset.cpp
  store/rowcache.h store/rowcache.cpp
  store/database.h store/database.cpp
  store/databasefile.h
  store/tablecursor.h store/tablecursor.cpp
  store/tablestatements.h store/tablestatements.cpp
  store/query.h store/query.cpp
  store/store.h store/store.cpp
  store/seasonuse.h store/seasonuse.cpp
  store/plantingtables.h store/plantingtables.cpp
  store/seasonrequests.h store/seasonrequests.cpp
  store/rowwriter.h store/rowwriter.cpp
  store/tableimport.h store/tableimport.cpp
  store/tablecount.h store/tablecount.cpp
  # The SQLite engine: the only code that includes sqlite3.h.
  store/sqlite/sqlitevalue.h
  store/sqlite/sqliteengine.h store/sqlite/sqliteengine.cpp
  store/sqlite/database.cpp
  store/sqlite/databasefile.cpp
  store/location.cpp
  store/tablecopy.h store/tablecopy.cpp
  store/serverusers.h
  # The PostgreSQL engine: the only code that includes libpq-fe.h.
  store/postgres/serversql.h store/postgres/serversql.cpp
  store/postgres/pgengine.h store/postgres/pgengine.cpp
  store/postgres/database.cpp
  store/postgres/serverusers.cpp
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LibPQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(terral_store PUBLIC terral_core Qt6::Core PRIVATE SQLite::SQLite3 PkgConfig::LibPQ)
terral_layer_headers(terral_store store)
