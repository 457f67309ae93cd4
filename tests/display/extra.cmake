# Display tests (CTest label "display"): GL drawing through EGL surfaceless capture, the SDL input
# mapping and mixer, screenshots of the real game and its window under Xvfb. They fail, not skip,
# when EGL or xvfb-run is missing.
if(TARGET wh_engine_desktop AND TARGET wallhoppers)
  set(DISPLAY_DIR ${CMAKE_CURRENT_LIST_DIR})
  function(wh_display_test_executable target)
    add_executable(${target} ${ARGN} ${DISPLAY_DIR}/display_support.cpp)
    target_link_libraries(${target} PRIVATE wh_engine_desktop GTest::gtest_main wallhoppers_warnings)
    target_compile_definitions(${target} PRIVATE WALLHOPPERS_EXE="$<TARGET_FILE:wallhoppers>"
                               WALLHOPPERS_RESOURCES_DIR="${WALLHOPPERS_RESOURCES}"
                               WALLHOPPERS_DISPLAY_TEST_DIR="${DISPLAY_DIR}")
    add_dependencies(${target} wallhoppers)
  endfunction()

  file(GLOB DISPLAY_TEST_SOURCES CONFIGURE_DEPENDS ${DISPLAY_DIR}/*_test.cpp)
  list(REMOVE_ITEM DISPLAY_TEST_SOURCES ${DISPLAY_DIR}/window_test.cpp)
  wh_display_test_executable(display_tests ${DISPLAY_TEST_SOURCES})
  # The window's audio start lives in the runner.
  target_link_libraries(display_tests PRIVATE wh_runner)
  gtest_discover_tests(display_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS display TIMEOUT 180)

  # Two xvfb-run -a started at once can pick the same display number: one server at a time.
  wh_display_test_executable(display_window_tests ${DISPLAY_DIR}/window_test.cpp)
  gtest_discover_tests(display_window_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS display TIMEOUT 180 RESOURCE_LOCK xvfb)

  # Replaces the global operator new, so it gets an executable of its own.
  if(WALLHOPPERS_CAN_REPLACE_NEW)
    add_executable(display_alloc_tests ${DISPLAY_DIR}/gl_frame_allocation_check.cpp ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp)
    target_include_directories(display_alloc_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(display_alloc_tests PRIVATE wh_engine_desktop GTest::gtest_main wallhoppers_warnings)
    gtest_discover_tests(display_alloc_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS display)
  endif()
endif()
