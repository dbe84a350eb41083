// One running copy per name: the name is bound as an abstract local socket, which the
// system does atomically, so two copies starting together cannot both win.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

enum InstanceClaim : int32_t {
    INSTANCE_FIRST = 0,            // the name is ours until released or the process ends
    INSTANCE_ALREADY_RUNNING = 1,  // another process holds it and was asked to come forward
    INSTANCE_FAILED = 2,           // no socket could be made or the name is unusable
};

// The message the running copy's window receives when another copy asked it to come
// forward.
constexpr uint32_t WM_INSTANCE_RAISE = 0x8000u + 0x121u;

// Names longer than this are refused.
constexpr int INSTANCE_NAME_MAX = 107;

InstanceClaim ClaimInstanceName(const char* name);
// Requests of later copies are posted as WM_INSTANCE_RAISE to this window.
void SetInstanceWindow(Window window);
void ReleaseInstanceName();

}  // namespace platform
