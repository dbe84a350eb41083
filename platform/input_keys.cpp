// The key tables: SDL scancodes to PC set-1 scan codes and virtual keys, the keyboard
// state and the US-layout translation of keys into characters.
#include <array>
#include <cstring>

#include "platform/input.h"
#include "platform/internal.h"
#include "platform/scan_code.h"

namespace platform {

namespace {

// Turns SDL's view of the keyboard into the PC's: an SDL scancode becomes a set-1 scan code and a
// virtual key, and a virtual key with a 256-byte state becomes a character. One list of key rows
// is unfolded at compile time into arrays indexed by SDL scancode, which the two lookup functions
// read after a bounds check. GetKeyboardState runs the held keys through the same lookup, so its
// result is indexed by the very virtual keys that TranslateKey tests for Shift, Ctrl, Alt and Caps
// Lock.
constexpr uint16_t EXT = SCAN_EXTENDED;

// One row of the key list. Two SDL scancodes may carry the same codes, as the non-US hash key and
// the backslash key do, so the list maps one way only, from SDL to the PC.
struct KeyEntry {
    int32_t sdl;
    uint16_t scan;  // set-1 code, EXT for E0-prefixed keys
    // 0 where the row gives a scan code but no virtual key, as for the power key; GetKeyboardState
    // leaves such a key out.
    uint8_t vk;
    uint8_t vkNumLock = 0;  // keypad keys: the virtual key while Num Lock is on
};

// clang-format off
// Every SDL scancode that a PC keyboard has a set-1 code for.
constexpr KeyEntry KEY_ENTRIES[] = {
    {SDL_SCANCODE_A, SCAN_A, 'A'}, {SDL_SCANCODE_B, SCAN_B, 'B'}, {SDL_SCANCODE_C, SCAN_C, 'C'},
    {SDL_SCANCODE_D, SCAN_D, 'D'}, {SDL_SCANCODE_E, SCAN_E, 'E'}, {SDL_SCANCODE_F, SCAN_F, 'F'},
    {SDL_SCANCODE_G, SCAN_G, 'G'}, {SDL_SCANCODE_H, SCAN_H, 'H'}, {SDL_SCANCODE_I, SCAN_I, 'I'},
    {SDL_SCANCODE_J, SCAN_J, 'J'}, {SDL_SCANCODE_K, SCAN_K, 'K'}, {SDL_SCANCODE_L, SCAN_L, 'L'},
    {SDL_SCANCODE_M, SCAN_M, 'M'}, {SDL_SCANCODE_N, SCAN_N, 'N'}, {SDL_SCANCODE_O, SCAN_O, 'O'},
    {SDL_SCANCODE_P, SCAN_P, 'P'}, {SDL_SCANCODE_Q, SCAN_Q, 'Q'}, {SDL_SCANCODE_R, SCAN_R, 'R'},
    {SDL_SCANCODE_S, SCAN_S, 'S'}, {SDL_SCANCODE_T, SCAN_T, 'T'}, {SDL_SCANCODE_U, SCAN_U, 'U'},
    {SDL_SCANCODE_V, SCAN_V, 'V'}, {SDL_SCANCODE_W, SCAN_W, 'W'}, {SDL_SCANCODE_X, SCAN_X, 'X'},
    {SDL_SCANCODE_Y, SCAN_Y, 'Y'}, {SDL_SCANCODE_Z, SCAN_Z, 'Z'},
    {SDL_SCANCODE_1, SCAN_1, '1'}, {SDL_SCANCODE_2, SCAN_2, '2'}, {SDL_SCANCODE_3, SCAN_3, '3'},
    {SDL_SCANCODE_4, SCAN_4, '4'}, {SDL_SCANCODE_5, SCAN_5, '5'}, {SDL_SCANCODE_6, SCAN_6, '6'},
    {SDL_SCANCODE_7, SCAN_7, '7'}, {SDL_SCANCODE_8, SCAN_8, '8'}, {SDL_SCANCODE_9, SCAN_9, '9'},
    {SDL_SCANCODE_0, SCAN_0, '0'},
    {SDL_SCANCODE_RETURN, SCAN_RETURN, VK_RETURN}, {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, SCAN_BACKSPACE, VK_BACK}, {SDL_SCANCODE_TAB, SCAN_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, SCAN_SPACE, VK_SPACE}, {SDL_SCANCODE_MINUS, SCAN_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, SCAN_EQUALS, VK_OEM_PLUS}, {SDL_SCANCODE_LEFTBRACKET, SCAN_LEFT_BRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, SCAN_RIGHT_BRACKET, VK_OEM_6}, {SDL_SCANCODE_BACKSLASH, SCAN_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, SCAN_BACKSLASH, VK_OEM_5}, {SDL_SCANCODE_SEMICOLON, SCAN_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, SCAN_APOSTROPHE, VK_OEM_7}, {SDL_SCANCODE_GRAVE, SCAN_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, SCAN_COMMA, VK_OEM_COMMA}, {SDL_SCANCODE_PERIOD, SCAN_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, SCAN_SLASH, VK_OEM_2}, {SDL_SCANCODE_CAPSLOCK, SCAN_CAPS_LOCK, VK_CAPITAL},
    {SDL_SCANCODE_F1, SCAN_F1, 0x70}, {SDL_SCANCODE_F2, SCAN_F2, 0x71}, {SDL_SCANCODE_F3, SCAN_F3, 0x72},
    {SDL_SCANCODE_F4, SCAN_F4, 0x73}, {SDL_SCANCODE_F5, SCAN_F5, 0x74}, {SDL_SCANCODE_F6, SCAN_F6, 0x75},
    {SDL_SCANCODE_F7, SCAN_F7, 0x76}, {SDL_SCANCODE_F8, SCAN_F8, 0x77}, {SDL_SCANCODE_F9, SCAN_F9, 0x78},
    {SDL_SCANCODE_F10, SCAN_F10, 0x79}, {SDL_SCANCODE_F11, SCAN_F11, 0x7A}, {SDL_SCANCODE_F12, SCAN_F12, 0x7B},
    {SDL_SCANCODE_PRINTSCREEN, EXT | SCAN_PRINT_SCREEN, 0x2C}, {SDL_SCANCODE_SCROLLLOCK, SCAN_SCROLL_LOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, SCAN_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, EXT | SCAN_INSERT, 0x2D}, {SDL_SCANCODE_HOME, EXT | SCAN_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, EXT | SCAN_PAGE_UP, 0x21}, {SDL_SCANCODE_DELETE, EXT | SCAN_DELETE, 0x2E},
    {SDL_SCANCODE_END, EXT | SCAN_END, 0x23}, {SDL_SCANCODE_PAGEDOWN, EXT | SCAN_PAGE_DOWN, 0x22},
    {SDL_SCANCODE_RIGHT, EXT | SCAN_RIGHT, 0x27}, {SDL_SCANCODE_LEFT, EXT | SCAN_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, EXT | SCAN_DOWN, 0x28}, {SDL_SCANCODE_UP, EXT | SCAN_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, EXT | SCAN_NUM_LOCK, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, EXT | SCAN_KEYPAD_DIVIDE, VK_DIVIDE}, {SDL_SCANCODE_KP_MULTIPLY, SCAN_KEYPAD_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, SCAN_KEYPAD_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PLUS, SCAN_KEYPAD_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, EXT | SCAN_KEYPAD_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_1, SCAN_KEYPAD_1, 0x23, VK_NUMPAD0 + 1}, {SDL_SCANCODE_KP_2, SCAN_KEYPAD_2, 0x28, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, SCAN_KEYPAD_3, 0x22, VK_NUMPAD0 + 3}, {SDL_SCANCODE_KP_4, SCAN_KEYPAD_4, 0x25, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, SCAN_KEYPAD_5, 0x0C, VK_NUMPAD0 + 5}, {SDL_SCANCODE_KP_6, SCAN_KEYPAD_6, 0x27, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, SCAN_KEYPAD_7, 0x24, VK_NUMPAD0 + 7}, {SDL_SCANCODE_KP_8, SCAN_KEYPAD_8, 0x26, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, SCAN_KEYPAD_9, 0x21, VK_NUMPAD0 + 9}, {SDL_SCANCODE_KP_0, SCAN_KEYPAD_0, 0x2D, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, SCAN_KEYPAD_PERIOD, 0x2E, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, SCAN_NON_US_BACKSLASH, VK_OEM_102}, {SDL_SCANCODE_APPLICATION, EXT | SCAN_APPLICATION, 0x5D},
    {SDL_SCANCODE_POWER, EXT | SCAN_POWER, 0}, {SDL_SCANCODE_KP_EQUALS, SCAN_KEYPAD_EQUALS, 0x92},
    {SDL_SCANCODE_F13, SCAN_F13, 0x7C}, {SDL_SCANCODE_F14, SCAN_F14, 0x7D}, {SDL_SCANCODE_F15, SCAN_F15, 0x7E},
    {SDL_SCANCODE_F16, SCAN_F16, 0x7F}, {SDL_SCANCODE_F17, SCAN_F17, 0x80}, {SDL_SCANCODE_F18, SCAN_F18, 0x81},
    {SDL_SCANCODE_F19, SCAN_F19, 0x82}, {SDL_SCANCODE_F20, SCAN_F20, 0x83}, {SDL_SCANCODE_F21, SCAN_F21, 0x84},
    {SDL_SCANCODE_F22, SCAN_F22, 0x85}, {SDL_SCANCODE_F23, SCAN_F23, 0x86}, {SDL_SCANCODE_F24, SCAN_F24, 0x87},
    {SDL_SCANCODE_MUTE, EXT | SCAN_MUTE, 0xAD}, {SDL_SCANCODE_VOLUMEUP, EXT | SCAN_VOLUME_UP, 0xAF},
    {SDL_SCANCODE_VOLUMEDOWN, EXT | SCAN_VOLUME_DOWN, 0xAE}, {SDL_SCANCODE_KP_COMMA, SCAN_KEYPAD_COMMA, 0},
    {SDL_SCANCODE_INTERNATIONAL1, SCAN_INTERNATIONAL1, 0xC1}, {SDL_SCANCODE_INTERNATIONAL2, SCAN_INTERNATIONAL2, 0x15},
    {SDL_SCANCODE_INTERNATIONAL3, SCAN_INTERNATIONAL3, 0}, {SDL_SCANCODE_INTERNATIONAL4, SCAN_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, SCAN_INTERNATIONAL5, 0x1D},
    {SDL_SCANCODE_LCTRL, SCAN_LEFT_CONTROL, VK_CONTROL}, {SDL_SCANCODE_LSHIFT, SCAN_LEFT_SHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, SCAN_LEFT_ALT, VK_MENU}, {SDL_SCANCODE_LGUI, EXT | SCAN_LEFT_WINDOWS, 0x5B},
    {SDL_SCANCODE_RCTRL, EXT | SCAN_RIGHT_CONTROL, VK_CONTROL}, {SDL_SCANCODE_RSHIFT, SCAN_RIGHT_SHIFT, VK_SHIFT},
    {SDL_SCANCODE_RALT, EXT | SCAN_RIGHT_ALT, VK_MENU}, {SDL_SCANCODE_RGUI, EXT | SCAN_RIGHT_WINDOWS, 0x5C},
    {SDL_SCANCODE_AUDIONEXT, EXT | SCAN_MEDIA_NEXT, 0xB0}, {SDL_SCANCODE_AUDIOPREV, EXT | SCAN_MEDIA_PREVIOUS, 0xB1},
    {SDL_SCANCODE_AUDIOSTOP, EXT | SCAN_MEDIA_STOP, 0xB2}, {SDL_SCANCODE_AUDIOPLAY, EXT | SCAN_MEDIA_PLAY, 0xB3},
    {SDL_SCANCODE_AUDIOMUTE, EXT | SCAN_MUTE, 0xAD}, {SDL_SCANCODE_MEDIASELECT, EXT | SCAN_MEDIA_SELECT, 0xB5},
    {SDL_SCANCODE_WWW, EXT | SCAN_BROWSER_HOME, 0xAC}, {SDL_SCANCODE_MAIL, EXT | SCAN_MAIL, 0xB4},
    {SDL_SCANCODE_CALCULATOR, EXT | SCAN_CALCULATOR, 0xB7}, {SDL_SCANCODE_COMPUTER, EXT | SCAN_MY_COMPUTER, 0xB6},
    {SDL_SCANCODE_AC_SEARCH, EXT | SCAN_BROWSER_SEARCH, 0xAA}, {SDL_SCANCODE_AC_HOME, EXT | SCAN_BROWSER_HOME, 0xAC},
    {SDL_SCANCODE_AC_BACK, EXT | SCAN_BROWSER_BACK, 0xA6}, {SDL_SCANCODE_AC_FORWARD, EXT | SCAN_BROWSER_FORWARD, 0xA7},
    {SDL_SCANCODE_AC_STOP, EXT | SCAN_BROWSER_STOP, 0xA9}, {SDL_SCANCODE_AC_REFRESH, EXT | SCAN_BROWSER_REFRESH, 0xA8},
    {SDL_SCANCODE_AC_BOOKMARKS, EXT | SCAN_BROWSER_FAVOURITES, 0xAB}, {SDL_SCANCODE_SLEEP, EXT | SCAN_SLEEP, 0x5F},
};
// clang-format on

struct KeyTables {
    // The zero initialisers carry meaning: a scancode without a row keeps 0, the "no such key"
    // answer of the lookups.
    std::array<uint16_t, SDL_NUM_SCANCODES> scan{};
    std::array<uint8_t, SDL_NUM_SCANCODES> vk{};
    // Filled for every row, not just the keypad, so a lookup with Num Lock on needs no second
    // table.
    std::array<uint8_t, SDL_NUM_SCANCODES> vkNumLock{};
};

// Spreads the rows over arrays indexed by SDL scancode, so a lookup is one array read instead of a
// search. Rows may stand in any order, but if two named the same scancode the later one would win.
constexpr KeyTables MakeKeyTables() {
    KeyTables t;
    for (const KeyEntry& e : KEY_ENTRIES) {
        t.scan[size_t(e.sdl)] = e.scan;
        t.vk[size_t(e.sdl)] = e.vk;
        // A row without a Num Lock key uses its plain one in both states: keypad 8 gives 0x26 in
        // vk and 0x68 here, while 'A' gives 0x41 in both.
        t.vkNumLock[size_t(e.sdl)] = e.vkNumLock ? e.vkNumLock : e.vk;
    }
    return t;
}

// Being constexpr, the tables are built by the compiler; a row whose scancode lies outside the
// arrays stops the build instead of writing past them.
constexpr KeyTables KEY_TABLES = MakeKeyTables();

// Arrows and the keypad share their codes: only the extended flag tells them apart.
static_assert(KEY_TABLES.scan[SDL_SCANCODE_UP] == (EXT | KEY_TABLES.scan[SDL_SCANCODE_KP_8]));
// Spot checks that rows land at their own scancode and that plain keys carry no extended flag.
static_assert(KEY_TABLES.scan[SDL_SCANCODE_ESCAPE] == SCAN_ESCAPE && KEY_TABLES.scan[SDL_SCANCODE_F12] == SCAN_F12);

// Tests bit 7 alone, so a lock key that is switched on but not held does not count as down.
bool Down(const uint8_t state[256], uint8_t vk) { return (state[vk] & 0x80) != 0; }
// Bit 0 is the lock state, independent of whether the key is held: a held Caps Lock that is on
// reads 0x81.
bool Toggled(const uint8_t state[256], uint8_t vk) { return (state[vk] & 0x01) != 0; }

// Unshifted and shifted characters of the punctuation keys of the US layout.
struct Punctuation {
    // The search key. Each virtual key has one row, so the first match in TranslateUs is the only
    // one.
    uint8_t vk;
    char plain;
    char shifted;
};
// The backslash key and the extra non-US key give the same two characters, but only the first has
// a control character in TranslateUs.
constexpr Punctuation PUNCTUATION[] = {
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'},   {VK_OEM_4, '[', '{'},  {VK_OEM_6, ']', '}'},
    {VK_OEM_5, '\\', '|'},    {VK_OEM_1, ';', ':'},      {VK_OEM_7, '\'', '"'}, {VK_OEM_3, '`', '~'},
    {VK_OEM_COMMA, ',', '<'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},  {VK_OEM_102, '\\', '|'},
};
// Indexed by the digit itself, so it starts with the character above 0: Shift+2 reads index 2,
// '@'.
constexpr char SHIFTED_DIGITS[] = ")!@#$%^&*(";

// Gives the character for a key, or 0 for none. Letters, digits and keypad digits are ranges and
// come first, then single keys, then the punctuation table. Alt alone changes nothing; it matters
// only together with Ctrl.
int32_t TranslateUs(uint32_t vk, const uint8_t state[256]) {
    bool shift = Down(state, VK_SHIFT);
    bool ctrl = Down(state, VK_CONTROL);
    bool alt = Down(state, VK_MENU);
    if (ctrl && alt) return 0;  // no AltGr characters on this layout
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the ASCII control characters 1 to 26: Ctrl+C is 'C' - 'A' + 1 =
        // 3. Shift and Caps Lock play no part.
        if (ctrl) return int32_t(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
        // small letter. Caps Lock is looked at for letters only.
        bool upper = shift != Toggled(state, VK_CAPITAL);
        return int32_t(upper ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return shift ? SHIFTED_DIGITS[vk - '0'] : int32_t(vk);
    }
    // These keys arrive only while Num Lock is on. With it off, keypad 8 comes as 0x26, the same
    // as the up arrow, and ends at the final return with no character.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return int32_t('0' + vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        // Ctrl+Return gives a line feed, plain Return a carriage return. Both Return keys share
        // this virtual key, so the keypad's Enter behaves the same.
        case VK_RETURN: return ctrl ? '\n' : '\r';
        case VK_BACK: return ctrl ? 0x7F : 0x08;
        case VK_TAB: return ctrl ? 0 : '\t';
        case VK_ESCAPE: return 0x1B;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        default: break;
    }
    for (const Punctuation& p : PUNCTUATION) {
        if (p.vk != vk) continue;
        // With Ctrl held a punctuation key never gives its printed character: it gives one of the
        // control characters below or nothing.
        if (ctrl) {
            if (vk == VK_OEM_4) return 0x1B;
            if (vk == VK_OEM_5) return 0x1C;
            if (vk == VK_OEM_6) return 0x1D;
            // This control character belongs to the underscore, so it needs Shift as well;
            // Ctrl+minus without Shift gives nothing.
            if (vk == VK_OEM_MINUS && shift) return 0x1F;
            return 0;
        }
        return shift ? p.shifted : p.plain;
    }
    // Arrows, function keys, the modifiers themselves and other keys without a character end here.
    return 0;
}

}  // namespace

// The range check keeps a negative or too large scancode from reading outside the table; such a
// value gets the same 0 as a key without a code.
uint16_t ScanCodeForSdlScancode(int32_t sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return KEY_TABLES.scan[size_t(sdlScancode)];
}

// numLock picks the table, and only keypad digits and the keypad period differ: keypad 1 is 0x61
// with it on and 0x23, the End key, with it off.
uint8_t VirtualKeyForSdlScancode(int32_t sdlScancode, bool numLock) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return numLock ? KEY_TABLES.vkNumLock[size_t(sdlScancode)] : KEY_TABLES.vk[size_t(sdlScancode)];
}

