# The game's window, frame by frame; a plain program (it needs a display: scripts/bench-frames).
add_executable(bench_frames "${CMAKE_CURRENT_LIST_DIR}/WindowFrames.cpp")
mv_strict(bench_frames)
target_link_libraries(bench_frames PRIVATE mv_app mv_desktop mv_presentation mv_common)
