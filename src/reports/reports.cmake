# Report composition without a window: shared by the program and terral-cli.
add_library(terral_reports STATIC
  reports/reportkinds.h reports/reportkinds.cpp
  reports/numbertext.h reports/numbertext.cpp
  reports/rownotation.h reports/rownotation.cpp
  reports/reportparts.h reports/reportparts.cpp
  reports/reportcomposers.h
  reports/harvestreport.cpp
  reports/fieldresultreport.cpp
  reports/supplyrequestreport.cpp
  reports/reportframe.h reports/reportframe.cpp
  reports/filterlists.h reports/filterlists.cpp
)
target_link_libraries(terral_reports PUBLIC terral_store Qt6::Core)
terral_layer_headers(terral_reports reports)

# Season economics without a window: the figures, their documents and the season copy.
add_library(terral_economics STATIC
  reports/seasoneconomics.h reports/seasoneconomics.cpp
  reports/economicsdocuments.h reports/economicsdocuments.cpp
  reports/seasoncopy.h reports/seasoncopy.cpp
)
target_link_libraries(terral_economics PUBLIC terral_reports Qt6::Core)

# Printed pages (the frame every page carries, the reports laid out on A4): need fonts, so a
# QGuiApplication.
add_library(terral_reportprint STATIC
  reports/printframe.h reports/printframe.cpp
  reports/reportprint.h reports/reportprint.cpp
)
target_link_libraries(terral_reportprint PUBLIC terral_economics Qt6::Gui)

# The report page (TabSheet13).
add_library(terral_reportpage STATIC
  reports/reportpage.h reports/reportpage.cpp
)
target_link_libraries(terral_reportpage PUBLIC terral_reportprint terral_ui)

# The printable economics document.
add_library(terral_economicsprint STATIC
  reports/economicsprint.h reports/economicsprint.cpp
)
target_link_libraries(terral_economicsprint PUBLIC terral_reportprint)

# The economics page, with its charts.
find_package(Qt6 REQUIRED COMPONENTS Charts)
add_library(terral_economicspage STATIC
  reports/economicspage.h reports/economicspage.cpp
)
target_link_libraries(terral_economicspage PUBLIC terral_economicsprint terral_ui Qt6::Charts)
