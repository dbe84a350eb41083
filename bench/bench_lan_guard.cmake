# The transport alone, and the session's bounds on it.
target_link_libraries(${bench_target} PRIVATE platform PkgConfig::ENET)
