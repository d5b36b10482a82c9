# Season economics without a window: the figures, their documents and the season copy.
add_library(terral_economics STATIC
  economics/seasoneconomics.h economics/seasoneconomics.cpp
  economics/economicsdocuments.h economics/economicsdocuments.cpp
  economics/seasoncopy.h economics/seasoncopy.cpp
)
target_link_libraries(terral_economics PUBLIC terral_documents Qt6::Core)
terral_layer_headers(terral_economics economics)

# The printable economics document.
add_library(terral_economicsprint STATIC
  economics/economicsprint.h economics/economicsprint.cpp
)
target_link_libraries(terral_economicsprint PUBLIC terral_economics terral_documentprint)

# The economics page, with its charts.
find_package(Qt6 REQUIRED COMPONENTS Charts)
add_library(terral_economicspage STATIC
  economics/economicspage.h economics/economicspage.cpp
)
target_link_libraries(terral_economicspage PUBLIC terral_economicsprint terral_ui Qt6::Charts)
