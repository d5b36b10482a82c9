# Report composition without a window: shared by the program and terral-cli.
add_library(terral_reports STATIC
  reports/reports_placeholder.cpp
)
target_include_directories(terral_reports PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/reports)
target_link_libraries(terral_reports PUBLIC terral_search Qt6::Core)

# The report page (TabSheet13).
add_library(terral_reportpage STATIC
  reports/reportpage.h reports/reportpage.cpp
)
target_link_libraries(terral_reportpage PUBLIC terral_reports Qt6::Widgets)
