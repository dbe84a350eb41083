// The window-object library's core: the base of every window object, the application
// object that sets the library up (and keeps a second copy of the program from running
// beside the first), and the library's hidden internal window.
#pragma once
#include <cstdint>

#include "platform/window.h"
#include "support/system_info.h"

enum WObjectStatus : int32_t {
    WOBJECT_OK = 0,
    WOBJECT_FAILED = 1,
    WOBJECT_NO_LIBRARY = 2,
    WOBJECT_ALREADY_RUNNING = 3,
};

class WObject {
public:
    virtual ~WObject() = default;
    virtual const char* GetErrorString() const;
    bool IsOk() const { return status == WOBJECT_OK; }
    bool Failed() const { return status != WOBJECT_OK; }

    int32_t status = WOBJECT_FAILED;
};

constexpr int WOBJECT_SINGLE_INSTANCE = 1;

class WObjectApp : public WObject {
public:
    WObjectApp(InstanceHandle instance, int flags);
    ~WObjectApp() override;
    WObjectApp(const WObjectApp&) = delete;
    WObjectApp& operator=(const WObjectApp&) = delete;
};

InstanceHandle GetLibraryInstance();
platform::Window GetInternalWindow();
// WM_USER + 1 to the internal window with the value and the object; nothing without it.
void NotifyInternalWindow(uint32_t value, void* object);
// The name of the internal window's class and of the single-instance guard, built once.
const char* BuildInternalClassName(InstanceHandle instance);
// "Z21ic" and the letters and the digits 1 to 9 of the path's first 100 characters; the
// fixed "Z21InternalClass" for an empty or missing path.
void MakeInternalClassName(const char* modulePath, char name[128]);
void InitWindowObjectLibrary(InstanceHandle instance);
void CreateInternalWindow(InstanceHandle instance);

constexpr uint32_t WOBJECT_NOTIFY_MESSAGE = platform::WM_USER + 1;
constexpr int WOBJECT_PARKED_POSITION = 3170;
