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
  pages/importdialog.h pages/importdialog.cpp
)
target_link_libraries(terral_pages PUBLIC terral_store terral_ui)
terral_layer_headers(terral_pages pages)
