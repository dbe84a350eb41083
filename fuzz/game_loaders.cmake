foreach(name fuzz_resource_index fuzz_level_settings fuzz_waypoints fuzz_pvf)
  target_link_libraries(${name} PRIVATE game_core)
  target_link_libraries(seed_${name} PRIVATE game_core)
  add_dependencies(seed_${name} game_content)
  target_compile_definitions(seed_${name} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
endforeach()
# The network match's message handling.
target_link_libraries(fuzz_net_messages PRIVATE game_core)
target_link_libraries(seed_fuzz_net_messages PRIVATE game_core)
# The whole level pipeline, and the loaders of the generated sounds and fonts, seeded from
# the generated content.
target_link_libraries(fuzz_level PRIVATE game_core)
foreach(name fuzz_level fuzz_wav_sound fuzz_font)
  target_link_libraries(seed_${name} PRIVATE game_core)
  add_dependencies(seed_${name} game_content)
  target_compile_definitions(seed_${name} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
endforeach()
# The LAN session's frames, from a raw peer on the transport.
target_link_libraries(fuzz_lan_session PRIVATE PkgConfig::ENET)
# The guard in front of the transport, over raw datagrams of a made connection.
target_link_libraries(fuzz_lan_guard PRIVATE PkgConfig::ENET)
