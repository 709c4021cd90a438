mv_bench_program(bench_engine ${CMAKE_CURRENT_SOURCE_DIR}/FrameBench.cpp)
target_link_libraries(bench_engine PRIVATE mv_engine)
