# The listing benchmark: today's listing formats against the sqlite3 tool's
# .import of their rows; run by hand, not by ctest.
add_executable(listing_bench
  ${CMAKE_CURRENT_LIST_DIR}/listing/listing_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing/ListingGenerator.h
  ${CMAKE_CURRENT_LIST_DIR}/listing/ListingGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing/ParseAlone.h
  ${CMAKE_CURRENT_LIST_DIR}/listing/ParseAlone.cpp)
target_link_libraries(listing_bench PRIVATE tarnwick_importer_core tarnwick_bench_runs tarnwick_import_runs)
