# The window objects, and the game's start-up rows that use them.
target_link_libraries(${test_target} PRIVATE wobject game_core)
