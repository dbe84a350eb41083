# The window objects, and the game's start-up rows that use them.
target_link_libraries(${test_target} PRIVATE wobject game_core)
# Tests that start their own X server pick its display number from the free sockets, so
# two of them must not start at once.
list(APPEND test_properties RESOURCE_LOCK x_server)
