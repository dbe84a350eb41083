/*
 * Tracks the mouse through one platform hook and answers queries from what the hook last stored.
 * The first Mouse object installs MouseHookProc, which writes the shared position and button bits
 * and then calls the button callback. The static getters read those values without asking the
 * platform. The count of living objects decides when the hook is removed.
 */
#include "support/mouse.h"

#include "platform/input.h"
#include "platform/messages.h"
#include "support/app_window.h"

namespace {

int32_t mouse_x = 0;
int32_t mouse_y = 0;
uint32_t mouse_buttons = 0;
MouseButtonCallback button_callback = nullptr;
int32_t mouse_count = 0;
platform::Hook mouse_hook = nullptr;

const char* const MOUSE_ERRORS[2] = {"No errors have occured.", "Unable to initialize mouse handler."};

// Bit and callback code of a button message; 0 for everything else.
uint32_t ButtonCode(uintptr_t message) {
    switch (message) {
        case platform::WM_LBUTTONDOWN: return 0x81;
        case platform::WM_LBUTTONUP: return 0x01;
        case platform::WM_RBUTTONDOWN: return 0x82;
        case platform::WM_RBUTTONUP: return 0x02;
        case platform::WM_MBUTTONDOWN: return 0x84;
        case platform::WM_MBUTTONUP: return 0x04;
        default: return 0;
    }
}

}  // namespace

intptr_t MouseHookProc(int32_t code, uintptr_t message, intptr_t data) {
    // A negative code is passed on unprocessed, as the hook convention demands.
    if (code < 0) return platform::CallNextHook(mouse_hook, code, message, data);
    if (const auto* point = reinterpret_cast<const platform::MouseHookData*>(data)) {
        mouse_x = point->x;
        mouse_y = point->y;
    }
    // The bits change before the callback runs, so a callback that asks GetMouseButtons sees the
    // new state. Left down, 0x81, sets MOUSE_LEFT; left up, 0x01, clears it.
    if (uint32_t c = ButtonCode(message)) {
        if (c & 0x80)
            mouse_buttons |= c & 7u;
        else
            mouse_buttons &= ~c;
        if (button_callback) button_callback(c);
    }
    return 1;  // mouse messages never reach a window
}

Mouse::Mouse() {
    ++mouse_count;
    errorCode = MOUSE_INIT_FAILED;
    // Only the first living object tries to install the hook. The position is read once here
    // because the hook reports nothing until an event arrives.
    if (!mouse_hook && mouse_count < 2) {
        mouse_hook = platform::SetInputHook(platform::HOOK_MOUSE, MouseHookProc);
        platform::GetCursorPosition(&mouse_x, &mouse_y);
    }
    if (!mouse_hook) return;
    if (platform::Window window = GetAppWindow()) platform::SetFocus(window);
    errorCode = 0;
}

Mouse::~Mouse() {
    if (mouse_count > 0) --mouse_count;
    if (mouse_count == 0 && mouse_hook) {
        platform::RemoveInputHook(mouse_hook);
        mouse_hook = nullptr;
        platform::ReleaseCursorClip();
    }
}

const char* Mouse::GetErrorString() const { return LookupErrorText(MOUSE_ERRORS, 2, 500, errorCode); }

uint32_t Mouse::GetMouseButtons() { return mouse_buttons; }
int32_t Mouse::GetMouseX() { return mouse_x; }
int32_t Mouse::GetMouseY() { return mouse_y; }
void Mouse::SetMousePosition(int32_t x, int32_t y) { platform::SetCursorPosition(x, y); }
void Mouse::ClipMouse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { platform::ClipCursor(x1, y1, x2, y2); }
void Mouse::SetMouseButtonCallback(MouseButtonCallback callback) { button_callback = callback; }
MouseButtonCallback Mouse::GetMouseButtonCallback() { return button_callback; }
