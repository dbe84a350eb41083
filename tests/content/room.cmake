# The content check reads the runtime folder that the build made, through the game's loaders.
add_dependencies(${test_target} game_content content)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_CONTENT_TOOL="$<TARGET_FILE:content>")
target_link_libraries(${test_target} PRIVATE game_core)
# The render check saves what it draws in renders/ of the build folder, to be looked at.
find_package(PNG REQUIRED)
target_link_libraries(${test_target} PRIVATE PNG::PNG)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_RENDER_DIR="${CMAKE_BINARY_DIR}/renders")
add_dependencies(${test_target} direct3d)
