// The thread's message queue. Operating-system events are fetched only inside
// WaitingMessage and GetMessage: keyboard and mouse events go to the installed input hooks
// at that moment and are swallowed, the quit request becomes WM_QUIT.
#pragma once
#include <cstdint>

namespace platform {

struct WindowRecord;
using Window = WindowRecord*;

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_PRINT = 0x0317;
constexpr uint32_t WM_PRINTCLIENT = 0x0318;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WM_EXITMENULOOP = 0x0212;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

struct Message {
    Window window = nullptr;
    uint32_t id = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
};

// True when a message waits in the queue; it stays there.
bool WaitingMessage();
// How many times WaitingMessage has looked at the queue since the program started: a test
// tells the turns of a message loop apart by it.
uint64_t GetQueueLookCount();
// Takes the next message, waiting for one if none is there. Returns 0 for WM_QUIT, else 1.
int GetMessage(Message* message);
// Takes the next message if there is one.
bool PeekMessage(Message* message);
// Key translation happens in the keyboard hook; kept for the shape of the loops.
void TranslateMessage(const Message& message);
// Hands the message to its window's procedure; messages for no window are dropped.
intptr_t DispatchMessage(const Message& message);
void PostQuitMessage(int exitCode);
// The grace, in seconds: see QuitOnSignals.
constexpr int QUIT_GRACE_SECONDS = 10;
// From now on SIGTERM, SIGINT and SIGHUP ask the program to end. The first one raises the
// quit flag below and nothing else (it posts no message: a program told to end is not a
// closed window; each of its loops looks at the flag every turn and ends the program as it
// ends normally). The grace is the QUIT_GRACE_SECONDS from the moment the first one came,
// counted to the nanosecond on the monotonic clock. A later one within the grace leaves the
// program the rest of it (a session that ends sends SIGTERM and SIGHUP together, and the
// program on its way out writes its files first): when the grace is over and the program is
// still there, the later signal ends it as its default action would. A later one after the
// grace ends the program at once. The end of the grace comes as SIGALRM (from a timer made
// here, or from alarm rounded up to whole seconds when none can be made), which the program
// leaves to this.
void QuitOnSignals();
// Whether a quit signal has come. The flag is a lock-free atomic, set by the handler on
// whatever thread the signal lands and never cleared.
bool QuitSignalled();
// Waits until a message may wait or `timeoutMs` have passed, for a loop that has more to
// look at than its messages each turn.
void WaitForMessage(uint32_t timeoutMs);
// Queues a message for the thread (window may be null).
void PostMessage(Window window, uint32_t id, uintptr_t wParam, intptr_t lParam);
// Empties the queue without handling anything (tests only).
void DiscardMessages();

}  // namespace platform
