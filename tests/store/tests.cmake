terral_test(tst_valuetext store/tst_valuetext.cpp LIBS terral_store)
terral_test(tst_store store/tst_store.cpp LIBS terral_store)
terral_test(tst_cursor store/tst_cursor.cpp LIBS terral_store)
