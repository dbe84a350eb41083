/*
 * Tracks the keyboard through a process-wide hook and passes key events to one callback. The first
 * Keyboard clears the shared tables and installs the hooks; later ones only point at the same key
 * table, and the last to go removes the hooks. Set the callback after the first Keyboard exists,
 * since its constructor resets it.
 */
#include "support/keyboard.h"

#include <cstring>

#include "platform/input.h"
#include "support/app_window.h"

namespace {

// Shared by every keyboard of the process.
uint8_t key_table[256] = {};
uint8_t keyboard_state[256] = {};
uint16_t character_buffer[2] = {};
KeyCallback key_callback = nullptr;
int32_t keyboard_count = 0;
platform::Hook keyboard_hook = nullptr;
platform::Hook cbt_hook = nullptr;

const char* const KEYBOARD_ERRORS[2] = {"No errors have occured.", "Unable to initialize keyboard object."};

intptr_t CbtHookProc(int32_t code, uintptr_t wParam, intptr_t lParam) {
    return platform::CallNextHook(cbt_hook, code, wParam, lParam);
}

}  // namespace

intptr_t KeyboardHookProc(int32_t code, uintptr_t virtualKey, intptr_t keystrokeFlags) {
    if (code < 0) return platform::CallNextHook(keyboard_hook, code, virtualKey, keystrokeFlags);
    uint32_t flags = uint32_t(keystrokeFlags);
    // The high half holds the scan code and flag bits: flags 0xC01E0001 give scanWord 0xC01E and
    // scan 30.
    uint16_t scanWord = uint16_t(flags >> 16);
    uint32_t scan = scanWord & 127u;
    uint8_t vk = uint8_t(virtualKey);
    bool release = (flags & platform::KEYFLAG_RELEASE) != 0;
    if (!release) {
        // Bit 7 means down and bit 0 flips on each press, as a lock key needs: 0x00 becomes 0x81,
        // then 0x01 on release.
        keyboard_state[vk] = uint8_t((keyboard_state[vk] ^ 1) | 0x80);
        key_table[scan] = 1;
    } else {
        key_table[scan] = 0;
        keyboard_state[vk] &= 0x7F;
    }
    if (key_callback) {
        uint16_t character = 0;
        int32_t n = platform::TranslateKey(vk, scan, keyboard_state, character_buffer);
        if (n == 1) character = character_buffer[0];
        if (n == 2) character = uint16_t((character_buffer[0] & 0xFF) | (character_buffer[1] << 8));
        // Bit 7 is forced either way to carry press or release: 0xC01E is sent as 0xC09E on a
        // release.
        uint16_t word = release ? uint16_t(scanWord | 0x80) : uint16_t(scanWord & ~0x80);
        key_callback(word, character);
    }
    return 1;  // the key never reaches a window
}

Keyboard::Keyboard() {
    ++keyboard_count;
    GetAppWindow();
    keys = key_table;
    if (keyboard_hook || keyboard_count >= 2) return;
    std::memset(key_table, 0, sizeof key_table);
    key_callback = nullptr;
    // Seeds the lock and shift states that TranslateKey works from; if they can't be read, every
    // key starts up and unlocked.
    if (!platform::GetKeyboardState(keyboard_state)) std::memset(keyboard_state, 0, sizeof keyboard_state);
    keyboard_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, KeyboardHookProc);
    if (!keyboard_hook) {
        errorCode = KEYBOARD_INIT_FAILED;
        return;
    }
    cbt_hook = platform::SetInputHook(platform::HOOK_CBT, CbtHookProc);
    if (!cbt_hook) errorCode = KEYBOARD_INIT_FAILED;
}

Keyboard::~Keyboard() {
    if (keyboard_count > 0) --keyboard_count;
    if (keyboard_count == 0 && keyboard_hook) {
        platform::RemoveInputHook(keyboard_hook);
        platform::RemoveInputHook(cbt_hook);
        keyboard_hook = nullptr;
        cbt_hook = nullptr;
        key_callback = nullptr;
    }
}

const char* Keyboard::GetErrorString() const { return LookupErrorText(KEYBOARD_ERRORS, 2, 200, errorCode); }

void Keyboard::SetKeyCallback(KeyCallback callback) { key_callback = callback; }

KeyCallback Keyboard::GetKeyCallback() { return key_callback; }
