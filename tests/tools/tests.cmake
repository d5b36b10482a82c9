terral_test(tst_terraldb tools/tst_terraldb.cpp LIBS terral_store SQLite::SQLite3)
target_compile_definitions(tst_terraldb PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>"
                                                TERRAL_FAULT_DRIVER="$<TARGET_FILE:terral-fault-driver>")
add_dependencies(tst_terraldb terral-db terral-fault-driver)
terral_test(tst_clioutput tools/tst_clioutput.cpp LIBS terral_farm)
target_compile_definitions(tst_clioutput PRIVATE TERRAL_CLI="$<TARGET_FILE:terral-cli>")
add_dependencies(tst_clioutput terral-cli)
