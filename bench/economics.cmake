# Season economics at terral-db demo --escala 800: the composer against one grouped SQLite join
# reading the same rows, and the economics page opening with its charts.
add_executable(economics_bench economics_bench.cpp)
target_link_libraries(economics_bench PRIVATE terral_economicspage benchmark::benchmark SQLite::SQLite3)
target_compile_definitions(economics_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(economics_bench terral-db)
