# The driver tests load the built plug-in and compare rendered frames with the expected
# ones kept in golden/ (zlib-packed, made by the tests themselves).
target_link_libraries(${test_target} PRIVATE ZLIB::ZLIB)
target_compile_definitions(${test_target} PRIVATE
  TAVRINEL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(${test_target} direct3d)
# The GL entry points of gl_failures.cpp are exported for the plug-in to reach.
target_link_options(${test_target} PRIVATE "LINKER:--dynamic-list=${CMAKE_CURRENT_LIST_DIR}/gl_failures.list")
target_link_libraries(${test_target} PRIVATE ${CMAKE_DL_LIBS})
