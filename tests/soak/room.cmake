# Bot matches one after another in one run of the game, on a private X server through the
# end-to-end room's harness, with the game's resident memory followed. `make test` runs two
# minutes of it; scripts/soak.sh the long run. Labelled so either can be picked or left out
# (`ctest -L soak`, `ctest -LE soak`).
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e/x_session.cpp
                                      ${PROJECT_SOURCE_DIR}/tests/e2e/game_run.cpp
                                      ${PROJECT_SOURCE_DIR}/tests/e2e/match_run.cpp
                                      ${PROJECT_SOURCE_DIR}/tests/driver/golden_frame.cpp)
pkg_check_modules(SOAK_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${test_target} PRIVATE PkgConfig::SOAK_X11 ZLIB::ZLIB wobject frontend)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/e2e/golden")
add_dependencies(${test_target} direct3d game_content)
# Started first: it is the longest of the suite.
list(APPEND test_properties LABELS soak COST 10000)
