/*
 * Keeps one application window per process, created hidden, and makes short-lived utility windows
 * from two further window classes. GetAppWindow is the gate for the palette and dither calls: it
 * yields a window, and they then talk to it by message, falling back on the static variables here
 * when there is none. The window procedures answer those messages from the same static variables.
 * Utility windows recorded in a list stay until DestroyUtilityWindows, which also ends their
 * class, while the message pump makes and destroys its own pair within one call.
 */
#include "support/app_window.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/system.h"
#include "support/node_list.h"

namespace {

constexpr int OFF_SCREEN = 3170;
constexpr int SMALL_SIZE = 40;

const char* const APP_CLASS_PREFIX = "KestoLibraryApplicationWindow1";
const char* const UTILITY_A_PREFIX = "KestoLibraryUtilityClassAlpha1";
const char* const UTILITY_B_PREFIX = "KestoLibraryUtilityClassBravo2";

// A window class name built on first use. The text stays null until then and is owned here, so
// pointers handed out die with FreeClassName.
struct ClassName {
    char* text = nullptr;
    const char* prefix;
    bool withTick;
};

ClassName app_class{nullptr, APP_CLASS_PREFIX, false};
ClassName utility_a{nullptr, UTILITY_A_PREFIX, true};
ClassName utility_b{nullptr, UTILITY_B_PREFIX, true};

// The built name is kept because registering, creating and unregistering must all use the same
// string, and the tick count would differ on a second build. If the allocation fails the bare
// prefix serves, nothing is cached, and the next call tries again.
const char* BuildClassName(ClassName& name) {
    if (name.text) return name.text;
    name.text = new (std::nothrow) char[128];
    if (!name.text) return name.prefix;
    if (name.withTick)
        std::snprintf(name.text, 128, "%s%uA%u", name.prefix, platform::GetTickCount(), platform::GetProcessId());
    else
        std::snprintf(name.text, 128, "%sA%u", name.prefix, platform::GetProcessId());
    return name.text;
}

// Resetting to null makes the next BuildClassName call compose a new name.
void FreeClassName(ClassName& name) {
    delete[] name.text;
    name.text = nullptr;
}

// Builds 256 RGB triples of one byte per channel: greys at 0-19, the colour cube from 20, white
// filler, then the pure colours at 249-255.
constexpr std::array<uint8_t, 768> MakeInitialPalette() {
    std::array<uint8_t, 768> pal{};
    auto set = [&pal](int i, int r, int g, int b) {
        pal[i * 3] = uint8_t(r);
        pal[i * 3 + 1] = uint8_t(g);
        pal[i * 3 + 2] = uint8_t(b);
    };
    for (int i = 0; i < 16; ++i) set(i, i * 16, i * 16, i * 16);
    const int greys[4] = {24, 40, 88, 104};
    for (int i = 0; i < 4; ++i) set(16 + i, greys[i], greys[i], greys[i]);
    // The cube, without black, white and the six pure colours, which stand elsewhere.
    int slot = 20;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                // A corner of the cube has every channel at 0 or 5. Leaving out those 8 of 216
                // colours gives 208 entries, slots 20 to 227, so the white filler takes 228 to
                // 248. The first entry kept is (0, 0, 1), stored as 0, 0, 51.
                bool pure = (r == 0 || r == 5) && (g == 0 || g == 5) && (b == 0 || b == 5);
                if (!pure) set(slot++, r * 51, g * 51, b * 51);
            }
    while (slot < 249) set(slot++, 255, 255, 255);
    set(249, 255, 0, 0);
    set(250, 0, 255, 0);
    set(251, 255, 255, 0);
    set(252, 0, 0, 255);
    set(253, 255, 0, 255);
    set(254, 0, 255, 255);
    set(255, 255, 255, 255);
    return pal;
}

// Constant-initialised, so it is ready before any static constructor asks for it.
constinit std::array<uint8_t, 768> shared_palette = MakeInitialPalette();
int32_t dither_mode = 0;
int32_t window_mode = 0;
platform::Window app_window = nullptr;

