// The key tables: SDL scancodes to PC set-1 scan codes and virtual keys, the keyboard
// state and the US-layout translation of keys into characters.
#include <array>
#include <cstring>

#include "platform/input.h"
#include "platform/internal.h"

namespace platform {

namespace {

constexpr uint16_t EXT = 0x100;

struct KeyEntry {
    int32_t sdl;
    uint16_t scan;  // set-1 code, EXT for E0-prefixed keys
    uint8_t vk;
    uint8_t vkNumLock = 0;  // keypad keys: the virtual key while Num Lock is on
};

// Every SDL scancode that a PC keyboard has a set-1 code for.
constexpr KeyEntry KEY_ENTRIES[] = {
    {SDL_SCANCODE_A, 0x1E, 'A'}, {SDL_SCANCODE_B, 0x30, 'B'}, {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_D, 0x20, 'D'}, {SDL_SCANCODE_E, 0x12, 'E'}, {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'}, {SDL_SCANCODE_H, 0x23, 'H'}, {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_J, 0x24, 'J'}, {SDL_SCANCODE_K, 0x25, 'K'}, {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_M, 0x32, 'M'}, {SDL_SCANCODE_N, 0x31, 'N'}, {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'}, {SDL_SCANCODE_Q, 0x10, 'Q'}, {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_S, 0x1F, 'S'}, {SDL_SCANCODE_T, 0x14, 'T'}, {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_V, 0x2F, 'V'}, {SDL_SCANCODE_W, 0x11, 'W'}, {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_Y, 0x15, 'Y'}, {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_1, 0x02, '1'}, {SDL_SCANCODE_2, 0x03, '2'}, {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'}, {SDL_SCANCODE_5, 0x06, '5'}, {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'}, {SDL_SCANCODE_8, 0x09, '8'}, {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, VK_RETURN}, {SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, 0x0E, VK_BACK}, {SDL_SCANCODE_TAB, 0x0F, VK_TAB},
    {SDL_SCANCODE_SPACE, 0x39, VK_SPACE}, {SDL_SCANCODE_MINUS, 0x0C, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, VK_OEM_PLUS}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, VK_OEM_6}, {SDL_SCANCODE_BACKSLASH, 0x2B, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, 0x2B, VK_OEM_5}, {SDL_SCANCODE_SEMICOLON, 0x27, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, VK_OEM_7}, {SDL_SCANCODE_GRAVE, 0x29, VK_OEM_3},
    {SDL_SCANCODE_COMMA, 0x33, VK_OEM_COMMA}, {SDL_SCANCODE_PERIOD, 0x34, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, VK_OEM_2}, {SDL_SCANCODE_CAPSLOCK, 0x3A, VK_CAPITAL},
    {SDL_SCANCODE_F1, 0x3B, 0x70}, {SDL_SCANCODE_F2, 0x3C, 0x71}, {SDL_SCANCODE_F3, 0x3D, 0x72},
    {SDL_SCANCODE_F4, 0x3E, 0x73}, {SDL_SCANCODE_F5, 0x3F, 0x74}, {SDL_SCANCODE_F6, 0x40, 0x75},
    {SDL_SCANCODE_F7, 0x41, 0x76}, {SDL_SCANCODE_F8, 0x42, 0x77}, {SDL_SCANCODE_F9, 0x43, 0x78},
    {SDL_SCANCODE_F10, 0x44, 0x79}, {SDL_SCANCODE_F11, 0x57, 0x7A}, {SDL_SCANCODE_F12, 0x58, 0x7B},
    {SDL_SCANCODE_PRINTSCREEN, EXT | 0x37, 0x2C}, {SDL_SCANCODE_SCROLLLOCK, 0x46, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, 0x45, VK_PAUSE},
    {SDL_SCANCODE_INSERT, EXT | 0x52, 0x2D}, {SDL_SCANCODE_HOME, EXT | 0x47, 0x24},
    {SDL_SCANCODE_PAGEUP, EXT | 0x49, 0x21}, {SDL_SCANCODE_DELETE, EXT | 0x53, 0x2E},
    {SDL_SCANCODE_END, EXT | 0x4F, 0x23}, {SDL_SCANCODE_PAGEDOWN, EXT | 0x51, 0x22},
    {SDL_SCANCODE_RIGHT, EXT | 0x4D, 0x27}, {SDL_SCANCODE_LEFT, EXT | 0x4B, 0x25},
    {SDL_SCANCODE_DOWN, EXT | 0x50, 0x28}, {SDL_SCANCODE_UP, EXT | 0x48, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, EXT | 0x45, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, EXT | 0x35, VK_DIVIDE}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, 0x4A, VK_SUBTRACT}, {SDL_SCANCODE_KP_PLUS, 0x4E, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, EXT | 0x1C, VK_RETURN},
    {SDL_SCANCODE_KP_1, 0x4F, 0x23, VK_NUMPAD0 + 1}, {SDL_SCANCODE_KP_2, 0x50, 0x28, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, 0x51, 0x22, VK_NUMPAD0 + 3}, {SDL_SCANCODE_KP_4, 0x4B, 0x25, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, 0x4C, 0x0C, VK_NUMPAD0 + 5}, {SDL_SCANCODE_KP_6, 0x4D, 0x27, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, 0x47, 0x24, VK_NUMPAD0 + 7}, {SDL_SCANCODE_KP_8, 0x48, 0x26, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, 0x49, 0x21, VK_NUMPAD0 + 9}, {SDL_SCANCODE_KP_0, 0x52, 0x2D, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0x2E, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, VK_OEM_102}, {SDL_SCANCODE_APPLICATION, EXT | 0x5D, 0x5D},
    {SDL_SCANCODE_POWER, EXT | 0x5E, 0}, {SDL_SCANCODE_KP_EQUALS, 0x59, 0x92},
    {SDL_SCANCODE_F13, 0x64, 0x7C}, {SDL_SCANCODE_F14, 0x65, 0x7D}, {SDL_SCANCODE_F15, 0x66, 0x7E},
    {SDL_SCANCODE_F16, 0x67, 0x7F}, {SDL_SCANCODE_F17, 0x68, 0x80}, {SDL_SCANCODE_F18, 0x69, 0x81},
    {SDL_SCANCODE_F19, 0x6A, 0x82}, {SDL_SCANCODE_F20, 0x6B, 0x83}, {SDL_SCANCODE_F21, 0x6C, 0x84},
    {SDL_SCANCODE_F22, 0x6D, 0x85}, {SDL_SCANCODE_F23, 0x6E, 0x86}, {SDL_SCANCODE_F24, 0x76, 0x87},
    {SDL_SCANCODE_MUTE, EXT | 0x20, 0xAD}, {SDL_SCANCODE_VOLUMEUP, EXT | 0x30, 0xAF},
    {SDL_SCANCODE_VOLUMEDOWN, EXT | 0x2E, 0xAE}, {SDL_SCANCODE_KP_COMMA, 0x7E, 0},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, 0xC1}, {SDL_SCANCODE_INTERNATIONAL2, 0x70, 0x15},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0}, {SDL_SCANCODE_INTERNATIONAL4, 0x79, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0x1D},
    {SDL_SCANCODE_LCTRL, 0x1D, VK_CONTROL}, {SDL_SCANCODE_LSHIFT, 0x2A, VK_SHIFT},
    {SDL_SCANCODE_LALT, 0x38, VK_MENU}, {SDL_SCANCODE_LGUI, EXT | 0x5B, 0x5B},
    {SDL_SCANCODE_RCTRL, EXT | 0x1D, VK_CONTROL}, {SDL_SCANCODE_RSHIFT, 0x36, VK_SHIFT},
    {SDL_SCANCODE_RALT, EXT | 0x38, VK_MENU}, {SDL_SCANCODE_RGUI, EXT | 0x5C, 0x5C},
    {SDL_SCANCODE_AUDIONEXT, EXT | 0x19, 0xB0}, {SDL_SCANCODE_AUDIOPREV, EXT | 0x10, 0xB1},
    {SDL_SCANCODE_AUDIOSTOP, EXT | 0x24, 0xB2}, {SDL_SCANCODE_AUDIOPLAY, EXT | 0x22, 0xB3},
    {SDL_SCANCODE_AUDIOMUTE, EXT | 0x20, 0xAD}, {SDL_SCANCODE_MEDIASELECT, EXT | 0x6D, 0xB5},
    {SDL_SCANCODE_WWW, EXT | 0x32, 0xAC}, {SDL_SCANCODE_MAIL, EXT | 0x6C, 0xB4},
    {SDL_SCANCODE_CALCULATOR, EXT | 0x21, 0xB7}, {SDL_SCANCODE_COMPUTER, EXT | 0x6B, 0xB6},
    {SDL_SCANCODE_AC_SEARCH, EXT | 0x65, 0xAA}, {SDL_SCANCODE_AC_HOME, EXT | 0x32, 0xAC},
    {SDL_SCANCODE_AC_BACK, EXT | 0x6A, 0xA6}, {SDL_SCANCODE_AC_FORWARD, EXT | 0x69, 0xA7},
    {SDL_SCANCODE_AC_STOP, EXT | 0x68, 0xA9}, {SDL_SCANCODE_AC_REFRESH, EXT | 0x67, 0xA8},
    {SDL_SCANCODE_AC_BOOKMARKS, EXT | 0x66, 0xAB}, {SDL_SCANCODE_SLEEP, EXT | 0x5F, 0x5F},
};

