# Spreadsheets read into the tables: the file reader, the import's verdicts, terral-db importar.
terral_test(tst_csvreader imports/tst_csvreader.cpp LIBS terral_core)
terral_test(tst_tableimport imports/tst_tableimport.cpp LIBS terral_search terral_pages)
terral_test(tst_importarcli imports/tst_importarcli.cpp LIBS terral_store)
target_compile_definitions(tst_importarcli PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(tst_importarcli terral-db)
terral_test(tst_importdialog imports/tst_importdialog.cpp LIBS terral_pages)
