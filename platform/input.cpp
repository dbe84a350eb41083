// The hook chains and the hand-over of fetched SDL input to them.
#include "platform/input.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/internal.h"
#include "platform/messages.h"
#include "platform/window_input.h"

namespace platform {

struct HookRecord {
    int32_t type;
    HookProc proc;
};

namespace {

constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;

struct CursorState {
    int32_t x = 0, y = 0;
    bool movePending = false;
    int32_t pendingX = 0, pendingY = 0;
    bool clipped = false;
    int32_t clipX1 = 0, clipY1 = 0, clipX2 = GAME_SPACE_WIDTH, clipY2 = GAME_SPACE_HEIGHT;
    // The real pointer as the last mouse event placed it, in the pixels of its window.
    bool pointerKnown = false;
    uint32_t pointerWindow = 0;
    int32_t pointerX = 0, pointerY = 0;
    // A move of the real pointer whose own motion event has not come back yet. The X server
    // may deliver the player's motion before or after it: until it comes, motion is taken
    // relative to where the pointer was, on top of the cursor's new place.
    bool warpOutstanding = false;
    uint32_t warpWindow = 0;
    int32_t warpX = 0, warpY = 0;
    // The cursor was placed and the real pointer left where it is: it is moved only over a
    // window of ours that has the input focus, so that another program's window can be used
    // while a match holds the cursor. Meanwhile motion over a window of ours without the
    // focus leaves the cursor alone, and other motion moves it by how far the pointer goes,
    // never to where it is (a first motion after the pointer came in only tells where it
    // is), so the view does not jump when the focus or the pointer comes back. It ends with
    // a move of the pointer, or once a frame has passed without a cursor move.
    bool placedWithoutPointer = false;
    uint64_t placedAt = 0;  // frame looks at the last cursor move asked for
};

CursorState cursor;

// How many looks at the queue have come before a frame (frame looks). A loop runs its frame
// after a look that finds the queue empty, except right after handling messages: the turn
// that handled them ends on an empty look, and the next turn looks again before its frame.
// So an empty look counts unless it directly follows a look that found a message.
uint64_t frame_looks = 0;
bool last_look_found = false;

// Newest hook first, as events reach them.
std::vector<Hook>& Chain(int32_t type) {
    static std::vector<Hook> keyboard, cbt, mouse;
    switch (type) {
        case HOOK_KEYBOARD: return keyboard;
        case HOOK_CBT: return cbt;
        default: return mouse;
    }
}

bool KnownType(int32_t type) { return type == HOOK_KEYBOARD || type == HOOK_CBT || type == HOOK_MOUSE; }

intptr_t CallChain(int32_t type, int32_t code, uintptr_t wParam, intptr_t lParam) {
    std::vector<Hook>& chain = Chain(type);
    if (chain.empty()) return 0;
    return chain.front()->proc(code, wParam, lParam);
}

void ClampToScreen(int32_t* x, int32_t* y) {
    *x = std::clamp(*x, 0, GAME_SPACE_WIDTH - 1);
    *y = std::clamp(*y, 0, GAME_SPACE_HEIGHT - 1);
    if (cursor.clipped) {
        *x = std::clamp(*x, cursor.clipX1, std::max(cursor.clipX1, cursor.clipX2 - 1));
        *y = std::clamp(*y, cursor.clipY1, std::max(cursor.clipY1, cursor.clipY2 - 1));
    }
}

// Window pixels to the game space: the window shows the 640 x 480 picture stretched.
void ToGameSpaceUnclamped(uint32_t windowId, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    int w = 0, h = 0;
    if (SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr) SDL_GetWindowSize(window, &w, &h);
    *x = w > 0 ? int32_t(int64_t(wx) * GAME_SPACE_WIDTH / w) : wx;
    *y = h > 0 ? int32_t(int64_t(wy) * GAME_SPACE_HEIGHT / h) : wy;
}

// The cursor follows the real pointer to (wx, wy) of its window. False for the event of our
// own move of the pointer, which leaves the cursor where the move put it.
bool FollowPointer(uint32_t windowId, int32_t wx, int32_t wy) {
    const bool known = cursor.pointerKnown && cursor.pointerWindow == windowId;
    const int32_t lastX = cursor.pointerX, lastY = cursor.pointerY;
    cursor.pointerKnown = true;
    cursor.pointerWindow = windowId;
    cursor.pointerX = wx;
    cursor.pointerY = wy;
    if (cursor.warpOutstanding && windowId == cursor.warpWindow && wx == cursor.warpX && wy == cursor.warpY) {
        cursor.warpOutstanding = false;
        return false;
    }
    if (cursor.placedWithoutPointer && frame_looks > cursor.placedAt + 1) cursor.placedWithoutPointer = false;
    if (cursor.placedWithoutPointer) {
        // Over a window of ours without the focus the pointer belongs to whoever has it.
        SDL_Window* window = windowId && SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(windowId) : nullptr;
        if (!known || (window && window != SDL_GetKeyboardFocus())) return false;
    }
    int32_t x = 0, y = 0;
    ToGameSpaceUnclamped(windowId, wx, wy, &x, &y);
    if ((cursor.warpOutstanding || cursor.placedWithoutPointer) && known) {
        int32_t fromX = 0, fromY = 0;
        ToGameSpaceUnclamped(windowId, lastX, lastY, &fromX, &fromY);
        x = cursor.x + (x - fromX);
        y = cursor.y + (y - fromY);
    }
    ClampToScreen(&x, &y);
    cursor.x = x;
    cursor.y = y;
    return true;
}

void SendMouse(uint32_t message) {
    MouseHookData data{cursor.x, cursor.y};
    CallChain(HOOK_MOUSE, HC_ACTION, message, reinterpret_cast<intptr_t>(&data));
}

uint32_t ButtonMessage(uint8_t button, bool down) {
    switch (button) {
        case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default: return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    }
}

void HandKey(uint8_t vk, uint32_t flags) {
    if (Chain(HOOK_KEYBOARD).empty()) {
        // A program without keyboard hooks gets its keys as messages of its active window
        // (with Alt held: the system keys).
        bool alt = (flags & KEYFLAG_ALT) != 0;
        bool release = (flags & KEYFLAG_RELEASE) != 0;
        uint32_t message = release ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
        if (Window active = GetActiveWindow()) PostMessage(active, message, vk, intptr_t(flags));
    }
    CallChain(HOOK_KEYBOARD, HC_ACTION, vk, intptr_t(flags));
    CallChain(HOOK_CBT, HCBT_KEYSKIPPED, vk, intptr_t(flags));
}

void HandKeyEvent(uintptr_t vk, intptr_t flags) { HandKey(uint8_t(vk), uint32_t(flags)); }
void HandButtonEvent(uintptr_t message, intptr_t) { SendMouse(uint32_t(message)); }

// The presses and releases of the keys, or of the buttons, on their way to the hooks, which
// keep them as tables that a loop reads once a frame. A press counts as seen once a frame
// look has passed since it reached the hooks; a release coming before that waits, and with
// it everything of the stream behind it, so the hooks hear every event in its order. Each
// fetch hands on what may go: a key or button that went down and up between two frames is
// down for the next. Without a hook of its kind a stream waits for nothing (messages keep
// their order), and past STREAM_WAITING_MAX waiting events the oldest goes on at once.
class InputStream {
public:
    InputStream(int32_t hookType, void (*hand)(uintptr_t, intptr_t)) : hookType(hookType), hand(hand) {}

