# What every layer shares without a window: the texts that tell a person what went wrong,
# the version and Qt's Portuguese texts.
configure_file(core/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/core/version.h @ONLY)
add_library(terral_core STATIC
  core/messages.h core/messages.cpp
  core/translations.h core/translations.cpp
  core/manual.h core/manual.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/core/version.h
)
target_include_directories(terral_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(terral_core PUBLIC Qt6::Core)
