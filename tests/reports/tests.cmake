terral_test(tst_numbertext reports/tst_numbertext.cpp LIBS terral_reports)
