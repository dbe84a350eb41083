# The launcher tests link the launcher's own code and the frame helper of the driver tests
# (the launcher's expected frames are in golden/ here), and run the setup and uninstall
# programs and the game from the runtime folder.
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver/golden_frame.cpp)
target_link_libraries(${test_target} PRIVATE launcher_core ZLIB::ZLIB)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} launcher setup uninstall game_content)
