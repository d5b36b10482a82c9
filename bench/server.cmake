# The server engine: a window read and a post, against bare libpq (TERRAL_BENCH_BANCO names the server).
pkg_check_modules(BenchLibPQ REQUIRED IMPORTED_TARGET libpq)
add_executable(server_bench server_bench.cpp)
target_link_libraries(server_bench PRIVATE terral_store benchmark::benchmark PkgConfig::BenchLibPQ)
target_compile_definitions(server_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(server_bench terral-db)

# Many clients on one server at once (N = 1, 8, 32), against bare libpq clients.
find_package(Threads REQUIRED)
add_executable(server_load_bench server_load_bench.cpp)
target_link_libraries(server_load_bench PRIVATE terral_store benchmark::benchmark PkgConfig::BenchLibPQ Threads::Threads)

# terral-db migrar of an escala-800 farm into the server, against COPY of the same rows.
add_executable(migrate_bench migrate_bench.cpp)
target_link_libraries(migrate_bench PRIVATE terral_store benchmark::benchmark PkgConfig::BenchLibPQ SQLite::SQLite3)
target_compile_definitions(migrate_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(migrate_bench terral-db)
