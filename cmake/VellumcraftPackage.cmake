# The Debian package (make package): both programs, the desktop entry and
# icon, the manual pages, the bash completion, the copyright file and the
# changelog, as `cmake --install` lays them out under /usr. Library
# dependencies come from dpkg-shlibdeps; Qt's platform plugins are loaded
# at run time, so they are named here.
vellumcraft_install_compressed(FILE ${PROJECT_SOURCE_DIR}/docs/man/vellumcraft.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
vellumcraft_install_compressed(FILE ${PROJECT_SOURCE_DIR}/packaging/changelog
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellumcraft)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellumcraft)
# What Debian's own packages drop when stripped: the compiler's version
# strings and the old-style notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program vellumcraft errfile)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumcraft)
set(CPACK_PACKAGE_VENDOR "Vellumcraft")
set(CPACK_PACKAGE_CONTACT "Vellumcraft maintainers <maintainers@vellumcraft.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and command-line tool for error-message files")
# One string: a list would be joined with ';'. Lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "Vellumcraft edits error-message files: one record per error number, with a\n\
name and a text. errfile lists, changes, imports, exports and checks the same\n\
files from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, bash-completion")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellumcraft.invalid")
# Without these CPack makes a package that depends on the named packages
# alone, which installs and then cannot start; refuse instead.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/VellumcraftPackageTools.cmake)
include(CPack)
