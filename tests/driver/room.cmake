# The driver tests load the built plug-in and compare rendered frames with the expected
# ones kept in golden/ (zlib-packed, made by the tests themselves).
target_link_libraries(${test_target} PRIVATE ZLIB::ZLIB)
target_compile_definitions(${test_target} PRIVATE
  TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} direct3d)
