add_library(terral_store STATIC
  store/schema.h store/schema.cpp
  store/value.h store/value.cpp
  store/dialect.h store/dialect.cpp
  store/sqlitevalue.h
  store/rowset.h store/rowset.cpp
  store/database.h store/database.cpp
  store/databasefile.h store/databasefile.cpp
  store/tablecursor.h store/tablecursor.cpp
  store/query.h store/query.cpp
  store/store.h store/store.cpp
  store/seasonuse.h store/seasonuse.cpp
  store/rowwriter.h store/rowwriter.cpp
  store/tablecount.h store/tablecount.cpp
)
target_link_libraries(terral_store PUBLIC terral_core Qt6::Core PRIVATE SQLite::SQLite3)
