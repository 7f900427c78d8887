# Every header compiles on its own: one generated translation unit per header
# that includes only it, built as an object library against the library that
# owns it (its include paths, definitions and links). A header that leans on
# what its includer happened to include before it fails here.
#
# Each unit first declares every namespace that src/ declares by its full name
# (collected when CMake runs), as if any other header had come first. A header that names another namespace
# relatively (Services::ILog meant as Varnok::Services) while a nearer one of
# that name exists (Varnok::Devices::Services) fails here too, instead of in
# whichever source happens to include the two in the wrong order.
set(_ostrel_header_check_prelude ${CMAKE_BINARY_DIR}/header_check/Namespaces.hpp)

function(ostrel_header_check_prelude)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(_names)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _lines REGEX "^namespace Varnok[A-Za-z0-9_:]* {")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^namespace (Varnok[A-Za-z0-9_:]*) {.*" "\\1" _name "${_line}")
      list(APPEND _names ${_name})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  list(SORT _names)
  set(_text "// Generated: every namespace src/ declares by its full name.\n#pragma once\n")
  foreach(_name IN LISTS _names)
    string(APPEND _text "namespace ${_name} {}\n")
  endforeach()
  # Written only when the text changes, so a re-run of CMake rebuilds nothing.
  file(CONFIGURE OUTPUT ${_ostrel_header_check_prelude} CONTENT "${_text}" @ONLY)
endfunction()

#   ostrel_header_check(target header...)
function(ostrel_header_check target)
  set(_units)
  foreach(_hdr IN LISTS ARGN)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${_hdr})
    string(REGEX REPLACE "\\.hpp$" ".cpp" _unit ${CMAKE_CURRENT_BINARY_DIR}/header_check/${_rel})
    file(CONFIGURE OUTPUT ${_unit} CONTENT "#include \"${_ostrel_header_check_prelude}\"\n#include \"${_rel}\"\n" @ONLY)
    list(APPEND _units ${_unit})
  endforeach()
  if(NOT _units)
    return()
  endif()
  add_library(${target}_header_check OBJECT ${_units})
  target_link_libraries(${target}_header_check PRIVATE ${target})
endfunction()

if(OSTREL_HEADER_CHECK)
  ostrel_header_check_prelude()
endif()
