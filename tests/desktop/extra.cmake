# The desktop executable as a player meets it: real processes on real data directories (the lock,
# a read-only directory, the log file and the console, the data directory rules, flag checks).
if(TARGET wallhoppers)
  file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(desktop_tests ${DESKTOP_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/game_process.cpp)
  include(${CMAKE_SOURCE_DIR}/tests/servers/server.cmake)
  target_link_libraries(desktop_tests PRIVATE wh_test_support wh_test_http_server GTest::gtest_main
                        wallhoppers_warnings)
  target_compile_definitions(desktop_tests PRIVATE WALLHOPPERS_EXE="$<TARGET_FILE:wallhoppers>"
                             WALLHOPPERS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(desktop_tests wallhoppers)
  gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
