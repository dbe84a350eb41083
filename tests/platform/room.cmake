# The session tests speak the transport directly as a hostile peer would.
target_link_libraries(${test_target} PRIVATE PkgConfig::ENET)
# The message box's tests watch it and send it events on a private X server.
pkg_check_modules(PLATFORM_TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${test_target} PRIVATE PkgConfig::PLATFORM_TEST_X11)
