mv_bench_program(bench_records "${CMAKE_CURRENT_LIST_DIR}/RecordsBench.cpp")
target_link_libraries(bench_records PRIVATE mv_records)
