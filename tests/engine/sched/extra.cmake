# The per-frame allocation check replaces the global operator new, so it runs in its own executable;
# it needs only the engine library.
if(WALLHOPPERS_CAN_REPLACE_NEW)
  add_executable(sched_frame_allocation_tests ${CMAKE_CURRENT_LIST_DIR}/frame_allocation_check.cpp ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/misuse_watch.cpp)
  target_include_directories(sched_frame_allocation_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(sched_frame_allocation_tests PRIVATE wh_engine GTest::gtest_main wallhoppers_warnings)
  gtest_discover_tests(sched_frame_allocation_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
