# The earlier version's Access (Jet) file, read once and converted; libmdb is used only here.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMDB REQUIRED IMPORTED_TARGET libmdb)
add_library(terral_oldfile STATIC
  oldfile/jetfile.h oldfile/jetfile.cpp
  oldfile/jetreader.h oldfile/jetreader.cpp
  oldfile/conversion.h oldfile/conversion.cpp
)
target_link_libraries(terral_oldfile PUBLIC terral_store terral_core Qt6::Core PRIVATE PkgConfig::LIBMDB)
terral_layer_headers(terral_oldfile oldfile)
