# The end-to-end runs: the game from a copy of the runtime folder on a private X server
# (Xvfb), driven with xdotool and grabbed with xwd; expected frames in golden/ (the driver
# tests' golden helper, with this room's folder).
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver/golden_frame.cpp)
pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${test_target} PRIVATE PkgConfig::E2E_X11 ZLIB::ZLIB wobject frontend game_core)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} direct3d game_content)
# Each run holds an X server and a game whose software renderer draws on two threads, and
# uses one to two cores (the LAN runs two games, about two): ctest counts two of its parallel
# jobs for one, four for a LAN run, so that a busy suite does not starve the game's real-time
# menus and network. They are the longest tests and are started first; a LAN run aims and
# fires at each side of the other machine's player in turn, and in the sanitizer build that
# takes minutes, so it may take up to 15.
list(APPEND test_properties PROCESSORS 2 COST 100)
set(heavy_tests "LanMeet.*:LanRun.*")
list(APPEND heavy_test_properties PROCESSORS 4 COST 200 TIMEOUT 900)
# The meeting run builds its own content folder with the project's content builder, and
# keeps its grabs of each machine's view in renders/e2e/ of the build folder, to be looked at.
# The signal runs wait for a join reply from the hostile LAN machine's silent host.
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/lan/hostile.cpp)
add_dependencies(${test_target} lan_hostile)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_LAN_HOSTILE="$<TARGET_FILE:lan_hostile>")
target_compile_definitions(${test_target} PRIVATE TAVRINEL_CONTENT_TOOL="$<TARGET_FILE:content>"
                                                  TAVRINEL_E2E_GRABS_DIR="${CMAKE_BINARY_DIR}/renders/e2e")
add_dependencies(${test_target} content)
