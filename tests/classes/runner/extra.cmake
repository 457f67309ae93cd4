# The replay and bot tests run the game executable itself: a fresh process per run, as a player starts it.
if(TARGET game_tests AND TARGET wallhoppers)
  add_dependencies(game_tests wallhoppers)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/replay_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bot_test.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS WALLHOPPERS_EXE="$<TARGET_FILE:wallhoppers>")
endif()
