# The render benchmark drives the built plug-in and, as its baseline, OpenGL directly.
find_package(OpenGL REQUIRED)
target_link_libraries(${bench_target} PRIVATE OpenGL::GL)
target_compile_definitions(${bench_target} PRIVATE GL_GLEXT_PROTOTYPES TAVRINEL_RUN_DIR="${TAVRINEL_RUN_DIR}")
add_dependencies(${bench_target} direct3d)
