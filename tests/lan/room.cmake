# LAN matches between separate processes of the LAN machine program (up to eight at once,
# each drawing on the software renderer): ctest counts eight of its parallel jobs for one, so
# that a busy suite does not starve the machines' real-time network.
add_dependencies(${test_target} lan_peer lan_hostile game_content direct3d)
target_compile_definitions(${test_target} PRIVATE TAVRINEL_LAN_PEER="$<TARGET_FILE:lan_peer>"
                                                   TAVRINEL_LAN_HOSTILE="$<TARGET_FILE:lan_hostile>")
# The hostile machines' tests hold sessions of their own in the test process.
target_link_libraries(${test_target} PRIVATE platform)
list(APPEND test_properties PROCESSORS 8)
