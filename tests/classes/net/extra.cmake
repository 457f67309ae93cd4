# The network tests run against our own server on 127.0.0.1, in an executable of their own so that the
# threaded cases can be built and run alone under the tsan preset (ctest -R 'Http|Network|Observer').
include(${CMAKE_SOURCE_DIR}/tests/servers/server.cmake)
file(GLOB NET_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp ${CMAKE_CURRENT_LIST_DIR}/*_support.cpp)
add_executable(net_tests ${NET_TEST_SOURCES})
target_include_directories(net_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(net_tests PRIVATE wh_test_http_server wh_runner GTest::gtest_main wallhoppers_warnings)
gtest_discover_tests(net_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
