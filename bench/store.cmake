# Opening the store on a farm whose largest table holds 100,000 rows, against a raw SQLite scan.
add_executable(store_bench store_bench.cpp)
target_link_libraries(store_bench PRIVATE terral_store benchmark::benchmark SQLite::SQLite3)
target_compile_definitions(store_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(store_bench terral-db)
