# Search and exports without a window: shared by the program and terral-cli.
add_library(terral_search STATIC
  search/searchcontext.h search/searchcontext.cpp
  search/searchrun.h search/searchrun.cpp
  search/searchexport.h search/searchexport.cpp
  search/resultmodel.h search/resultmodel.cpp
)
target_link_libraries(terral_search PUBLIC terral_store Qt6::Core)
terral_layer_headers(terral_search search)

# The search page (TabSheet12).
add_library(terral_searchpage STATIC
  search/searchpage.h search/searchpage.cpp
)
target_link_libraries(terral_searchpage PUBLIC terral_search terral_ui)