intptr_t AppWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case WM_CREATE:
        case WM_SIZE:
        case WM_KEYDOWN:
        case WM_PAINT: return 0;
        // In a nonzero window mode the erase is reported as done, so no default background is
        // painted.
        case WM_ERASEBKGND: return window_mode ? 1 : DefWindowProc(window, message, wParam, lParam);
        case WM_SETCURSOR: return window_mode ? 0 : DefWindowProc(window, message, wParam, lParam);
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_PRINT:
        case WM_PRINTCLIENT: return 0;
        // The answer is a raw pointer, which is meaningful only within this process; the process
        // id in the class name keeps the lookup to it.
        case WM_GETSHAREDPALETTE: return reinterpret_cast<intptr_t>(shared_palette.data());
        // One message both reads and writes: a nonzero lParam stores wParam first, and either way
        // the current mode is the answer.
        case WM_DITHERMODE:
            if (lParam) dither_mode = int32_t(wParam);
            return dither_mode;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

intptr_t UtilityWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case 0x41:
        case 0x85:  // WM_NCPAINT
        case 0xA0:  // WM_NCMOUSEMOVE
        case 0xA1:  // WM_NCLBUTTONDOWN
        case 0xA4:  // WM_NCRBUTTONDOWN
        case 0xA7:  // WM_NCMBUTTONDOWN
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_PAINT: return 0;
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

struct UtilityWindowRecord : ListNode {
    platform::Window window = nullptr;
};

// A function-local static is constructed at its first use, so the list is ready whenever a caller
// asks for it.
NodeList& UtilityWindows() {
    static NodeList list;
    return list;
}

// The list takes the record over; DestroyUtilityWindows deletes it. Pushing at the front means the
// newest window is destroyed first.
void RecordUtilityWindow(platform::Window window) {
    auto* record = new UtilityWindowRecord;
    record->window = window;
    UtilityWindows().PushFront(record);
}

struct UtilityListCleanup {
    ~UtilityListCleanup() { UtilityWindows().UnlinkAll(); }
} utility_list_cleanup;

// Checking first lets callers ask before every window they make without registering the class
// twice.
bool EnsureClass(const char* name, platform::WindowProc proc) {
    return platform::IsWindowClassRegistered(name) || platform::RegisterWindowClass(name, proc);
}

platform::Window MakePopup(const char* className, uint32_t exStyle, bool visible, platform::Window owner, int size) {
    platform::WindowDesc desc;
    desc.className = className;
    desc.style = platform::WS_POPUP | (visible ? platform::WS_VISIBLE : 0);
    desc.exStyle = exStyle;
    desc.x = desc.y = OFF_SCREEN;
    desc.width = desc.height = size;
    desc.owner = owner;
    return platform::CreateWindow(desc);
}

}  // namespace

const char* GetAppWindowClassName() { return BuildClassName(app_class); }
const char* GetUtilityClassNameA() { return BuildClassName(utility_a); }
const char* GetUtilityClassNameB() { return BuildClassName(utility_b); }

// Tries the cached handle, then a window of the same class name, then creates one. The cached
// handle is tested each time because the window may have been destroyed since. The name holds no
// tick count, so every build of it in this process matches and the search can succeed.
platform::Window GetAppWindow() {
    if (platform::IsWindow(app_window)) return app_window;
    const char* name = GetAppWindowClassName();
    app_window = platform::FindWindow(name);
    if (app_window) {
        platform::SetApplicationWindow(app_window);
        return app_window;
    }
    if (!EnsureClass(name, AppWndProc)) return nullptr;
    platform::WindowDesc desc;
    desc.className = name;
    // Hidden until the render driver opens its display on it; an SDL window that showed
    // itself off screen would still appear on some desktops.
    desc.style = platform::WS_POPUP;
    desc.x = desc.y = OFF_SCREEN;
    desc.width = desc.height = SMALL_SIZE;
    desc.native = true;
    app_window = platform::CreateWindow(desc);
    platform::SetApplicationWindow(app_window);
    return app_window;
}

// Asking by message returns the palette of whichever procedure serves the window, which matters
// when GetAppWindow found the window rather than made it.
uint8_t* GetSharedPalette() {
    platform::Window window = GetAppWindow();
    if (!window) return shared_palette.data();
    return reinterpret_cast<uint8_t*>(platform::SendMessage(window, WM_GETSHAREDPALETTE, 0, 0));
}

// Needs 768 readable bytes; null leaves the palette as it is. The array is overwritten in place,
// so pointers to it stay valid.
void SetSharedPalette(const uint8_t* palette) {
    if (palette) std::memcpy(shared_palette.data(), palette, shared_palette.size());
}

