// Input hooks of the program's thread. Keyboard and mouse events fetched inside
// WaitingMessage/GetMessage are handed to the installed hooks (newest first; a hook passes
// an event on with CallNextHook) and never reach a window. Keys are PC set-1 scan codes;
// mouse positions are in the 640 x 480 game space.
#pragma once
#include <cstdint>

namespace platform {

// Hook kinds, numbered as the system numbers them.
enum InputHookType : int32_t {
    HOOK_KEYBOARD = 2,
    HOOK_CBT = 5,
    HOOK_MOUSE = 7,
};

// Hook codes: HC_ACTION for an event to act on; the CBT chain sees each key as it is
// taken from the queue.
constexpr int32_t HC_ACTION = 0;
constexpr int32_t HCBT_KEYSKIPPED = 7;

// Keyboard hook: wParam is the virtual key, lParam the keystroke flags:
//   bits 0-15 repeat count, 16-23 scan code, 24 extended key, 29 Alt held,
//   30 key was already down, 31 key is being released.
// Mouse hook: wParam is the mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...), lParam points
// to a MouseHookData.
using HookProc = intptr_t (*)(int32_t code, uintptr_t wParam, intptr_t lParam);

struct HookRecord;
using Hook = HookRecord*;

struct MouseHookData {
    int32_t x = 0;  // game space, 0..639
    int32_t y = 0;  // game space, 0..479
};

constexpr uint32_t KEYFLAG_EXTENDED = 1u << 24;
constexpr uint32_t KEYFLAG_ALT = 1u << 29;
constexpr uint32_t KEYFLAG_PREVIOUS = 1u << 30;
constexpr uint32_t KEYFLAG_RELEASE = 1u << 31;

constexpr uint32_t WM_MOUSEWHEEL = 0x020A;

constexpr int32_t GAME_SPACE_WIDTH = 640;
constexpr int32_t GAME_SPACE_HEIGHT = 480;

// Installs a hook for this thread; null for an unknown kind, a null procedure or when the
// event source cannot start.
Hook SetInputHook(int32_t type, HookProc proc);
bool RemoveInputHook(Hook hook);
// Passes an event to the hook after `hook` in its chain; 0 at the end of the chain.
intptr_t CallNextHook(Hook hook, int32_t code, uintptr_t wParam, intptr_t lParam);

// The PC set-1 code of an SDL scancode: the 7-bit code in bits 0-6, 0x100 for an extended
// (E0-prefixed) key; 0 for keys without one.
uint16_t ScanCodeForSdlScancode(int32_t sdlScancode);
// The virtual key of an SDL scancode (the keypad digits depend on Num Lock); 0 if none.
uint8_t VirtualKeyForSdlScancode(int32_t sdlScancode, bool numLock);

// Virtual keys the translation and the callers name.
enum VirtualKey : uint8_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F4 = 0x73,
    VK_F10 = 0x79,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

// The keyboard state by virtual key as the system holds it now (bit 7 down, bit 0 toggled
// for the lock keys); false when there is no keyboard to ask.
bool GetKeyboardState(uint8_t state[256]);
// Translates a key into characters with the US layout and the given keyboard state.
// Returns the number of characters written to chars (0, 1 or 2).
int32_t TranslateKey(uint32_t virtualKey, uint32_t scanCode, const uint8_t state[256], uint16_t chars[2]);

// Moves the cursor (game space); the move takes effect at the next fetch, where the mouse
// hooks see it as a move.
void SetCursorPosition(int32_t x, int32_t y);
// Confines the cursor to columns x1..x2-1 and rows y1..y2-1 of the game space.
void ClipCursor(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void ReleaseCursorClip();
// The cursor position as of the last fetch.
void GetCursorPosition(int32_t* x, int32_t* y);

}  // namespace platform
