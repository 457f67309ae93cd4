# The local HTTP(S) test server on cpp-httplib, shared by the network tests and the HTTP benchmark.
if(NOT TARGET wh_test_http_server)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(wh_test_http_server STATIC ${CMAKE_SOURCE_DIR}/tests/servers/http_test_server.cpp
                                         ${CMAKE_SOURCE_DIR}/tests/servers/hostile_answers.cpp)
  target_include_directories(wh_test_http_server PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(wh_test_http_server PUBLIC PkgConfig::CPP_HTTPLIB Threads::Threads)
endif()