int32_t GetDitherMode() {
    platform::Window window = GetAppWindow();
    if (!window) return dither_mode;
    return int32_t(platform::SendMessage(window, WM_DITHERMODE, 0, 0));
}

// The variable is set first so the mode holds even without a window. A mode of -1 widens to all
// ones in wParam and narrows back to -1 in AppWndProc.
void SetDitherMode(int32_t mode) {
    dither_mode = mode;
    if (platform::Window window = GetAppWindow()) platform::SendMessage(window, WM_DITHERMODE, uintptr_t(mode), 1);
}

void SetAppWindowMode(int32_t mode) {
    // Stored before the window is touched, because AppWndProc reads it while handling messages
    // that the calls below may cause.
    window_mode = mode;
    platform::Window window = GetAppWindow();
    if (!window) return;
    // Mode 0 parks the window small and off screen, mode 1 makes it topmost over the whole screen,
    // and other values just bring it to the front. All of them end by taking the focus.
    if (mode == 0) {
        platform::SetWindowPos(window, OFF_SCREEN, OFF_SCREEN, SMALL_SIZE, SMALL_SIZE);
    } else {
        platform::BringWindowToFront(window);
        if (mode == 1) {
            int w, h;
            platform::GetScreenSize(&w, &h);
            platform::SetWindowTopMost(window, true);
            platform::SetWindowPos(window, 0, 0, w, h);
        }
    }
    platform::SetFocus(window);
}

// The hidden first window owns the visible second one. The first is recorded for later
// destruction, while the caller receives the second.
platform::Window CreateUtilityWindowPair() {
    const char* name = GetUtilityClassNameA();
    if (!EnsureClass(name, UtilityWndProc)) return nullptr;
    platform::Window first = MakePopup(name, platform::WS_EX_TRANSPARENT, false, nullptr, SMALL_SIZE);
    if (!first) return nullptr;
    RecordUtilityWindow(first);
    return MakePopup(name, 0, true, first, SMALL_SIZE);
}

platform::Window CreateTopMostUtilityWindow() {
    const char* name = GetUtilityClassNameA();
    if (!EnsureClass(name, UtilityWndProc)) return nullptr;
    platform::Window window = MakePopup(name, platform::WS_EX_TOPMOST, true, nullptr, 20);
    if (window) RecordUtilityWindow(window);
    return window;
}

void RunUtilityMessagePump() {
    const char* name = GetUtilityClassNameB();
    if (!EnsureClass(name, UtilityWndProc)) return;
    platform::Window first = MakePopup(name, platform::WS_EX_TRANSPARENT, false, nullptr, SMALL_SIZE);
    platform::Window second = first ? MakePopup(name, 0, true, first, SMALL_SIZE) : nullptr;
    int idle = 0;
    bool quit = false;
    while (idle < 5 && !quit) {
        if (!platform::WaitingMessage()) {
            // The first idle turn does not sleep, the next four wait 40 ms each, about 160 ms in
            // total. The count is not reset when messages arrive, so idle turns add up over the
            // whole run.
            if (idle++ > 0) platform::Sleep(40);
            continue;
        }
        // At most five messages are handled before the outer loop checks its end conditions again.
        for (int n = 0; n < 5 && platform::WaitingMessage(); ++n) {
            platform::Message m;
            if (!platform::GetMessage(&m)) {
                quit = true;
                break;
            }
            platform::TranslateMessage(m);
            platform::DispatchMessage(m);
        }
    }
    // The owned window goes before its owner, and both before their class. The name is freed last
    // because the unregister call still reads it.
    platform::DestroyWindow(second);
    platform::DestroyWindow(first);
    platform::UnregisterWindowClass(name);
    FreeClassName(utility_b);
}

void DestroyUtilityWindows() {
    NodeList& list = UtilityWindows();
    while (list.head) {
        auto* record = static_cast<UtilityWindowRecord*>(list.head);
        // Unlinked before it is deleted, so the list head moves on and never points at freed
        // memory.
        list.Remove(record);
        platform::DestroyWindow(record->window);
        delete record;
    }
    // Tests the text directly, since asking for the name would build one just to unregister it.
    // Utility windows made later get a newly built name and register their class again.
    if (utility_a.text) platform::UnregisterWindowClass(utility_a.text);
    FreeClassName(utility_a);
}
