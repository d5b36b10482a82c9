# The record pages' machinery and the ten record pages.
add_library(terral_pages STATIC
  pages/recordpage.h pages/recordpages.cpp
)
target_include_directories(terral_pages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pages)
target_link_libraries(terral_pages PUBLIC terral_search Qt6::Widgets)
