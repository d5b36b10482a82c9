# The look every window shares: the program's font, pictures, clickable widgets and tiles, and
# the one way an error is shown to the person.
add_library(terral_ui STATIC
  ui/page.h
  ui/look.h ui/look.cpp
  ui/tile.h ui/tile.cpp
  ui/errorview.h ui/errorview.cpp
  ui/statusline.h ui/statusline.cpp
  ui/backgroundwork.h ui/backgroundwork.cpp
  ${PROJECT_SOURCE_DIR}/resources/pictures.qrc
)
target_link_libraries(terral_ui PUBLIC terral_core Qt6::Widgets Qt6::Svg)
terral_layer_headers(terral_ui ui)
