# Every header compiles on its own: one generated translation unit per header
# that includes only it, built as an object library against the library that
# owns the header (its include paths, definitions and links). A header that
# leans on what its includer happened to include before it fails here.
#   ostrel_header_check(target header...)
function(ostrel_header_check target)
  set(_units)
  foreach(_hdr IN LISTS ARGN)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${_hdr})
    string(REGEX REPLACE "\\.hpp$" ".cpp" _unit ${CMAKE_CURRENT_BINARY_DIR}/header_check/${_rel})
    # Written only when the text changes, so a re-run of CMake rebuilds nothing.
    file(CONFIGURE OUTPUT ${_unit} CONTENT "#include \"${_rel}\"\n" @ONLY)
    list(APPEND _units ${_unit})
  endforeach()
  if(NOT _units)
    return()
  endif()
  add_library(${target}_header_check OBJECT ${_units})
  target_link_libraries(${target}_header_check PRIVATE ${target})
endfunction()
