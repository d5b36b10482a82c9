# Converting the earlier version's Access file of a terral-db demo --escala 800 farm, against
# Debian's mdb-export reading every table of the same file to CSV.
add_executable(oldfile_bench oldfile_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/jetwriter.cpp ${PROJECT_SOURCE_DIR}/tests/support/jetfarm.cpp)
target_include_directories(oldfile_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(oldfile_bench PRIVATE terral_oldfile benchmark::benchmark SQLite::SQLite3)
target_compile_definitions(oldfile_bench PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(oldfile_bench terral-db)
