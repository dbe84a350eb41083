# Only the game's own tests link the game library.
target_link_libraries(${test_target} PRIVATE game_core)
# The arena and match tests load the content the build made; the match frames are drawn by
# the real plug-in against the expected ones in golden/ (the driver tests' golden helper,
# with this room's folder), which is also asked what programs it holds.
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver/golden_frame.cpp
                                      ${PROJECT_SOURCE_DIR}/tests/driver/live_programs.cpp)
target_link_libraries(${test_target} PRIVATE ZLIB::ZLIB)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} game_content direct3d)
