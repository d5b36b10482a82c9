# The pesticide page's record grid on 100,000 rows: build, page down, jump to the end, edit and post,
# against reading the same visible cells straight from the table cursor.
add_executable(grid_bench grid_bench.cpp)
target_link_libraries(grid_bench PRIVATE terral_pages benchmark::benchmark SQLite::SQLite3)
target_compile_definitions(grid_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(grid_bench terral-db)
