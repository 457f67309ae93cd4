# The HTTP benchmark: the game's client against the local test server, with plain libcurl as reference.
if(benchmark_FOUND)
  include(${CMAKE_SOURCE_DIR}/tests/servers/server.cmake)
  add_executable(http_bench ${CMAKE_CURRENT_LIST_DIR}/http_bench.cpp)
  target_link_libraries(http_bench PRIVATE wh_game wh_test_http_server benchmark::benchmark)
endif()
