# The import form's own run of a large index, against a direct import of the same file.
add_executable(bench_importform ${CMAKE_CURRENT_LIST_DIR}/importform/main.cpp)
target_link_libraries(bench_importform PRIVATE tarnwick_importer tarnwick_index_generator
  tarnwick_bench_runs)