// Rebuilds the whole array from SDL's scancode-indexed key list on each call. Left and right
// Shift, Ctrl and Alt share one virtual key each, so holding either side marks it down.
bool GetKeyboardState(uint8_t state[256]) {
    // Cleared before the checks, so on failure the caller gets a keyboard with nothing held, not
    // old contents.
    std::memset(state, 0, 256);
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys) return false;
    SDL_Keymod mods = SDL_GetModState();
    bool numLock = (mods & KMOD_NUM) != 0;
    // Bounded by SDL's count as well as the table size, since the key list belongs to SDL and is
    // only count entries long.
    for (int s = 0; s < count && s < SDL_NUM_SCANCODES; ++s)
        if (keys[s])
            if (uint8_t vk = VirtualKeyForSdlScancode(s, numLock)) state[vk] |= 0x80;
    // The lock bits are or-ed in, so a lock key that is also held keeps its down bit.
    if (mods & KMOD_CAPS) state[VK_CAPITAL] |= 1;
    if (numLock) state[VK_NUMLOCK] |= 1;
    if (mods & KMOD_SCROLL) state[VK_SCROLL] |= 1;
    return true;
}

// Wraps TranslateUs for callers that expect a count and a buffer. This layout has no dead keys, so
// one key gives at most one character.
int32_t TranslateKey(uint32_t virtualKey, uint32_t, const uint8_t state[256], uint16_t chars[2]) {
    // Virtual keys are one byte wide; larger values are refused rather than compared with the
    // tables.
    if (!state || !chars || virtualKey > 0xFF) return 0;
    int32_t c = TranslateUs(virtualKey, state);
    // 0 doubles as "no character", so a NUL is never reported and chars stays untouched.
    if (c == 0) return 0;
    chars[0] = uint16_t(c);
    return 1;
}

}  // namespace platform
