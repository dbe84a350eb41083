# The timedemo plays a match from the generated content on the built plug-in.
add_dependencies(${bench_target} game_content direct3d)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
target_link_libraries(${bench_target} PRIVATE game_core)
