terral_test(tst_valuetext store/tst_valuetext.cpp LIBS terral_store)
terral_test(tst_store store/tst_store.cpp LIBS terral_store)
terral_test(tst_cursor store/tst_cursor.cpp LIBS terral_store)
terral_test(tst_storefile store/tst_storefile.cpp LIBS terral_store)
