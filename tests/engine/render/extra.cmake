# The allocation check replaces the global operator new, so it gets an executable of its own.
if(WALLHOPPERS_CAN_REPLACE_NEW)
  add_executable(engine_alloc_tests ${CMAKE_CURRENT_LIST_DIR}/frame_allocation_check.cpp ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/misuse_watch.cpp)
  target_link_libraries(engine_alloc_tests PRIVATE wh_engine GTest::gtest_main wallhoppers_warnings)
  target_include_directories(engine_alloc_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(engine_alloc_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
