# Only the game's own tests link the game library.
target_link_libraries(${test_target} PRIVATE game_core)
# The arena tests load the content the build made.
add_dependencies(${test_target} game_content)
