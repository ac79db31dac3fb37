# Renders the report of a sample catalogue to a PDF, for looking at it.
add_executable(report_sample ${CMAKE_CURRENT_SOURCE_DIR}/report/report_sample.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report/SampleCatalogue.cpp)
target_link_libraries(report_sample PRIVATE tarnwick_report)