struct KeyTables {
    std::array<uint16_t, SDL_NUM_SCANCODES> scan{};
    std::array<uint8_t, SDL_NUM_SCANCODES> vk{};
    std::array<uint8_t, SDL_NUM_SCANCODES> vkNumLock{};
};

constexpr KeyTables MakeKeyTables() {
    KeyTables t;
    for (const KeyEntry& e : KEY_ENTRIES) {
        t.scan[size_t(e.sdl)] = e.scan;
        t.vk[size_t(e.sdl)] = e.vk;
        t.vkNumLock[size_t(e.sdl)] = e.vkNumLock ? e.vkNumLock : e.vk;
    }
    return t;
}

constexpr KeyTables KEY_TABLES = MakeKeyTables();

// Arrows and the keypad share their codes: only the extended flag tells them apart.
static_assert(KEY_TABLES.scan[SDL_SCANCODE_UP] == (EXT | KEY_TABLES.scan[SDL_SCANCODE_KP_8]));
static_assert(KEY_TABLES.scan[SDL_SCANCODE_ESCAPE] == 0x01 && KEY_TABLES.scan[SDL_SCANCODE_F12] == 0x58);

bool Down(const uint8_t state[256], uint8_t vk) { return (state[vk] & 0x80) != 0; }
bool Toggled(const uint8_t state[256], uint8_t vk) { return (state[vk] & 0x01) != 0; }

