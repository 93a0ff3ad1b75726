include(GoogleTest)

# vellumcraft_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [QT] [TIMEOUT s])
# One GoogleTest executable registered with CTest, test by test. QT runs it on the
# offscreen platform with a QApplication made by the shared widget-test main.
function(vellumcraft_add_test)
  cmake_parse_arguments(ARG "QT" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  vellumcraft_warnings(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE testsupport_install_engine)
  if(TARGET vellumcraft_lsan_suppressions)
    target_link_libraries(${ARG_NAME} PRIVATE vellumcraft_lsan_suppressions)
  endif()
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # A home of the test program's own, so that nothing a test does (a file
  # dialog's remembered folders, say) lands in the user's settings.
  set(home ${PROJECT_BINARY_DIR}/test-home/${ARG_NAME})
  file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache)
  set(env "VELLUMCRAFT_BIN=${PROJECT_BINARY_DIR}/bin;HOME=${home};XDG_CONFIG_HOME=${home}/config"
    "XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache")
  if(ARG_QT)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} testsupport_qtmain GTest::gtest Qt6::Test)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 TEST_LIST ${ARG_NAME}_TESTS)
  # Lists cannot pass through the discovery's PROPERTIES, so labels and the
  # environment are set by a script that runs after the discovered tests
  # are defined.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_properties.cmake)
  file(WRITE ${script}
    "if(${ARG_NAME}_TESTS)\n"
    "  set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${ARG_LABELS}\" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT \"${env}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
