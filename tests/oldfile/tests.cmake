# The earlier version's Access files: written by the fixture writer, read back by mdb-export too.
add_library(terral_jetwriter STATIC support/jetwriter.h support/jetwriter.cpp support/jetfarm.h support/jetfarm.cpp)
target_include_directories(terral_jetwriter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(terral_jetwriter PUBLIC terral_store Qt6::Core PRIVATE SQLite::SQLite3)

terral_test(tst_oldfile oldfile/tst_oldfile.cpp LIBS terral_oldfile terral_jetwriter SQLite::SQLite3)
# Kills the conversion at a chosen write or sync of the new file, as a power cut would.
add_executable(terral-oldfile-killdriver oldfile/killdriver.cpp)
target_link_libraries(terral-oldfile-killdriver PRIVATE terral_oldfile SQLite::SQLite3 Qt6::Core)
target_compile_definitions(tst_oldfile PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>"
                                               TERRAL_CLI_TOOL="$<TARGET_FILE:terral-cli>"
                                               TERRAL_KILL_DRIVER="$<TARGET_FILE:terral-oldfile-killdriver>")
add_dependencies(tst_oldfile terral-db terral-cli terral-oldfile-killdriver)

terral_test(tst_oldfile_start oldfile/tst_oldfile_start.cpp LIBS terral_app terral_jetwriter)
