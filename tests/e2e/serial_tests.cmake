# Read by ctest after the tests are listed: the LAN run, two games on one X server with
# their menus and network in real time, runs with nothing else beside it (beside the other
# real-time runs it lost its host's Multiplayer press on busy machines).
set_tests_properties("e2e.LanRun.OneCopyHostsAndTheOtherJoinsThroughTheMenusAndBothReachTheMatch"
                     PROPERTIES RUN_SERIAL TRUE)
