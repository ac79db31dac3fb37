# A catalogue like the delivered one, with as many files as asked for.
add_library(tarnwick_sample_catalogue STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report/SampleCatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/report/SampleCatalogue.cpp)
target_include_directories(tarnwick_sample_catalogue PUBLIC ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(tarnwick_sample_catalogue PUBLIC tarnwick_catalogue)

# The report's speed: answer table, first page, PDF of 10,000 and 100,000 rows.
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report/report_bench.cpp)
target_link_libraries(report_bench PRIVATE tarnwick_report tarnwick_sample_catalogue tarnwick_bench_runs
  tarnwick_runtime_testing Qt6::Test)

# Renders the report of a sample catalogue to a PDF, for looking at it.
add_executable(report_sample ${CMAKE_CURRENT_LIST_DIR}/report/report_sample.cpp)
target_link_libraries(report_sample PRIVATE tarnwick_report tarnwick_sample_catalogue
  tarnwick_runtime_testing Qt6::Test)
