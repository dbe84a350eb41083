# Peer decoders the image codecs are measured against.
pkg_check_modules(BENCH_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(BENCH_SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
find_package(GIF REQUIRED)
target_link_libraries(${bench_target} PRIVATE PkgConfig::BENCH_STB PkgConfig::BENCH_SDL2_IMAGE GIF::GIF PNG::PNG JPEG::JPEG)
