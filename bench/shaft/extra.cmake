# The full-shaft round benchmark counts allocations, so it links the counting operator new and
# gets an executable of its own (not a test, not in ctest).
find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
  add_executable(shaft_round_bench ${CMAKE_CURRENT_LIST_DIR}/shaft_round_bench.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp)
  target_include_directories(shaft_round_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(shaft_round_bench PRIVATE wh_runner benchmark::benchmark wallhoppers_warnings)
  target_compile_definitions(shaft_round_bench PRIVATE WALLHOPPERS_RESOURCES_DIR="${WALLHOPPERS_RESOURCES}")
endif()
