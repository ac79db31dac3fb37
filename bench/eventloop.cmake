# The event loop's longest block while Find searches and Clean deletes, on a
# catalogue of 10,000,000 files. Run by hand (see bench/README.md), not by ctest.
add_executable(eventloop_bench
  ${CMAKE_CURRENT_LIST_DIR}/eventloop/eventloop_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCatalogue.cpp)
target_include_directories(eventloop_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/find)
target_link_libraries(eventloop_bench PRIVATE tarnwick_browser tarnwick_menu tarnwick_importer_core
  tarnwick_runtime_testing tarnwick_bench_runs Qt6::Test)
