# The Debian package (make package): both programs, the desktop entry and
# icon, the manual pages and the bash completion, as `cmake --install`
# lays them out under /usr. Library dependencies come from dpkg-shlibdeps;
# Qt's platform plugins are loaded at run time, so they are named here.
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/vellumcraft.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumcraft)
set(CPACK_PACKAGE_VENDOR "Vellumcraft")
set(CPACK_PACKAGE_CONTACT "Vellumcraft maintainers <maintainers@vellumcraft.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and command-line tool for error-message files")
set(CPACK_PACKAGE_DESCRIPTION
  "Vellumcraft edits error-message files: one record per error number with a name and a text.\n"
  "errfile lists, changes, imports, exports and checks the same files from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, bash-completion")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellumcraft.invalid")
include(CPack)
