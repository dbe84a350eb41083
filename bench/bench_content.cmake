# The benchmark runs the built content program.
add_dependencies(${bench_target} content)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_CONTENT_TOOL="$<TARGET_FILE:content>")