// Unshifted and shifted characters of the punctuation keys of the US layout.
struct Punctuation {
    uint8_t vk;
    char plain;
    char shifted;
};
constexpr Punctuation PUNCTUATION[] = {
    {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PLUS, '=', '+'},  {VK_OEM_4, '[', '{'},
    {VK_OEM_6, ']', '}'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_1, ';', ':'},
    {VK_OEM_7, '\'', '"'},     {VK_OEM_3, '`', '~'},     {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_102, '\\', '|'},
};
constexpr char SHIFTED_DIGITS[] = ")!@#$%^&*(";

int32_t TranslateUs(uint32_t vk, const uint8_t state[256]) {
    bool shift = Down(state, VK_SHIFT);
    bool ctrl = Down(state, VK_CONTROL);
    bool alt = Down(state, VK_MENU);
    if (ctrl && alt) return 0;  // no AltGr characters on this layout
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return int32_t(vk - 'A' + 1);
        bool upper = shift != Toggled(state, VK_CAPITAL);
        return int32_t(upper ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return shift ? SHIFTED_DIGITS[vk - '0'] : int32_t(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return int32_t('0' + vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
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
        if (ctrl) {
            if (vk == VK_OEM_4) return 0x1B;
            if (vk == VK_OEM_5) return 0x1C;
            if (vk == VK_OEM_6) return 0x1D;
            if (vk == VK_OEM_MINUS && shift) return 0x1F;
            return 0;
        }
        return shift ? p.shifted : p.plain;
    }
    return 0;
}

}  // namespace

uint16_t ScanCodeForSdlScancode(int32_t sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return KEY_TABLES.scan[size_t(sdlScancode)];
}

uint8_t VirtualKeyForSdlScancode(int32_t sdlScancode, bool numLock) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return numLock ? KEY_TABLES.vkNumLock[size_t(sdlScancode)] : KEY_TABLES.vk[size_t(sdlScancode)];
}

bool GetKeyboardState(uint8_t state[256]) {
    std::memset(state, 0, 256);
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys) return false;
    SDL_Keymod mods = SDL_GetModState();
    bool numLock = (mods & KMOD_NUM) != 0;
    for (int s = 0; s < count && s < SDL_NUM_SCANCODES; ++s)
        if (keys[s])
            if (uint8_t vk = VirtualKeyForSdlScancode(s, numLock)) state[vk] |= 0x80;
    if (mods & KMOD_CAPS) state[VK_CAPITAL] |= 1;
    if (numLock) state[VK_NUMLOCK] |= 1;
    if (mods & KMOD_SCROLL) state[VK_SCROLL] |= 1;
    return true;
}

int32_t TranslateKey(uint32_t virtualKey, uint32_t, const uint8_t state[256], uint16_t chars[2]) {
    if (!state || !chars || virtualKey > 0xFF) return 0;
    int32_t c = TranslateUs(virtualKey, state);
    if (c == 0) return 0;
    chars[0] = uint16_t(c);
    return 1;
}

}  // namespace platform
