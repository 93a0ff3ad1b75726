# Read by cpack before it packages: the tools that find the package's
# library dependencies must be there.
foreach(tool dpkg-shlibdeps file)
  find_program(vellumcraft_${tool} ${tool})
  if(NOT vellumcraft_${tool})
    message(FATAL_ERROR "make package needs ${tool}, which finds the libraries the programs need "
      "(packages dpkg-dev and file): install them with scripts/install-deps package")
  endif()
endforeach()
