# The browser benchmark: a source of 50,000 categories, one of 1,000,000 files,
# the form on the offscreen platform. Run by hand (see bench/README.md), not by ctest.
add_executable(browser_bench ${CMAKE_CURRENT_LIST_DIR}/browser/browser_bench.cpp)
target_link_libraries(browser_bench PRIVATE tarnwick_browser tarnwick_runtime_testing tarnwick_pg_testing
  tarnwick_bench_runs Qt6::Test)

# The browser on the delivered sample catalogue, saved as a picture (docs/browser.png).
add_executable(browser_sample ${CMAKE_CURRENT_LIST_DIR}/browser/browser_sample.cpp)
target_link_libraries(browser_sample PRIVATE tarnwick_browser tarnwick_importer_core tarnwick_catalogue_copy Qt6::Test)

# What keeping the server's per-category file counts costs an import.
add_executable(file_counts_bench ${CMAKE_CURRENT_LIST_DIR}/browser/file_counts_bench.cpp)
target_link_libraries(file_counts_bench PRIVATE tarnwick_catalogue tarnwick_pg_testing tarnwick_bench_runs)
