#include "launcher/launcher_window.h"

#include "launcher/launcher_page.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/drawing.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/window_input.h"

namespace launcher {

namespace {

// A bitmap copied to the window through a memory context, as the page draws it; a null
// bitmap draws nothing.
void Blit(platform::DeviceContext dc, platform::DeviceContext memory, platform::Bitmap bitmap, int32_t x, int32_t y,
          int32_t width, int32_t height) {
    if (!bitmap) return;
    platform::Bitmap previous = platform::SelectBitmap(memory, bitmap);
    platform::BitBlt(dc, x, y, width, height, memory, 0, 0, platform::SRCCOPY);
    platform::SelectBitmap(memory, previous);
}

void Paint(platform::Window window) {
    LauncherState& state = Launcher();
    platform::DeviceContext dc = platform::BeginPaint(window);
    if (!dc) return;
    platform::DeviceContext memory = platform::CreateCompatibleDC(dc);
    Blit(dc, memory, state.background, 0, 0, state.width, state.height);
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        const RollOver& item = state.items[i];
        if (!IsItemDisabled(item)) continue;
        Blit(dc, memory, item.inactiveBitmap, item.xpos, item.ypos, item.width, item.height);
        if (state.hoverItem == i) state.hoverItem = -1;
    }
    // The hovered index is checked against the page: it may name an item of a longer page.
    if (state.hoverItem >= 0 && state.hoverItem < state.numRollovers) {
        const RollOver& item = state.items[state.hoverItem];
        Blit(dc, memory, item.imageBitmap, item.xpos, item.ypos, item.width, item.height);
    }
    platform::DeleteDC(memory);
    platform::EndPaint(window, dc);
}

void MouseMove(platform::Window window, int32_t x, int32_t y) {
    LauncherState& state = Launcher();
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        const RollOver& item = state.items[i];
        if (!ItemContains(item, x, y) || IsItemDisabled(item) || state.hoverItem == i) continue;
        if (item.mouseOverSfx[0]) {
            delete state.hover;
            state.hover = new SoundPlayer(window);
            state.hover->Play(item.mouseOverSfx);
        }
        state.hoverItem = i;
        platform::InvalidateWindow(window);
    }
}

void MouseClick(platform::Window window, int32_t x, int32_t y) {
    LauncherState& state = Launcher();
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        const RollOver& item = state.items[i];
        if (!ItemContains(item, x, y) || IsItemDisabled(item)) continue;
        if (item.mouseClickSfx[0]) {
            delete state.click;
            state.click = new SoundPlayer(window);
            state.click->Play(item.mouseClickSfx);
        }
        if (PerformAction(i)) break;
    }
}

}  // namespace

bool RegisterLauncherClass() {
    return platform::IsWindowClassRegistered(LAUNCHER_CLASS) ||
           platform::RegisterWindowClass(LAUNCHER_CLASS, LauncherWndProc);
}

void CenterWindowInWorkArea(platform::Window window, platform::Window over, int32_t width, int32_t height) {
    int32_t screenWidth = 0, screenHeight = 0;
    platform::GetScreenSize(&screenWidth, &screenHeight);
    // The work area is the whole screen here; the window is centred over `over`, or over
    // the desktop when there is none.
    int32_t areaX = 0, areaY = 0, areaWidth = screenWidth, areaHeight = screenHeight;
    int32_t otherX = 0, otherY = 0, otherWidth = screenWidth, otherHeight = screenHeight;
    if (over) platform::GetWindowRect(over, &otherX, &otherY, &otherWidth, &otherHeight);
    int32_t x = otherX + (otherWidth - width) / 2;
    if (x < areaX) x = areaX;
    if (x + width > areaWidth) x = areaX + areaWidth - width;
    int32_t y = otherY + (otherHeight - height) / 2;
    if (y < areaY) y = areaY;
    if (y + height > areaHeight) y = areaY + areaHeight - height;
    platform::SetWindowPos(window, x, y, width, height);
}

