# The match-start load reads the generated content from the runtime folder.
add_dependencies(${bench_target} game_content)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
target_link_libraries(${bench_target} PRIVATE game_core)
