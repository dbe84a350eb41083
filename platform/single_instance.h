// One running copy per name and user: the name, with the user's id, is bound as an abstract
// local socket, which the system does atomically, so two copies starting together cannot
// both win. Requests of later copies are read as they come, a few per turn of the message
// loop, so no local program can hold the frame by connecting and sending nothing.
#pragma once
#include <cstdint>
#include <string>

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

// INSTANCE_FIRST too when the name is held by another user's program, or by one that takes
// no connection: such a holder is no copy of ours and must not keep this one from running.
InstanceClaim ClaimInstanceName(const char* name);
// The socket's abstract name for a name of this user's (without the leading zero byte).
std::string InstanceSocketName(const char* name);
// Requests of later copies are posted as WM_INSTANCE_RAISE to this window.
void SetInstanceWindow(Window window);
void ReleaseInstanceName();

namespace detail {
// The socket's name for a name of the given user's.
std::string InstanceSocketNameFor(const char* name, uint32_t user);
// Tests: a word added to every name claimed, so runs side by side claim names of their own.
void SetInstanceNameScope(const char* scope);
}  // namespace detail

}  // namespace platform
