# web/used_assets.txt, the web pack's list, is what web/used_assets.py writes today: a file the game
# stopped loading leaves the pack, a new one joins it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(TARGET game_tests)
  add_test(NAME UsedAssets.TheListIsCurrent
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/used_assets.py --check --tests $<TARGET_FILE:game_tests>)
endif()
