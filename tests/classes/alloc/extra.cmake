# The round's allocation check replaces the global operator new, so it gets an executable of its own.
if(WALLHOPPERS_CAN_REPLACE_NEW)
  add_executable(game_alloc_tests ${CMAKE_CURRENT_LIST_DIR}/round_allocation_check.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp)
  target_link_libraries(game_alloc_tests PRIVATE wh_test_support GTest::gtest_main wallhoppers_warnings)
  gtest_discover_tests(game_alloc_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
