# shell tests
terral_test(tst_shell_navigation gui/shell_navigation.cpp gui/shell_fakes.h LIBS terral_app)
# The program itself, started for its command-line answers.
target_compile_definitions(tst_shell_navigation PRIVATE TERRAL_PROGRAM="$<TARGET_FILE:terral>")
add_dependencies(tst_shell_navigation terral)
terral_test(tst_shell_login gui/shell_login.cpp gui/shell_fakes.h LIBS terral_app)
terral_test(tst_shell_close gui/shell_close.cpp gui/shell_fakes.h LIBS terral_app)
terral_test(tst_shell_errors gui/shell_errors.cpp LIBS terral_app)
# record page tests
terral_test(tst_pages_controls gui/pages_controls.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_grid gui/pages_grid.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_pages gui/pages_pages.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_plots gui/pages_plots.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_lookupmodel gui/pages_lookupmodel.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_seasondelete gui/pages_seasondelete.cpp gui/pages_fakes.h LIBS terral_pages)
terral_test(tst_pages_look gui/pages_look.cpp LIBS terral_ui)
terral_test(tst_ui_errors gui/ui_errors.cpp LIBS terral_ui)
terral_test(tst_shell_refusals gui/shell_refusals.cpp gui/shell_fakes.h LIBS terral_app)
terral_test(tst_shell_fields gui/shell_fields.cpp gui/shell_fakes.h LIBS terral_app)
