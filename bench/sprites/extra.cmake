# The sprite benchmark (not a test, not in ctest): our renderer against SFML 2.5 drawing the same
# bouncing sprites one draw each and as one vertex array. bench/sprites/run.sh runs the three.
if(TARGET wh_engine_desktop)
  add_executable(sprites_bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine_sprites.cpp)
  target_link_libraries(sprites_bench_engine PRIVATE wh_engine_desktop wallhoppers_warnings)
  pkg_check_modules(SFML_GRAPHICS QUIET IMPORTED_TARGET sfml-graphics)
  if(SFML_GRAPHICS_FOUND)
    add_executable(sprites_bench_sfml ${CMAKE_CURRENT_LIST_DIR}/sfml_sprites.cpp)
    target_include_directories(sprites_bench_sfml PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(sprites_bench_sfml PRIVATE PkgConfig::SFML_GRAPHICS wallhoppers_warnings)
  else()
    message(STATUS "sfml-graphics not found: the SFML side of the sprite benchmark is not built")
  endif()
endif()
