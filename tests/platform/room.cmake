# The session tests speak the transport directly as a hostile peer would.
target_link_libraries(${test_target} PRIVATE PkgConfig::ENET)
