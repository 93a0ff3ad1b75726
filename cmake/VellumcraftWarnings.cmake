# vellumcraft_warnings(target): the project's warning set; errors when VELLUMCRAFT_WERROR is on.
function(vellumcraft_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
    -Wcast-align -Wimplicit-fallthrough)
  # Not -Wnull-dereference: GCC 12 reports impossible null paths inside
  # libstdc++ and CLI11 once they are inlined at -O2.
  # GCC 12 at -O3 takes the copy inlined from std::string's operator+ for an
  # overlapping one (GCC bug 105329): -Wrestrict stays a warning there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  if(VELLUMCRAFT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
