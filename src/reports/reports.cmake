# Report composition without a window: shared by the program and terral-cli.
add_library(terral_reports STATIC
  reports/reportkinds.h reports/reportkinds.cpp
  reports/rownotation.h reports/rownotation.cpp
  reports/reportparts.h reports/reportparts.cpp
  reports/reportcomposers.h
  reports/harvestreport.cpp
  reports/fieldresultreport.cpp
  reports/supplyrequestreport.cpp
  reports/reportframe.h reports/reportframe.cpp
)
target_link_libraries(terral_reports PUBLIC terral_documents Qt6::Core)
terral_layer_headers(terral_reports reports)

# The reports laid out on A4.
add_library(terral_reportprint STATIC
  reports/reportprint.h reports/reportprint.cpp
)
target_link_libraries(terral_reportprint PUBLIC terral_reports terral_documentprint)

# The report page (TabSheet13).
add_library(terral_reportpage STATIC
  reports/reportpage.h reports/reportpage.cpp
)
target_link_libraries(terral_reportpage PUBLIC terral_reportprint terral_ui)
