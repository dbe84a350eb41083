#include "platform/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/messages.h"
#include "platform/window_record.h"

namespace platform {

namespace {

// What a later copy sends: four bytes, nothing else is acted on.
constexpr char RAISE_REQUEST[4] = {'R', 'A', 'I', 'S'};
// How long the running copy waits for a connected copy's request before dropping it.
constexpr int REQUEST_WAIT_MS = 100;

int listen_socket = -1;
Window instance_window = nullptr;

bool MakeAddress(const char* name, sockaddr_un* address, socklen_t* length) {
    size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > size_t(INSTANCE_NAME_MAX) || n + 1 > sizeof(address->sun_path)) return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace: nothing on disk, gone
    // with the process.
    std::memcpy(address->sun_path + 1, name, n);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return true;
}

void AskRunningCopy(const sockaddr_un& address, socklen_t length) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        (void)!send(s, RAISE_REQUEST, sizeof(RAISE_REQUEST), MSG_NOSIGNAL);
    close(s);
}

// Only a copy run by the same user may move our windows.
bool SameUser(int connection) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

void TakeRequest(int connection) {
    char request[sizeof(RAISE_REQUEST)];
    size_t got = 0;
    pollfd p{connection, POLLIN, 0};
    while (got < sizeof(request) && poll(&p, 1, REQUEST_WAIT_MS) > 0) {
        ssize_t n = recv(connection, request + got, sizeof(request) - got, MSG_DONTWAIT);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got == sizeof(request) && std::memcmp(request, RAISE_REQUEST, sizeof(request)) == 0 && SameUser(connection) &&
        IsWindow(instance_window))
        PostMessage(instance_window, WM_INSTANCE_RAISE, 0, 0);
}

}  // namespace

InstanceClaim ClaimInstanceName(const char* name) {
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(name, &address, &length)) return INSTANCE_FAILED;
    if (listen_socket >= 0) return INSTANCE_FIRST;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return INSTANCE_FAILED;
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        int error = errno;
        close(s);
        if (error != EADDRINUSE) return INSTANCE_FAILED;
        AskRunningCopy(address, length);
        return INSTANCE_ALREADY_RUNNING;
    }
    if (listen(s, 4) != 0) {
        close(s);
        return INSTANCE_FAILED;
    }
    listen_socket = s;
    return INSTANCE_FIRST;
}

void SetInstanceWindow(Window window) { instance_window = window; }

void ReleaseInstanceName() {
    if (listen_socket >= 0) close(listen_socket);
    listen_socket = -1;
    instance_window = nullptr;
}

namespace detail {
void PollInstanceRequests() {
    if (listen_socket < 0) return;
    for (;;) {
        int connection = accept4(listen_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        TakeRequest(connection);
        close(connection);
    }
}
}  // namespace detail

}  // namespace platform
