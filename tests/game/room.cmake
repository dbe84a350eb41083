# Only the game's own tests link the game library.
target_link_libraries(${test_target} PRIVATE game_core)
