# The bot round's budgets count allocations, so they link the counting operator new and get an
# executable of their own (not a test, not in ctest).
find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
  add_executable(bot_round_bench ${CMAKE_CURRENT_LIST_DIR}/bot_round_bench.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp)
  target_include_directories(bot_round_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bot_round_bench PRIVATE wh_runner benchmark::benchmark wallhoppers_warnings)
  target_compile_definitions(bot_round_bench PRIVATE WALLHOPPERS_RESOURCES_DIR="${WALLHOPPERS_RESOURCES}")
endif()
