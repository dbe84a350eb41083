# LAN matches between separate processes of the LAN machine program, and hostile machines
# against sessions of the test's own. Most use up to two cores (a host and a joining game);
# ctest counts two of its parallel jobs for each, and eight for the match of eight machines,
# each drawing on the software renderer, so that a busy suite does not starve the machines'
# real-time network. They are started before the one-core tests of the other rooms.
add_dependencies(${test_target} lan_peer lan_hostile game_content direct3d)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_LAN_PEER="$<TARGET_FILE:lan_peer>"
                                                   TAVRINEL_LAN_HOSTILE="$<TARGET_FILE:lan_hostile>")
# The hostile machines' tests hold sessions of their own in the test process, and the guard's
# tests a transport of their own.
target_link_libraries(${test_target} PRIVATE platform PkgConfig::ENET)
list(APPEND test_properties PROCESSORS 2 COST 50)
set(heavy_tests "LanProcesses.EightMachinesPlayOneMatch")
list(APPEND heavy_test_properties PROCESSORS 8 COST 200)
