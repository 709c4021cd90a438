# The load generator for the network server (and Redis, to compare), and the pieces the
# server's durability test shares with it. Not a Google Benchmark program: it runs against a
# server that scripts/bench-server starts.
add_library(mv_load STATIC
  "${CMAKE_CURRENT_LIST_DIR}/load/Connection.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/DescriptorLimit.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/HttpReplyReader.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/HttpWriter.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/LatencySamples.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/PlayerRecordBody.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/RedisLoad.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/RedisWriter.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/Requests.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/ServerLoad.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/StreamFleet.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/StreamWatcher.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/WriteLoop.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/load/WritePhase.cpp")
mv_strict(mv_load)
target_include_directories(mv_load PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(mv_load PUBLIC mv_typical_player mv_common Threads::Threads PRIVATE nlohmann_json::nlohmann_json)

add_executable(load_generator "${CMAKE_CURRENT_LIST_DIR}/LoadGenerator.cpp")
mv_strict(load_generator)
target_link_libraries(load_generator PRIVATE mv_load CLI11::CLI11)
