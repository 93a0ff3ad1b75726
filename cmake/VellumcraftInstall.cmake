# vellumcraft_install_compressed(FILE path DESTINATION dir): installs FILE
# as FILE.gz, compressed as Debian wants manual pages and changelogs (gzip
# -9n: no name or time inside, so the same file gives the same bytes).
function(vellumcraft_install_compressed)
  cmake_parse_arguments(ARG "" "FILE;DESTINATION" "" ${ARGN})
  get_filename_component(name ${ARG_FILE} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
    COMMAND gzip -9n -c ${ARG_FILE} > ${compressed}
    DEPENDS ${ARG_FILE})
  string(MAKE_C_IDENTIFIER "compress_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${ARG_DESTINATION})
endfunction()
