terral_test(tst_numbertext reports/tst_numbertext.cpp LIBS terral_reports)
terral_test(tst_reports reports/tst_reports.cpp reports/reportdoc.h LIBS terral_reports)
target_compile_definitions(tst_reports PRIVATE GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
terral_test(tst_reportpage reports/tst_reportpage.cpp LIBS terral_reportpage)
