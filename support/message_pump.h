#pragma once

// Handles at most `limit` waiting messages (get, translate, dispatch), stopping early when
// no further message waits. Returns the number handled, or -1 when WM_QUIT was taken (it is
// consumed, not posted again).
int HandleWaitingMessages(int limit = 5);
