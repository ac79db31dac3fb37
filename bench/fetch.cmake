# The fetch benchmark: a listing from a local nginx, ListingFetch against the
# curl command. Run by hand (see bench/README.md), not by ctest.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch/fetch_bench.cpp)
target_link_libraries(fetch_bench PRIVATE tarnwick_fetch tarnwick_net_testing tarnwick_bench_runs tarnwick_import_runs)

# Fetch and import of a gzip listing against curl and the same import.
add_executable(fetch_import_bench ${CMAKE_CURRENT_LIST_DIR}/fetch/fetch_import_bench.cpp)
target_link_libraries(fetch_import_bench PRIVATE tarnwick_fetch tarnwick_net_testing tarnwick_bench_runs
  tarnwick_import_runs)
