# Farms: a working folder with its database, made new (empty or the demo farm), remembered, backed
# up and restored. Needs no window: the program and terral-db share it.
add_library(terral_farm STATIC
  farm/farmfolder.h farm/farmfolder.cpp
  farm/backup.h farm/backup.cpp
  farm/demofarm.h farm/demofarm.cpp
)
target_link_libraries(terral_farm PUBLIC terral_store Qt6::Core)
terral_layer_headers(terral_farm farm)
