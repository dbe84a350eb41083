# The benchmark runs the built content program, in a scratch folder, with the tests' helpers
# for both.
add_dependencies(${bench_target} content)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_CONTENT_TOOL="$<TARGET_FILE:content>")
target_sources(${bench_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/temp_dir.cpp
                                       ${PROJECT_SOURCE_DIR}/tests/common/run_program.cpp)
target_include_directories(${bench_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
