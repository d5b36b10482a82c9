terral_test(tst_searchrun search/tst_searchrun.cpp LIBS terral_search)
terral_test(tst_searchexport search/tst_searchexport.cpp LIBS terral_search)
terral_test(tst_searchpage search/tst_searchpage.cpp LIBS terral_searchpage)
# The tile pictures, so that building the page warns of nothing missing.
target_sources(tst_searchpage PRIVATE ${PROJECT_SOURCE_DIR}/resources/pictures.qrc)
# The command-line tool against the window's own export.
terral_test(tst_pesquisacli search/tst_pesquisacli.cpp LIBS terral_searchpage)
target_compile_definitions(tst_pesquisacli PRIVATE TERRAL_CLI="$<TARGET_FILE:terral-cli>")
add_dependencies(tst_pesquisacli terral-cli)
target_sources(tst_pesquisacli PRIVATE ${PROJECT_SOURCE_DIR}/resources/pictures.qrc)
