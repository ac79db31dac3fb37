# The fetch benchmark: a listing from a local nginx, ListingFetch against the
# curl command. Run by hand (see bench/README.md), not by ctest.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch/fetch_bench.cpp)
target_link_libraries(fetch_bench PRIVATE tarnwick_fetch tarnwick_net_testing tarnwick_bench_runs)
