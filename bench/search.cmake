# A search over a million rows until its first window shows, on the file and on a server.
add_executable(search_bench search_bench.cpp)
target_link_libraries(search_bench PRIVATE terral_store benchmark::benchmark SQLite::SQLite3 PkgConfig::BenchLibPQ)
