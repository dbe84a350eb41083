foreach(name fuzz_resource_index fuzz_level_settings fuzz_waypoints fuzz_pvf)
  target_link_libraries(${name} PRIVATE game_core)
  target_link_libraries(seed_${name} PRIVATE game_core)
  add_dependencies(seed_${name} game_content)
  target_compile_definitions(seed_${name} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
endforeach()
# The network match's message handling.
target_link_libraries(fuzz_net_messages PRIVATE game_core)
target_link_libraries(seed_fuzz_net_messages PRIVATE game_core)
