# Debian's build flags, as a Debian package is built with them: those of
# dpkg-buildflags with every hardening feature (fortify, stack protector,
# relro and bindnow, PIE). Not with the sanitizers, which replace the
# fortified calls with their own, nor at -O0, where fortify only warns.
if(VELLUMCRAFT_ASAN OR VELLUMCRAFT_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(debian_flags_default OFF)
else()
  set(debian_flags_default ON)
endif()
option(VELLUMCRAFT_DEBIAN_FLAGS "Build with dpkg-buildflags' flags and hardening" ${debian_flags_default})

if(VELLUMCRAFT_DEBIAN_FLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags, which gives Debian's hardening flags, is missing: install "
      "dpkg-dev (scripts/install-deps does), or configure with -DVELLUMCRAFT_DEBIAN_FLAGS=OFF")
  endif()
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    # From the source root, so that its file-prefix map makes paths relative to it.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # Before the build type's own flags, which therefore choose the optimisation.
  string(APPEND CMAKE_C_FLAGS " ${debian_CPPFLAGS} ${debian_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${debian_LDFLAGS}")
  endforeach()
endif()
