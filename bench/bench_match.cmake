# The timedemo plays a match from the generated content on the built plug-in.
add_dependencies(${bench_target} game_content direct3d)
target_compile_definitions(${bench_target} PRIVATE TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
target_link_libraries(${bench_target} PRIVATE game_core)
# It times the plug-in through the tests' pass-through device.
target_include_directories(${bench_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# It plays in a scratch folder (the tests' temporary folder).
target_sources(${bench_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/fake_clock.cpp
                                       ${PROJECT_SOURCE_DIR}/tests/common/temp_dir.cpp)
