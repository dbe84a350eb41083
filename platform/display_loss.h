// What the program does when its X server goes away under it (a logout ends the server):
// it ends at once with code 1, after writing what it must keep through the function given
// here. That function runs on the thread whose X call failed, must not call into X or the
// render plug-in (their connection is dead, and the process ends without their handlers),
// and needs no display.
#pragma once

namespace platform {

// Null for nothing to write (as before the first call).
void SetDisplayLossSave(void (*save)());

}  // namespace platform
