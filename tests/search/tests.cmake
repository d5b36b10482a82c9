terral_test(tst_searchrun search/tst_searchrun.cpp LIBS terral_search)
terral_test(tst_searchexport search/tst_searchexport.cpp LIBS terral_search)
terral_test(tst_searchpage search/tst_searchpage.cpp LIBS terral_searchpage)
target_sources(tst_searchpage PRIVATE ${PROJECT_SOURCE_DIR}/resources/pictures.qrc)
