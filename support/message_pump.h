#pragma once

// Handles at most `limit` waiting messages (get, translate, dispatch), stopping early when
// no further message waits. Returns the number handled, or -1 when WM_QUIT was taken (it is
// consumed, not posted again).
int HandleWaitingMessages(int limit = 5);

// Whether a quit signal told the program to end (platform/messages.h). Every loop that takes
// messages looks at it each turn and ends there, and the front end then shuts down as it
// does after WM_QUIT: a signal is not a closed window, which ends only a screen or a match.
bool QuitSignalled();
