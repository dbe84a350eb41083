// What the default window procedure does with the system keys and the system commands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_input.h"

namespace {

using Seen = std::pair<uint32_t, uintptr_t>;  // message, wParam
// Checks which messages a window receives when keys are pushed into SDL's queue or a message is
// sent to it, and which window sizes can be created. HandleEverything takes the pushed keys out as
// messages and dispatches them to PlainProc, which appends each to this shared list and passes it
// on to DefWindowProc. Whatever the default procedure causes in turn comes back through PlainProc,
// so the list shows causes and effects in order. It is shared by the whole run and has to be
// cleared just before the input under test.
std::vector<Seen> seen;

// A window that leaves everything to the default procedure and notes what reaches it.
intptr_t PlainProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Noted before the default procedure runs, because that call can re-enter this one; noted
    // afterwards, an effect would be listed ahead of its cause.
    seen.emplace_back(message, wParam);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// The alt field is the modifier state reported with the event, not whether the key is Alt: Alt's
// own press has it set and its release does not.
struct Key {
    SDL_Scancode scancode;
    bool down;
    bool alt;
    bool repeat = false;
};

void PushKey(const Key& key) {
    SDL_Event e{};
    e.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key.scancode;
    e.key.keysym.mod = key.alt ? KMOD_LALT : KMOD_NONE;
    e.key.repeat = key.repeat ? 1 : 0;
    // A fatal failure here only leaves PushKey; the caller's loop goes on to the next key.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void HandleEverything() {
    // Runs until the queue is empty, so commands posted while a key is being dispatched are
    // handled in the same call.
    platform::Message m;
    while (platform::PeekMessage(&m)) platform::DispatchMessage(m);
}

using namespace platform;

// The default procedure answers a menu key with these three in a row: the menu loop is entered and
// left at once.
constexpr Seen MENU_COMMAND{WM_SYSCOMMAND, SC_KEYMENU};
constexpr Seen ENTER_MENU{WM_ENTERMENULOOP, 0};
constexpr Seen EXIT_MENU{WM_EXITMENULOOP, 0};

TEST(DefaultWindowProcedure, SystemKeysBecomeSystemCommands) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    ASSERT_TRUE(RegisterWindowClass("PlainTestClass", PlainProc));
    // Keys go to the active window as messages because no keyboard hook is installed; SDL
    // gives the Alt key's own release without the Alt modifier, as a keyboard does.
    const SDL_Scancode ALT = SDL_SCANCODE_LALT, F4 = SDL_SCANCODE_F4, F10 = SDL_SCANCODE_F10, X = SDL_SCANCODE_X;
    // Alt opens the menu only when no other key came between its press and release; its own
    // repeats do not count, but X does. For Alt+F4 the close command is expected after both
    // releases, behind the keys already waiting, not straight after F4 goes down.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<Seen> expected;
        bool closed;
    } cases[] = {
        {"Alt+F4",
         {{ALT, true, true}, {F4, true, true}, {F4, false, true}, {ALT, false, false}},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, VK_F4},
          {WM_SYSKEYUP, VK_F4},
          {WM_KEYUP, VK_MENU},
          {WM_SYSCOMMAND, SC_CLOSE},
          {WM_CLOSE, 0},
          {WM_DESTROY, 0}},
         true},
        {"F4 alone", {{F4, true, false}, {F4, false, false}}, {{WM_KEYDOWN, VK_F4}, {WM_KEYUP, VK_F4}}, false},
        {"Alt pressed and released",
         {{ALT, true, true}, {ALT, false, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_KEYUP, VK_MENU}, MENU_COMMAND, ENTER_MENU, EXIT_MENU},
         false},
        {"Alt held until it repeats",
         {{ALT, true, true}, {ALT, true, true, true}, {ALT, false, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_MENU}, {WM_KEYUP, VK_MENU}, MENU_COMMAND, ENTER_MENU, EXIT_MENU},
         false},
        {"F10 pressed and released",
         {{F10, true, false}, {F10, false, false}},
         {{WM_KEYDOWN, VK_F10}, {WM_KEYUP, VK_F10}, MENU_COMMAND, ENTER_MENU, EXIT_MENU},
         false},
        {"Alt+X",
         {{ALT, true, true}, {X, true, true}, {X, false, true}, {ALT, false, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, 'X'}, {WM_KEYUP, VK_MENU}},
         false},
    };
    for (const Case& c : cases) {
        // Anything left over from the previous case's window would otherwise be handled along with
        // this case's keys.
        DiscardMessages();
        WindowDesc desc;
        desc.className = "PlainTestClass";
        Window window = CreateWindow(desc);
        ASSERT_NE(window, nullptr);
        SetActiveWindow(window);
        // Cleared after creation and activation, so that messages from those steps stay out of the
        // exact comparison below.
        seen.clear();
        for (const Key& key : c.keys) PushKey(key);
        HandleEverything();
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(IsWindow(window), !c.closed) << c.name;
        DestroyWindow(window);
    }

    // Alt+character: the character picks a menu entry.
    WindowDesc desc;
    desc.className = "PlainTestClass";
    Window window = CreateWindow(desc);
    seen.clear();
    // SendMessage runs the procedure directly, so the menu messages must already be listed when it
    // returns, without HandleEverything. The check for a waiting message shows that nothing was
    // posted instead.
    EXPECT_EQ(SendMessage(window, WM_SYSCHAR, 'f', intptr_t(KEYFLAG_ALT)), 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{WM_SYSCHAR, 'f'}, MENU_COMMAND, ENTER_MENU, EXIT_MENU}));
    EXPECT_FALSE(WaitingMessage());
    DestroyWindow(window);
    UnregisterWindowClass("PlainTestClass");
}

// A window shown on the desktop is made only at a size its surface can have; windows inside
// another and windows that are not shown keep any size.
TEST(WindowCreation, ADesktopWindowNeedsASizeItsSurfaceCanHave) {
    const char* cls = "SIZED";
    ASSERT_TRUE(platform::RegisterWindowClass(cls, PlainProc));
    // Each side is judged by itself: 640 by 0 fails on its height alone, and one pixel over
    // MAX_WINDOW_SIDE fails even at height 16. The last case shows that 0 by 0 is accepted once
    // the window is not presented.
    struct Case {
        int width, height;
        bool presented;
        bool made;
    } cases[] = {
        {1, 1, true, true},          {platform::MAX_WINDOW_SIDE, 1, true, true},
        {0, 480, true, false},       {640, 0, true, false},
        {-5, 0, true, false},        {platform::MAX_WINDOW_SIDE + 1, 16, true, false},
        {20000, 20000, true, false}, {0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        platform::WindowDesc desc;
        desc.className = cls;
        desc.style = platform::WS_POPUP;
        desc.width = c.width;
        desc.height = c.height;
        desc.presented = c.presented;
        platform::Window window = platform::CreateWindow(desc);
        EXPECT_EQ(window != nullptr, c.made);
        // For the refused sizes this is called with null.
        platform::DestroyWindow(window);
    }
    platform::UnregisterWindowClass(cls);
}

}  // namespace
