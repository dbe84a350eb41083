# Read by ctest after the tests are listed: the LAN run, two games on one X server with
# their menus and network in real time, runs with nothing else beside it (beside the other
# real-time runs it lost its host's Multiplayer press on busy machines).
set_tests_properties("e2e.LanRun.OneCopyHostsAndTheOtherJoinsThroughTheMenusAndBothReachTheMatch"
                     PROPERTIES RUN_SERIAL TRUE)
# The meeting run is two games on one X server as well, turned and fired in real time.
set_tests_properties("e2e.LanMeet.EachMachineDrawsTheOtherAndAHitCountsOnBothScoreboards" PROPERTIES RUN_SERIAL TRUE)
