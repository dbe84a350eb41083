# The benchmark also reads the six archives the content builder writes into the runtime folder.
add_dependencies(${bench_target} game_content)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
