# Spreadsheets read into the tables: the file reader, the import's verdicts, terral-db importar.
terral_test(tst_csvreader imports/tst_csvreader.cpp LIBS terral_core)
terral_test(tst_tableimport imports/tst_tableimport.cpp LIBS terral_search terral_pages)
