# Spawning child processes, without GoogleTest: the tests' helpers and the
# benchmarks' timed children both build on it.
add_library(testsupport_spawn STATIC
  ${CMAKE_CURRENT_LIST_DIR}/spawn_arguments.h
  ${CMAKE_CURRENT_LIST_DIR}/spawn_arguments.cpp)
target_link_libraries(testsupport_spawn PUBLIC vellumcraft_test_includes)
vellumcraft_warnings(testsupport_spawn)
