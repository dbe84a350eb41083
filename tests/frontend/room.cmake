# The front end's tests: records and settings, and the screens on the recording device and
# on the real plug-in headless against the expected frames in golden/ (the driver tests'
# golden helper with this room's folder). The screens read the generated content.
target_sources(${test_target} PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/menulib/menu_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/driver/golden_frame.cpp
  ${PROJECT_SOURCE_DIR}/tests/driver/driver_fixture.cpp)
target_link_libraries(${test_target} PRIVATE game_core ZLIB::ZLIB)
target_compile_definitions(${test_target} PRIVATE
  TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} direct3d game_content)
