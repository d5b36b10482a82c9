# The history memo and a record grid cell showing 1 MB of text, words and one word without a space,
# against a plain QPlainTextEdit laying out 1 MB of words.
add_executable(memo_bench memo_bench.cpp)
target_link_libraries(memo_bench PRIVATE terral_pages benchmark::benchmark SQLite::SQLite3)
