// The keyboard object: while one lives, the keyboard hook keeps the key-down table by PC
// scan code (entries 0-127) and hands each key to the key callback with its character.
#pragma once
#include <cstdint>

#include "support/error_object.h"

constexpr int32_t KEYBOARD_INIT_FAILED = 201;

// scanWord: the scan code in bits 0-6, bit 7 set on a release, the extended-key flag in
// bit 8, Alt in bit 13, "was down" in bit 14 and "released" in bit 15. character: the
// character the key makes (two in one word, first in the low byte), 0 when none.
using KeyCallback = void (*)(uint16_t scanWord, uint16_t character);

class Keyboard : public ErrorObject {
public:
    Keyboard();
    ~Keyboard() override;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    const char* GetErrorString() const override;

    // The shared key-down table: entry s is 1 while the key with scan code s is down.
    uint8_t* keys = nullptr;

    static void SetKeyCallback(KeyCallback callback);
    static KeyCallback GetKeyCallback();
};

// The keyboard hook's work for one event, as the hook receives it (exposed for tests).
intptr_t KeyboardHookProc(int32_t code, uintptr_t virtualKey, intptr_t keystrokeFlags);
