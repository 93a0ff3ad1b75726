# vellumcraft_warnings(target): the project's warning set; errors when VELLUMCRAFT_WERROR is on.
function(vellumcraft_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
    -Wcast-align -Wimplicit-fallthrough)
  # Not -Wnull-dereference: GCC 12 reports impossible null paths inside
  # libstdc++ and CLI11 once they are inlined at -O2.
  if(VELLUMCRAFT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
