# The store's crash test spawns this child and kills it at random moments.
add_executable(store_kill_child ${CMAKE_CURRENT_LIST_DIR}/store_kill_child.cpp)
target_link_libraries(store_kill_child PRIVATE wh_engine wallhoppers_warnings)
if(TARGET engine_tests)
  add_dependencies(engine_tests store_kill_child)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/user_default_kill_test.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS WH_STORE_KILL_CHILD="$<TARGET_FILE:store_kill_child>")
endif()
