terral_test(tst_searchrun search/tst_searchrun.cpp LIBS terral_search)
terral_test(tst_searchexport search/tst_searchexport.cpp LIBS terral_search)
