# The session layer is the platform's.
target_link_libraries(${bench_target} PRIVATE platform)
