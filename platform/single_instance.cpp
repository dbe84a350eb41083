#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/messages.h"
#include "platform/window_record.h"

namespace platform {

namespace {

// What a later copy sends: four bytes, nothing else is acted on.
constexpr char RAISE_REQUEST[4] = {'R', 'A', 'I', 'S'};
// Connections taken from the socket in one turn of the message loop, and how many are kept
// waiting for their request at once (the oldest is dropped to make room).
constexpr int ACCEPTS_PER_TURN = 4;
constexpr int PENDING_MAX = 8;
// A connection that has not sent its whole request in this long is dropped (real time: a
// copy sends its request as soon as it is connected).
constexpr uint64_t REQUEST_WAIT_MS = 500;
// How long a starting copy waits to reach the copy that holds the name.
constexpr int CONNECT_WAIT_MS = 1000;
// The longest abstract name the system takes (sun_path without its leading zero byte).
constexpr size_t SOCKET_NAME_MAX = sizeof(sockaddr_un::sun_path) - 1;

struct Pending {
    int socket = -1;
    size_t got = 0;
    char bytes[sizeof(RAISE_REQUEST)] = {};
    uint64_t since = 0;
};

int listen_socket = -1;
Window instance_window = nullptr;
Pending pending[PENDING_MAX];
std::string name_scope;

uint64_t RealMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

bool MakeAddress(const std::string& socketName, sockaddr_un* address, socklen_t* length) {
    if (socketName.empty() || socketName.size() > SOCKET_NAME_MAX) return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace: nothing on disk, gone
    // with the process.
    std::memcpy(address->sun_path + 1, socketName.data(), socketName.size());
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
    return true;
}

uid_t PeerUser(int connection, bool* known) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    *known = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
    return credentials.uid;
}

// Only a copy run by the same user may move our windows.
bool SameUser(int connection) {
    bool known = false;
    uid_t user = PeerUser(connection, &known);
    return known && user == getuid();
}

enum class Holder { OURS, NOT_OURS };

// The name is taken: asks the holder to come forward when it is a copy of this user's. A
// holder of another user's, or one that takes no connection, is no copy of ours.
Holder AskRunningCopy(const sockaddr_un& address, socklen_t length) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Holder::OURS;
    timeval wait{CONNECT_WAIT_MS / 1000, (CONNECT_WAIT_MS % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    Holder holder = Holder::OURS;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        if (SameUser(s))
            (void)!send(s, RAISE_REQUEST, sizeof(RAISE_REQUEST), MSG_NOSIGNAL | MSG_DONTWAIT);
        else
            holder = Holder::NOT_OURS;
    } else if (errno == ECONNREFUSED) {
        holder = Holder::NOT_OURS;
    }
    close(s);
    return holder;
}

void Drop(Pending& p) {
    if (p.socket >= 0) close(p.socket);
    p = Pending{};
}

void Keep(int connection, uint64_t now) {
    Pending* slot = nullptr;
    for (Pending& p : pending)
        if (p.socket < 0) {
            slot = &p;
            break;
        }
    if (!slot) {
        slot = &pending[0];
        for (Pending& p : pending)
            if (p.since < slot->since) slot = &p;
        Drop(*slot);
    }
    slot->socket = connection;
    slot->since = now;
}

// Reads what has come without waiting; true when the connection is finished with.
bool ReadRequest(Pending& p, uint64_t now) {
    while (p.got < sizeof(p.bytes)) {
        ssize_t n = recv(p.socket, p.bytes + p.got, sizeof(p.bytes) - p.got, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return now - p.since >= REQUEST_WAIT_MS;
        if (n <= 0) return true;
        p.got += size_t(n);
    }
    if (std::memcmp(p.bytes, RAISE_REQUEST, sizeof(p.bytes)) == 0 && SameUser(p.socket) && IsWindow(instance_window))
        PostMessage(instance_window, WM_INSTANCE_RAISE, 0, 0);
    return true;
}

void DropAllPending() {
    for (Pending& p : pending) Drop(p);
}

uint64_t NameHash(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

}  // namespace

std::string InstanceSocketName(const char* name) { return detail::InstanceSocketNameFor(name, uint32_t(getuid())); }

InstanceClaim ClaimInstanceName(const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > size_t(INSTANCE_NAME_MAX)) return INSTANCE_FAILED;
    sockaddr_un address;
    socklen_t length;
    const std::string scoped = name_scope.empty() ? std::string(name) : std::string(name) + "." + name_scope;
    if (!MakeAddress(InstanceSocketName(scoped.c_str()), &address, &length)) return INSTANCE_FAILED;
    if (listen_socket >= 0) return INSTANCE_FIRST;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return INSTANCE_FAILED;
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        int error = errno;
        close(s);
        if (error != EADDRINUSE) return INSTANCE_FAILED;
        // Someone else's socket on our name cannot be moved aside: this copy runs unguarded.
        return AskRunningCopy(address, length) == Holder::OURS ? INSTANCE_ALREADY_RUNNING : INSTANCE_FIRST;
    }
    if (listen(s, PENDING_MAX) != 0) {
        close(s);
        return INSTANCE_FAILED;
    }
    listen_socket = s;
    return INSTANCE_FIRST;
}

void SetInstanceWindow(Window window) { instance_window = window; }

void ReleaseInstanceName() {
    DropAllPending();
    if (listen_socket >= 0) close(listen_socket);
    listen_socket = -1;
    instance_window = nullptr;
}

namespace detail {

std::string InstanceSocketNameFor(const char* name, uint32_t user) {
    const std::string base = name ? name : "";
    const std::string suffix = ".u" + std::to_string(user);
    if (base.size() + suffix.size() <= SOCKET_NAME_MAX) return base + suffix;
    // Too long with the user's id: the name's end gives way to a hash of the whole.
    char hash[18];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(NameHash(base)));
    return base.substr(0, SOCKET_NAME_MAX - suffix.size() - 17) + hash + suffix;
}

void SetInstanceNameScope(const char* scope) { name_scope = scope ? scope : ""; }

void PollInstanceRequests() {
    if (listen_socket < 0) return;
    const uint64_t now = RealMilliseconds();
    for (int i = 0; i < ACCEPTS_PER_TURN; ++i) {
        int connection = accept4(listen_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) break;
        Keep(connection, now);
    }
    for (Pending& p : pending)
        if (p.socket >= 0 && ReadRequest(p, now)) Drop(p);
}

}  // namespace detail

}  // namespace platform
