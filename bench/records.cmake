# The typical player's record, shared with the load generator.
add_library(mv_typical_player STATIC "${CMAKE_CURRENT_LIST_DIR}/TypicalPlayer.cpp")
mv_strict(mv_typical_player)
target_include_directories(mv_typical_player PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(mv_typical_player PUBLIC mv_records)

mv_bench_program(bench_records "${CMAKE_CURRENT_LIST_DIR}/RecordsBench.cpp")
target_link_libraries(bench_records PRIVATE mv_records mv_typical_player)
