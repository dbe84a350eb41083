# The content check reads the runtime folder that the build made.
add_dependencies(${test_target} game_content content)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_CONTENT_TOOL="$<TARGET_FILE:content>")
