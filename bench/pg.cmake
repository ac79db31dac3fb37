# Benchmarks on a throwaway local PostgreSQL cluster; run by hand (see
# bench/README.md), not by ctest.
add_executable(pg_batch_bench ${CMAKE_CURRENT_LIST_DIR}/pg/pg_batch_bench.cpp)
target_link_libraries(pg_batch_bench PRIVATE tarnwick_pg tarnwick_pg_testing)

# The import into a server catalogue against psql's \copy.
add_executable(pg_import_bench ${CMAKE_CURRENT_LIST_DIR}/pg/pg_import_bench.cpp)
target_link_libraries(pg_import_bench PRIVATE tarnwick_importer_core tarnwick_index_generator tarnwick_pg_testing)

# tarnwick-copy's copy both ways against each store's own copy.
add_executable(pg_copy_bench ${CMAKE_CURRENT_LIST_DIR}/pg/pg_copy_bench.cpp)
target_link_libraries(pg_copy_bench PRIVATE tarnwick_catalogue_copy tarnwick_pg_testing)

# Find in Catalogue on a server catalogue: the index table's passes and the searches.
add_executable(pg_find_bench
  ${CMAKE_CURRENT_LIST_DIR}/pg/pg_find_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindTimings.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindTimings.cpp)
target_include_directories(pg_find_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(pg_find_bench PRIVATE tarnwick_importer_core tarnwick_pg_testing)
