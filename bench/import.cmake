# The import benchmark and its index generator; run by hand, not by ctest.
add_executable(import_bench
  ${CMAKE_CURRENT_LIST_DIR}/import/import_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import/IndexGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import/IndexGenerator.h)
target_link_libraries(import_bench PRIVATE tarnwick_importer_core)
