/*
 * Sets the library up and tears it down around one hidden internal window. WObjectApp optionally
 * claims the single-instance name, then InitWindowObjectLibrary registers the window classes and
 * creates the internal window. The claim and that window's class share one name, derived from the
 * module's path. The state is held in file-level variables: internal_window is the target of
 * notifications, and library_instance tells the rest of the library that setup succeeded.
 */
#include "wobject/wobject.h"

#include <cstring>
#include <string>

#include "platform/single_instance.h"
#include "platform/system.h"
#include "platform/window_input.h"
#include "wobject/wobject_icon.h"
#include "wobject/wobject_list_view.h"
#include "wobject/wobject_popup.h"
#include "wobject/wobject_scroll.h"
#include "wobject/wobject_splash.h"

namespace {

InstanceHandle library_instance = nullptr;
platform::Window internal_window = nullptr;
char internal_class_name[128] = "";

constexpr const char* FALLBACK_CLASS_NAME = "Z21InternalClass";
constexpr size_t KEPT_PATH_CHARACTERS = 100;

bool KeptCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '1' && c <= '9'); }

// The window a player sees: the display once it is open, else a shown window of the
// library (the splash). The internal window itself is never shown.
void RaiseVisibleWindow() {
    platform::Window display = platform::GetApplicationWindow();
    if (display && platform::IsWindowVisible(display)) {
        platform::SetForegroundWindow(display);
        return;
    }
    if (platform::Window splash = VisibleSplashWindow()) platform::SetForegroundWindow(splash);
}

// Mouse messages, WM_COMPACTING and WM_NCPAINT end here with 0 and get no default processing.
// WOBJECT_NOTIFY_MESSAGE has no case, so it falls through to DefWindowProc.
intptr_t InternalWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_COMPACTING:
        case WM_NCPAINT: return 0;
        // The BeginPaint and EndPaint pair validates the update region; without it WM_PAINT would
        // keep coming back.
        case WM_PAINT: EndPaint(window, BeginPaint(window)); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_INSTANCE_RAISE: RaiseVisibleWindow(); return 0;
        // Clearing the handle turns later NotifyInternalWindow calls into no-ops. The break still
        // lets DefWindowProc see the message.
        case WM_DESTROY: internal_window = nullptr; break;
        default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void RegisterClass(const char* name, platform::WindowProc proc) {
    // A failed registration is not detected; the class is simply already there.
    if (!platform::IsWindowClassRegistered(name)) platform::RegisterWindowClass(name, proc);
}

}  // namespace

const char* WObject::GetErrorString() const { return "This object has no error string server."; }

// The buffer is large enough by construction: 5 prefix characters, at most 100 kept ones and the
// terminator make 106 of 128 bytes. The limit counts characters read, not kept, so "C:\Fun20"
// gives "Z21icCFun2".
void MakeInternalClassName(const char* modulePath, char name[128]) {
    if (!modulePath || !*modulePath) {
        std::strcpy(name, FALLBACK_CLASS_NAME);
        return;
    }
    std::string built = "Z21ic";
    for (size_t i = 0; i < KEPT_PATH_CHARACTERS && modulePath[i]; ++i)
        if (KeptCharacter(modulePath[i])) built += modulePath[i];
    std::strcpy(name, built.c_str());
}

// A non-empty first character marks the name as built. The fallback is returned without being
// stored, so an empty path is asked for again on the next call.
const char* BuildInternalClassName(InstanceHandle) {
    if (internal_class_name[0]) return internal_class_name;
    std::string path = platform::GetModulePath();
    if (path.empty()) return FALLBACK_CLASS_NAME;
    MakeInternalClassName(path.c_str(), internal_class_name);
    return internal_class_name;
}

InstanceHandle GetLibraryInstance() { return library_instance; }
platform::Window GetInternalWindow() { return internal_window; }

void NotifyInternalWindow(uint32_t value, void* object) {
    if (!internal_window) return;
    platform::SendMessage(internal_window, WOBJECT_NOTIFY_MESSAGE, value, reinterpret_cast<intptr_t>(object));
}

// The class must be registered before the window is created from it. The style has no WS_VISIBLE,
// so the window starts hidden.
void CreateInternalWindow(InstanceHandle instance) {
    const char* name = BuildInternalClassName(instance);
    RegisterClass(name, InternalWndProc);
    platform::WindowDesc desc;
    desc.className = name;
    desc.style = platform::WS_POPUP;
    desc.exStyle = platform::WS_EX_TRANSPARENT;
    desc.x = desc.y = WOBJECT_PARKED_POSITION;
    desc.width = desc.height = 40;
    internal_window = platform::CreateWindow(desc);
}

// Setting library_instance last, and only once the window exists, lets a failed setup be tried
// again; RegisterClass then skips the classes already present.
void InitWindowObjectLibrary(InstanceHandle instance) {
    if (library_instance) return;
    RegisterClass(WOBJECT_ICON_CLASS, IconWndProc);
    RegisterClass(WOBJECT_ICON_POPUP_CLASS, IconPopupWndProc);
    RegisterClass(WOBJECT_POPUP_CLASS, PopupWndProc);
    RegisterClass(WOBJECT_SCROLL_CLASS, ScrollWndProc);
    RegisterClass(WOBJECT_SCROLL_AREA_CLASS, ScrollAreaWndProc);
    RegisterClass(WOBJECT_SCROLL_BAR_CLASS, ScrollBarWndProc);
    RegisterClass(WOBJECT_SPLASH_CLASS, SplashWndProc);
    RegisterClass(WOBJECT_LIST_VIEW_CLASS, ListViewWndProc);
    CreateInternalWindow(instance);
    if (internal_window) library_instance = instance;
}

WObjectApp::WObjectApp(InstanceHandle instance, int flags) {
    status = WOBJECT_FAILED;
    if (flags & WOBJECT_SINGLE_INSTANCE) {
        // Binding the name is the check itself: two copies starting together cannot both
        // find no other and go on.
        platform::InstanceClaim claim = platform::ClaimInstanceName(BuildInternalClassName(instance));
        if (claim == platform::INSTANCE_ALREADY_RUNNING) {
            status = WOBJECT_ALREADY_RUNNING;
            return;
        }
        if (claim == platform::INSTANCE_FAILED) return;
    }
    // The claim comes first, so a second copy returns before it registers a class or creates a
    // window.
    InitWindowObjectLibrary(instance);
    if (library_instance) status = WOBJECT_OK;
    // The window can be attached to the claim only now, because it did not exist when the name was
    // claimed.
    if (status == WOBJECT_OK && (flags & WOBJECT_SINGLE_INSTANCE)) platform::SetInstanceWindow(internal_window);
}

WObjectApp::~WObjectApp() {
    if (!internal_window) return;
    // The WM_DESTROY case of InternalWndProc resets internal_window, so it is not cleared here.
    platform::DestroyWindow(internal_window);
    // The guard goes with the window that answered for it.
    platform::ReleaseInstanceName();
}