    void Add(uint8_t id, bool release, uintptr_t wParam, intptr_t lParam) {
        waiting.push_back({uint8_t(id & 0x7F), release, wParam, lParam});
        HandOn();
    }

    void HandOn() {
        const bool hooked = !Chain(hookType).empty();
        while (!waiting.empty()) {
            const Event e = waiting.front();
            Press& press = presses[e.id];
            if (hooked && e.release && press.down && frame_looks <= press.at && waiting.size() <= STREAM_WAITING_MAX)
                return;
            waiting.pop_front();
            if (e.release) {
                press.down = false;
            } else if (!press.down) {
                press.down = true;
                press.at = frame_looks;
            }
            hand(e.wParam, e.lParam);
        }
    }

private:
    static constexpr size_t STREAM_WAITING_MAX = 256;
    struct Event {
        uint8_t id;  // the 7-bit scan code, as the key table has it, or the button
        bool release;
        uintptr_t wParam;
        intptr_t lParam;
    };
    struct Press {
        bool down = false;
        uint64_t at = 0;  // frame looks when it went down
    };
    int32_t hookType;
    void (*hand)(uintptr_t, intptr_t);
    std::deque<Event> waiting;
    Press presses[128];
};

InputStream& KeyStream() {
    static InputStream stream(HOOK_KEYBOARD, HandKeyEvent);
    return stream;
}

InputStream& ButtonStream() {
    static InputStream stream(HOOK_MOUSE, HandButtonEvent);
    return stream;
}

void DispatchKey(const SDL_KeyboardEvent& key) {
    uint16_t code = ScanCodeForSdlScancode(key.keysym.scancode);
    if (code == 0) return;  // a key the PC keyboard does not have
    bool release = key.type == SDL_KEYUP;
    bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    uint8_t vk = VirtualKeyForSdlScancode(key.keysym.scancode, numLock);
    uint32_t flags = 1u | (uint32_t(code & 0xFF) << 16);
    if (code & 0x100) flags |= KEYFLAG_EXTENDED;
    if (key.keysym.mod & KMOD_ALT) flags |= KEYFLAG_ALT;
    if (release || key.repeat) flags |= KEYFLAG_PREVIOUS;
    if (release) flags |= KEYFLAG_RELEASE;
    KeyStream().Add(uint8_t(code), release, vk, intptr_t(flags));
}

}  // namespace

Hook SetInputHook(int32_t type, HookProc proc) {
    if (!KnownType(type) || !proc) return nullptr;
    if (!detail::EnsureSdl(SDL_INIT_EVENTS)) return nullptr;
    Hook hook = new HookRecord{type, proc};
    std::vector<Hook>& chain = Chain(type);
    chain.insert(chain.begin(), hook);
    return hook;
}

bool RemoveInputHook(Hook hook) {
    if (!hook) return false;
    for (int32_t type : {HOOK_KEYBOARD, HOOK_CBT, HOOK_MOUSE}) {
        std::vector<Hook>& chain = Chain(type);
        auto it = std::find(chain.begin(), chain.end(), hook);
        if (it == chain.end()) continue;
        chain.erase(it);
        delete hook;
        return true;
    }
    return false;
}

intptr_t CallNextHook(Hook hook, int32_t code, uintptr_t wParam, intptr_t lParam) {
    for (int32_t type : {HOOK_KEYBOARD, HOOK_CBT, HOOK_MOUSE}) {
        std::vector<Hook>& chain = Chain(type);
        auto it = std::find(chain.begin(), chain.end(), hook);
        if (it == chain.end()) continue;
        if (++it == chain.end()) return 0;
        return (*it)->proc(code, wParam, lParam);
    }
    return 0;
}

void SetCursorPosition(int32_t x, int32_t y) {
    cursor.placedAt = frame_looks;
    cursor.movePending = true;
    cursor.pendingX = x;
    cursor.pendingY = y;
}

void ClipCursor(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    cursor.clipped = true;
    cursor.clipX1 = std::clamp(std::min(x1, x2), 0, GAME_SPACE_WIDTH - 1);
    cursor.clipY1 = std::clamp(std::min(y1, y2), 0, GAME_SPACE_HEIGHT - 1);
    cursor.clipX2 = std::clamp(std::max(x1, x2), 0, GAME_SPACE_WIDTH);
    cursor.clipY2 = std::clamp(std::max(y1, y2), 0, GAME_SPACE_HEIGHT);
    // A cursor outside the new rectangle is brought inside, seen at the next fetch.
    int32_t x = cursor.movePending ? cursor.pendingX : cursor.x;
    int32_t y = cursor.movePending ? cursor.pendingY : cursor.y;
    int32_t cx = x, cy = y;
    ClampToScreen(&cx, &cy);
    if (cx != x || cy != y) SetCursorPosition(cx, cy);
}

void ReleaseCursorClip() { cursor.clipped = false; }

void GetCursorPosition(int32_t* x, int32_t* y) {
    if (x) *x = cursor.x;
    if (y) *y = cursor.y;
}

namespace detail {

void DispatchInputEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: DispatchKey(event.key); break;
        case SDL_MOUSEMOTION:
            if (FollowPointer(event.motion.windowID, event.motion.x, event.motion.y)) SendMouse(WM_MOUSEMOVE);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            FollowPointer(event.button.windowID, event.button.x, event.button.y);
            ButtonStream().Add(event.button.button, event.type == SDL_MOUSEBUTTONUP,
                               ButtonMessage(event.button.button, event.type == SDL_MOUSEBUTTONDOWN), 0);
            break;
        case SDL_MOUSEWHEEL: SendMouse(WM_MOUSEWHEEL); break;
        default: break;  // text events: the keyboard hook translates keys itself
    }
}

