# The replay and bot tests run the game executable itself: a fresh process per run, as a player starts it.
if(TARGET game_tests AND TARGET wallhoppers)
  add_dependencies(game_tests wallhoppers)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/replay_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bot_test.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS WALLHOPPERS_EXE="$<TARGET_FILE:wallhoppers>")
endif()

# Replaces the global operator new, so it gets an executable of its own.
if(WALLHOPPERS_CAN_REPLACE_NEW)
  add_executable(round_alloc_tests ${CMAKE_CURRENT_LIST_DIR}/round_allocation_check.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/alloc/counting_new.cpp)
  target_include_directories(round_alloc_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(round_alloc_tests PRIVATE wh_runner GTest::gtest_main wallhoppers_warnings)
  target_compile_definitions(round_alloc_tests PRIVATE WALLHOPPERS_RESOURCES_DIR="${WALLHOPPERS_RESOURCES}")
  gtest_discover_tests(round_alloc_tests DISCOVERY_TIMEOUT 60)
endif()

# The Android log's stand-in off the phone (the rest of the JNI glue needs a JVM: tests/java).
if(TARGET game_tests)
  target_sources(game_tests PRIVATE ${CMAKE_SOURCE_DIR}/Classes/platform/jni/AndroidLog.cpp)
endif()
