# The Find in Catalogue benchmark; run by hand (bench/README.md), not by ctest.
add_executable(find_bench
  ${CMAKE_CURRENT_LIST_DIR}/find/find_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCorpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find/FindTimings.h
  ${CMAKE_CURRENT_LIST_DIR}/find/FindTimings.cpp)
target_include_directories(find_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(find_bench PRIVATE tarnwick_importer_core)

# The window on the delivered sample catalogue, saved as a picture (docs/find.png).
add_executable(find_sample ${CMAKE_CURRENT_LIST_DIR}/find/find_sample.cpp)
target_link_libraries(find_sample PRIVATE tarnwick_browser tarnwick_importer_core Qt6::Test)
