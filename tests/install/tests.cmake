# Help tile and the installed manual.
terral_test(tst_help_manual install/help_manual.cpp LIBS terral_app)
# Its own folder, so that the installed copies it makes beside itself (../share) are its alone.
set_target_properties(tst_help_manual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install/bin)

# The manual's book layout.
terral_test(tst_manual_book install/manual_book.cpp LIBS terral_manualbook)

# The desktop launcher, with the real terral-db and a stand-in terral.
add_test(NAME tst_launcher COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/launcher_test.sh
         $<TARGET_FILE:terral-db> ${PROJECT_SOURCE_DIR}/packaging/terral-iniciar)

# The manual pages the package installs, rendered by groff as man does.
add_test(NAME tst_manpages COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/manpages_test.sh
         ${PROJECT_BINARY_DIR}/man/man1)
