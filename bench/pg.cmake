# Ways of sending rows to PostgreSQL, on a throwaway local cluster. Run by
# hand (see bench/pg/README.md), not by ctest.
add_executable(pg_batch_bench ${CMAKE_CURRENT_LIST_DIR}/pg/pg_batch_bench.cpp)
target_link_libraries(pg_batch_bench PRIVATE tarnwick_pg tarnwick_pg_testing)
