# tarnwick_add_test(<name> [ON_EACH_BACKEND] SOURCES <files...> LIBS <targets...>)
# A Qt Test executable registered with CTest, run headless. ON_EACH_BACKEND,
# for a test whose main runs it on each backend, registers one CTest entry a
# backend (<name>.files, <name>.server), so that a crash on one ends its own
# process and the two run side by side.
function(tarnwick_add_test name)
  cmake_parse_arguments(T "ON_EACH_BACKEND" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test tarnwick_runtime_testing ${T_LIBS})
  target_compile_definitions(${name} PRIVATE QT_TESTCASE_SOURCEDIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_ON_EACH_BACKEND)
    set(entries ${name}.files ${name}.server)
    add_test(NAME ${name}.files COMMAND ${name} -backend files)
    add_test(NAME ${name}.server COMMAND ${name} -backend server)
  else()
    set(entries ${name})
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${entries} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0"
    TIMEOUT 600)
endfunction()
