// The mouse object: while one lives, the mouse hook keeps the cursor position (640 x 480
// game space) and the button bits.
#pragma once
#include <cstdint>

#include "support/error_object.h"

constexpr int32_t MOUSE_INIT_FAILED = 501;

enum MouseButtonBits : uint32_t { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };

// code: the button bit, with 0x80 added on a press (left down 0x81, left up 0x01 ...).
using MouseButtonCallback = void (*)(uint32_t code);

class Mouse : public ErrorObject {
public:
    Mouse();
    ~Mouse() override;
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    const char* GetErrorString() const override;

    // As of the last message fetch.
    static uint32_t GetMouseButtons();
    static int32_t GetMouseX();
    static int32_t GetMouseY();
    // Moves the cursor; the hook sees the move at the next message fetch.
    static void SetMousePosition(int32_t x, int32_t y);
    // Confines the cursor to columns x1..x2-1 and rows y1..y2-1.
    static void ClipMouse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static void SetMouseButtonCallback(MouseButtonCallback callback);
    static MouseButtonCallback GetMouseButtonCallback();
};

// The mouse hook's work for one event (exposed for tests).
intptr_t MouseHookProc(int32_t code, uintptr_t message, intptr_t data);
