terral_test(tst_searchrun search/tst_searchrun.cpp LIBS terral_search)
