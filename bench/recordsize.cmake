# Durable writes into records of growing size, through a running server (scripts/bench-server
# starts it). Not a Google Benchmark program.
add_executable(bench_record_size "${CMAKE_CURRENT_LIST_DIR}/RecordSizeBench.cpp")
mv_strict(bench_record_size)
target_link_libraries(bench_record_size PRIVATE mv_load CLI11::CLI11 nlohmann_json::nlohmann_json)
