# What every benchmark shares: runs in processes of their own, and their
# figures' minimum, median and maximum.
add_library(tarnwick_bench_runs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/common/BenchRuns.h
  ${CMAKE_CURRENT_LIST_DIR}/common/Outcome.h
  ${CMAKE_CURRENT_LIST_DIR}/common/BenchRuns.cpp)
target_include_directories(tarnwick_bench_runs PUBLIC ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(tarnwick_bench_runs PUBLIC Qt6::Core)

# The index generator: routine 1 index files of any size, with the rows an
# import makes of them (and those rows in key order, for the .import). The benchmarks, the crash test and the end-to-end
# tests generate their large indexes with it.
add_library(tarnwick_index_generator STATIC
  ${CMAKE_CURRENT_LIST_DIR}/import/IndexGenerator.h
  ${CMAKE_CURRENT_LIST_DIR}/import/IndexGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import/KeyOrder.h
  ${CMAKE_CURRENT_LIST_DIR}/import/KeyOrder.cpp)
target_include_directories(tarnwick_index_generator PUBLIC ${CMAKE_CURRENT_LIST_DIR}/import
  ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(tarnwick_index_generator PUBLIC Qt6::Core)

# An import timed against the sqlite3 tool's .import of its rows: what the
# import benchmarks share.
add_library(tarnwick_import_runs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/import/ImportRuns.h
  ${CMAKE_CURRENT_LIST_DIR}/import/ImportRuns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import/ImportSets.h
  ${CMAKE_CURRENT_LIST_DIR}/import/ImportSets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import/ReaderBench.cpp ${CMAKE_CURRENT_LIST_DIR}/import/ReaderBench.h)
target_include_directories(tarnwick_import_runs PUBLIC ${CMAKE_CURRENT_LIST_DIR}/import)
target_link_libraries(tarnwick_import_runs PUBLIC tarnwick_importer_core tarnwick_bench_runs tarnwick_index_generator
  ZLIB::ZLIB)

# The import benchmark; run by hand, not by ctest.
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import/import_bench.cpp)
target_link_libraries(import_bench PRIVATE tarnwick_importer_core tarnwick_index_generator
  tarnwick_bench_runs tarnwick_import_runs)
