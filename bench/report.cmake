# The report's speed: answer table, first page, PDF of 10,000 and 100,000 rows.
add_executable(report_bench ${CMAKE_CURRENT_SOURCE_DIR}/report/report_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report/SampleCatalogue.cpp)
target_link_libraries(report_bench PRIVATE tarnwick_report tarnwick_runtime_testing)

# Renders the report of a sample catalogue to a PDF, for looking at it.
add_executable(report_sample ${CMAKE_CURRENT_SOURCE_DIR}/report/report_sample.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report/SampleCatalogue.cpp)
target_link_libraries(report_sample PRIVATE tarnwick_report tarnwick_runtime_testing)
