# The rooms check reads the source tree (never writes it).
target_compile_definitions(${test_target} PRIVATE TAVRINEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
