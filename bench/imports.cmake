# A spreadsheet imported through terral-db importar against the sqlite3 shell's .import.
add_executable(import_bench import_bench.cpp)
target_link_libraries(import_bench PRIVATE Qt6::Core benchmark::benchmark)
find_program(SQLITE3_SHELL sqlite3 REQUIRED)
target_compile_definitions(import_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>" SQLITE3_SHELL="${SQLITE3_SHELL}")
add_dependencies(import_bench terral-db)
