# Options every target of ours gets, set per target once all of them are defined: the language
# standard, the warnings that find real faults, and the sanitizers when asked for.

option(TERRAL_WARNINGS_AS_ERRORS "Make compiler warnings errors (on in CI)" OFF)
set(TERRAL_SANITIZE "" CACHE STRING "Sanitizers to build with, for example address,undefined")

set(TERRAL_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wimplicit-fallthrough -Wformat=2 -Wmisleading-indentation -Wduplicated-cond -Wlogical-op
  -Wundef)

function(terral_configure_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TERRAL_WARNINGS}>)
  if(TERRAL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TERRAL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${TERRAL_SANITIZE} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${TERRAL_SANITIZE})
  endif()
endfunction()

# Every target defined in a folder and the folders below it.
function(terral_configure_targets_under dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    terral_configure_target(${t})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    terral_configure_targets_under(${d})
  endforeach()
endfunction()
