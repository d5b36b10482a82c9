# The season result report on a generated farm, against one SQLite join that reads the same rows.
add_executable(report_bench report_bench.cpp)
target_link_libraries(report_bench PRIVATE terral_reports benchmark::benchmark SQLite::SQLite3)
