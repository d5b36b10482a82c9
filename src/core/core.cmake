# What every layer shares without a window: the error type, the texts that tell a person what
# went wrong, the services the desktop provides (tests replace them), output documents with
# their HTML and CSV, the version and Qt's Portuguese texts. Headers are named from src/
# ("core/services.h"), each layer's seen only by what links it.
configure_file(core/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/core/version.h @ONLY)
add_library(terral_core STATIC
  core/error.h core/result.h
  core/messages.h core/messages.cpp
  core/services.h core/services.cpp
  core/outputdocument.h core/outputdocument.cpp
  core/htmlcsv.h core/htmlcsv.cpp
  core/csvreader.h core/csvreader.cpp
  core/translations.h core/translations.cpp
  core/manual.h core/manual.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/core/version.h
)
terral_layer_headers(terral_core core)
target_include_directories(terral_core PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(terral_core PUBLIC Qt6::Core)
