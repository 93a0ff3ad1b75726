# The tests' helpers that need no GoogleTest, which the benchmarks share:
# child processes (spawned, spoken to in lines, run to their end, timed),
# temporary folders, files' bytes, another user, a pseudo-terminal and a
# virtual X display; and the engine's files through BTRCALL. Made here by
# tests/support, or by bench/ when the tests are not built.
set(testsupport_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(testsupport_core STATIC
  ${testsupport_dir}/spawn_arguments.h
  ${testsupport_dir}/spawn_arguments.cpp
  ${testsupport_dir}/line_child.h
  ${testsupport_dir}/line_child.cpp
  ${testsupport_dir}/run_program.h
  ${testsupport_dir}/run_program.cpp
  ${testsupport_dir}/timed_child.h
  ${testsupport_dir}/timed_child.cpp
  ${testsupport_dir}/terminal_child.h
  ${testsupport_dir}/terminal_child.cpp
  ${testsupport_dir}/effective_user.h
  ${testsupport_dir}/effective_user.cpp
  ${testsupport_dir}/temp_dir.h
  ${testsupport_dir}/temp_dir.cpp
  ${testsupport_dir}/file_bytes.h
  ${testsupport_dir}/file_bytes.cpp
  ${testsupport_dir}/virtual_display.h
  ${testsupport_dir}/virtual_display.cpp)
target_link_libraries(testsupport_core PUBLIC vellumcraft_test_includes)
vellumcraft_warnings(testsupport_core)

# The engine's files through BTRCALL, and through SQLite beside it. Static,
# so that a worker that wraps BTRCALL at its link wraps these calls too.
add_library(testsupport_engine STATIC
  ${testsupport_dir}/engine_file.h
  ${testsupport_dir}/engine_file.cpp
  ${testsupport_dir}/storage_check.h
  ${testsupport_dir}/storage_check.cpp)
target_link_libraries(testsupport_engine PUBLIC vellumcraft_test_includes)
target_link_libraries(testsupport_engine PUBLIC Vellumcraft::recman Vellumcraft::errorfile
  PRIVATE SQLite::SQLite3)
vellumcraft_warnings(testsupport_engine)