void ForgetPointer() {
    cursor.pointerKnown = false;
    cursor.warpOutstanding = false;
}

void QueueLooked(bool found) {
    if (!found && !last_look_found) ++frame_looks;
    last_look_found = found;
}

void BeforeFetch() {
    KeyStream().HandOn();
    ButtonStream().HandOn();
    if (!cursor.movePending) return;
    cursor.movePending = false;
    int32_t x = cursor.pendingX, y = cursor.pendingY;
    ClampToScreen(&x, &y);
    cursor.x = x;
    cursor.y = y;
    // Move the real pointer too when it is over one of our windows and that window has the
    // input focus.
    cursor.placedWithoutPointer = true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Window* window = SDL_GetMouseFocus();
        if (window && window == SDL_GetKeyboardFocus()) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (w > 0 && h > 0) {
                // Aim at the first window pixel of the game-space point (a window pixel is read
                // as the point its left and top edges lie in), so the move comes back as the
                // same point whatever the window's size (at least 640 x 480).
                int wx = int((int64_t(x) * w + GAME_SPACE_WIDTH - 1) / GAME_SPACE_WIDTH);
                int wy = int((int64_t(y) * h + GAME_SPACE_HEIGHT - 1) / GAME_SPACE_HEIGHT);
                cursor.placedWithoutPointer = false;
                cursor.warpOutstanding = true;
                cursor.warpWindow = SDL_GetWindowID(window);
                cursor.warpX = wx;
                cursor.warpY = wy;
                SDL_WarpMouseInWindow(window, wx, wy);
            }
        }
    }
    SendMouse(WM_MOUSEMOVE);
}

}  // namespace detail

}  // namespace platform