bool CreateLauncherWindow() {
    LauncherState& state = Launcher();
    LoadLauncherPage(FIRST_PAGE);
    // A page no screen can show (no size at all, or larger than any screen) makes no window.
    if (state.width < 1 || state.height < 1 || state.width > PAGE_MAX_SIDE || state.height > PAGE_MAX_SIDE)
        return false;
    platform::WindowDesc desc;
    desc.className = LAUNCHER_CLASS;
    desc.title = LAUNCHER_TITLE;
    desc.style = platform::WS_POPUP;
    desc.width = state.width;
    desc.height = state.height;
    desc.presented = true;  // borderless, showing what the page paints
    state.window = platform::CreateWindow(desc);
    if (!state.window) return false;
    CenterWindowInWorkArea(state.window, nullptr, state.width, state.height);
    platform::ShowWindow(state.window, true);
    // The desktop window is made when the window is first shown.
    if (!platform::IsWindowVisible(state.window)) {
        platform::DestroyWindow(state.window);
        state.window = nullptr;
        return false;
    }
    platform::SetForegroundWindow(state.window);
    platform::InvalidateWindow(state.window);
    platform::UpdateWindow(state.window);
    char music[260] = {};
    platform::GetProfileString("BaseInfo", "Music", "", music, sizeof music, FIRST_PAGE);
    if (music[0]) {
        delete state.music;
        state.music = new SoundPlayer(state.window);
        state.music->Play(music);
    }
    return true;
}

intptr_t LauncherWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    LauncherState& state = Launcher();
    // The installer or uninstaller may have changed the state since the last message.
    ReadInstallState(state.pagePath);
    UpdateDisableFlags();
    switch (message) {
        case platform::WM_PAINT: Paint(window); return 0;
        case platform::WM_MOUSEMOVE:
            MouseMove(window, platform::PointParamX(lParam), platform::PointParamY(lParam));
            return 0;
        case platform::WM_LBUTTONDOWN:
            MouseClick(window, platform::PointParamX(lParam), platform::PointParamY(lParam));
            return 0;
        case platform::WM_COMMAND:
            if (wParam == COMMAND_ABOUT) {
                platform::ShowMessageBox("Launcher Version 1.0", "About");
                return 0;
            }
            if (wParam == COMMAND_CLOSE) {
                delete state.music;
                state.music = nullptr;
                platform::DestroyWindow(window);
                return 0;
            }
            return platform::DefWindowProc(window, message, wParam, lParam);
        case platform::WM_DESTROY:
            if (state.window == window) state.window = nullptr;
            platform::PostQuitMessage(0);
            return 0;
        default: return platform::DefWindowProc(window, message, wParam, lParam);
    }
}

bool TranslateLauncherAccelerator(const platform::Message& message) {
    if (message.id != platform::WM_SYSKEYDOWN || message.wParam != platform::VK_OEM_2) return false;
    platform::SendMessage(message.window, platform::WM_COMMAND, COMMAND_ABOUT, 0);
    return true;
}

bool PumpLauncherMessages(int32_t* exitCode) {
    platform::Message message;
    while (platform::PeekMessage(&message)) {
        if (message.id == platform::WM_QUIT) {
            if (exitCode) *exitCode = int32_t(message.wParam);
            return false;
        }
        if (!TranslateLauncherAccelerator(message)) {
            platform::TranslateMessage(message);
            platform::DispatchMessage(message);
        }
    }
    platform::ReapChildren();
    return true;
}

int32_t RunLauncherLoop() {
    int32_t exitCode = 0;
    bool closing = false;
    for (;;) {
        if (!PumpLauncherMessages(&exitCode)) return exitCode;
        // Told to end by a signal: the window closes as command 105 closes it, and the quit
        // message that follows ends the loop.
        if (platform::QuitSignalled() && !closing) {
            closing = true;
            if (Launcher().window)
                platform::SendMessage(Launcher().window, platform::WM_COMMAND, COMMAND_CLOSE, 0);
            else
                platform::PostQuitMessage(0);
            continue;
        }
        // Not only for messages: a program the launcher started that has ended is reaped,
        // and a quit signal seen, within a turn while nothing happens on the window.
        platform::WaitForMessage(LAUNCHER_TURN_MS);
    }
}

int32_t LauncherMain() {
    if (!RegisterLauncherClass() || !CreateLauncherWindow()) return 0;
    return RunLauncherLoop();
}

}  // namespace launcher
