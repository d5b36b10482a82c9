# What every page shares: the program's font, the pictures and clickable pictures and captions.
add_library(terral_look STATIC
  pages/look.h pages/look.cpp
  ${PROJECT_SOURCE_DIR}/resources/pictures.qrc
)
target_include_directories(terral_look PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pages)
target_link_libraries(terral_look PUBLIC Qt6::Widgets Qt6::Svg)

# The record pages' machinery and the ten record pages.
add_library(terral_pages STATIC
  pages/recordpage.h pages/pagefactory.cpp
  pages/boundcontrols.h pages/boundcontrols.cpp
  pages/datepair.h pages/datepair.cpp
  pages/recordmodel.h pages/recordmodel.cpp
  pages/recordgrid.h pages/recordgrid.cpp
  pages/recordnavigator.h pages/recordnavigator.cpp
  pages/pagedescription.h pages/pagecatalog.cpp
  pages/describedpage.h pages/describedpage.cpp
  pages/plotspage.h pages/plotspage.cpp
  pages/maplink.h pages/maplink.cpp
)
target_include_directories(terral_pages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pages)
target_link_libraries(terral_pages PUBLIC terral_search terral_look)
