# The arena tests load the content the build made.
add_dependencies(${test_target} game_content)
