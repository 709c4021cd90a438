mv_bench_program(bench_backend "${CMAKE_CURRENT_LIST_DIR}/BackendBench.cpp")
target_link_libraries(bench_backend PRIVATE mv_backend mv_typical_player)
