# The search exports through terral-cli against the sqlite3 shell writing the same rows.
add_executable(export_bench export_bench.cpp)
target_link_libraries(export_bench PRIVATE Qt6::Core benchmark::benchmark)
find_program(SQLITE3_SHELL sqlite3 REQUIRED)
target_compile_definitions(export_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>"
                           TERRAL_CLI_TOOL="$<TARGET_FILE:terral-cli>" SQLITE3_SHELL="${SQLITE3_SHELL}")
add_dependencies(export_bench terral-db terral-cli)
