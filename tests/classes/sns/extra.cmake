# The leaderboard client against tools/leaderboard-server (a Python child process on 127.0.0.1): its own
# executable, with the server fixture; the unit tests of the records and the cache join it.
set(SNS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB SNS_TEST_SOURCES CONFIGURE_DEPENDS ${SNS_TEST_DIR}/*_test.cpp)
add_executable(sns_tests ${SNS_TEST_SOURCES} ${SNS_TEST_DIR}/sns_test_support.cpp ${SNS_TEST_DIR}/leaderboard_server.cpp
               ${SNS_TEST_DIR}/postgres_cluster.cpp)
target_include_directories(sns_tests PRIVATE ${SNS_TEST_DIR})
target_link_libraries(sns_tests PRIVATE wh_test_support GTest::gtest_main wallhoppers_warnings)
gtest_discover_tests(sns_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
if(TARGET wallhoppers)
  target_compile_definitions(sns_tests PRIVATE WALLHOPPERS_EXE="$<TARGET_FILE:wallhoppers>")
  add_dependencies(sns_tests wallhoppers)
endif()

# The cache's crash test spawns this child and kills it at random moments.
add_executable(cache_kill_child ${SNS_TEST_DIR}/cache_kill_child.cpp)
target_link_libraries(cache_kill_child PRIVATE wh_game wallhoppers_warnings)
add_dependencies(sns_tests cache_kill_child)
set_property(SOURCE ${SNS_TEST_DIR}/cache_kill_test.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS WH_CACHE_KILL_CHILD="$<TARGET_FILE:cache_kill_child>")
