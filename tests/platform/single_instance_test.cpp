// The single-instance socket against hostile local programs: another user's name, a holder
// that is not a copy of ours, and connections that send nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/single_instance.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A name of this run's own.
std::string FreshName() {
    static int count = 0;
    return "PlatformInstanceTest" + std::to_string(getpid()) + "n" + std::to_string(++count);
}

sockaddr_un AddressOf(const std::string& socketName, socklen_t* length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, socketName.data(), socketName.size());
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
    return address;
}

// A socket bound (and listening when asked) on the abstract name; -1 when that failed.
int BindName(const std::string& socketName, bool listening) {
    socklen_t length;
    sockaddr_un address = AddressOf(socketName, &length);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || (listening && listen(s, 4) != 0)) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

// A connection to the name that does not wait for room in the queue; -1 when none was made.
int Connect(const std::string& socketName) {
    socklen_t length;
    sockaddr_un address = AddressOf(socketName, &length);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

int raises = 0;
intptr_t RaiseProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == platform::WM_INSTANCE_RAISE) ++raises;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

void HandleEverything() {
    platform::Message m;
    while (platform::PeekMessage(&m)) platform::DispatchMessage(m);
}

// The copy that runs first: a window of its own that counts the raises it is asked for, and
// a fresh name claimed; both given up at the end.
struct RunningCopy {
    const std::string name = FreshName();
    platform::Window window = nullptr;

    void Start(const char* className) {
        ASSERT_TRUE(platform::RegisterWindowClass(className, RaiseProc));
        platform::WindowDesc desc;
        desc.className = className;
        desc.width = desc.height = 10;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(platform::ClaimInstanceName(name.c_str()), platform::INSTANCE_FIRST);
        platform::SetInstanceWindow(window);
    }
    ~RunningCopy() {
        platform::ReleaseInstanceName();
        if (window) platform::DestroyWindow(window);
    }
};

TEST(SingleInstanceSocket, TheNameIsEveryUsersOwn) {
    const std::string name = FreshName();
    const uint32_t me = uint32_t(getuid());
    EXPECT_EQ(platform::InstanceSocketName(name.c_str()), platform::detail::InstanceSocketNameFor(name.c_str(), me));
    EXPECT_NE(platform::detail::InstanceSocketNameFor(name.c_str(), me),
              platform::detail::InstanceSocketNameFor(name.c_str(), me + 1));
    // Another user's copy holds its name: this one still starts, and holds its own.
    int other = BindName(platform::detail::InstanceSocketNameFor(name.c_str(), me + 1), true);
    ASSERT_GE(other, 0);
    EXPECT_EQ(platform::ClaimInstanceName(name.c_str()), platform::INSTANCE_FIRST);
    EXPECT_LT(BindName(platform::InstanceSocketName(name.c_str()), false), 0) << "ours is held";
    platform::ReleaseInstanceName();
    close(other);
    // The longest name still gives a name of its own per user that the system takes.
    const std::string longest(platform::INSTANCE_NAME_MAX, 'x');
    std::string a = platform::detail::InstanceSocketNameFor(longest.c_str(), me);
    std::string b = platform::detail::InstanceSocketNameFor((longest.substr(1) + "y").c_str(), me);
    EXPECT_LE(a.size(), sizeof(sockaddr_un::sun_path) - 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::ClaimInstanceName(longest.c_str()), platform::INSTANCE_FIRST);
    platform::ReleaseInstanceName();

    // Run as root the id is 0 whatever the name is built from: a child that becomes another
    // user shows the name is that user's, claimed beside ours.
    if (getuid() != 0) return;
    const std::string theirs = platform::detail::InstanceSocketNameFor(name.c_str(), 65534);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        char report[2] = {platform::InstanceSocketName(name.c_str()) == theirs ? 'y' : 'n',
                          platform::ClaimInstanceName(name.c_str()) == platform::INSTANCE_FIRST ? 'y' : 'n'};
        (void)!write(ready[1], report, sizeof report);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char report[2] = {};
    EXPECT_EQ(read(ready[0], report, sizeof report), 2);
    close(ready[0]);
    EXPECT_EQ(report[0], 'y') << "another user's name carries that user's id";
    EXPECT_EQ(report[1], 'y') << "another user's copy claims its name";
    int taken = BindName(theirs, false);
    EXPECT_LT(taken, 0) << "held by the other user's copy";
    if (taken >= 0) close(taken);
    EXPECT_EQ(platform::ClaimInstanceName(name.c_str()), platform::INSTANCE_FIRST) << "ours is free beside it";
    EXPECT_LT(BindName(platform::InstanceSocketName(name.c_str()), false), 0) << "and held by us";
    platform::ReleaseInstanceName();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Something that is no copy of ours took our very name first: a socket that takes no
// connection, and (when the test may become another user) another user's listening one.
TEST(SingleInstanceSocket, AHolderThatIsNoCopyOfOursDoesNotStopThisOne) {
    const std::string name = FreshName();
    int squatter = BindName(platform::InstanceSocketName(name.c_str()), false);
    ASSERT_GE(squatter, 0);
    EXPECT_EQ(platform::ClaimInstanceName(name.c_str()), platform::INSTANCE_FIRST) << "bound, not listening";
    platform::ReleaseInstanceName();
    close(squatter);

    if (getuid() != 0) GTEST_SKIP() << "another user's holder needs a user to become";
    const std::string socketName = platform::InstanceSocketName(name.c_str());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after a fork: become nobody, hold the name, wait.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        int s = BindName(socketName, true);
        char ok = s >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(platform::ClaimInstanceName(name.c_str()), platform::INSTANCE_FIRST) << "held by another user";
    platform::ReleaseInstanceName();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// A copy's request that comes in two parts, the second after the running copy has already
// looked at the first, is kept until it is whole and then answered.
TEST(SingleInstanceSocket, ARequestInTwoPartsIsKeptUntilWhole) {
    RunningCopy running;
    ASSERT_NO_FATAL_FAILURE(running.Start("InstanceTwoPartClass"));
    raises = 0;
    int copy = Connect(platform::InstanceSocketName(running.name.c_str()));
    ASSERT_GE(copy, 0);
    ASSERT_EQ(send(copy, "RA", 2, MSG_NOSIGNAL), 2);
    // The connection is taken and its first half read, a few turns over.
    for (int turn = 0; turn < 3; ++turn) HandleEverything();
    EXPECT_EQ(raises, 0) << "half a request does nothing";
    ASSERT_EQ(send(copy, "IS", 2, MSG_NOSIGNAL), 2) << "the half-read connection is still open";
    for (auto until = Clock::now() + std::chrono::seconds(5); raises == 0 && Clock::now() < until;) {
        HandleEverything();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(raises, 1) << "the whole request came through";
    close(copy);
}

// Forty connections that send nothing, made again as fast as they are dropped, neither
// hold the frame nor keep a copy's request from being answered; each is dropped in time.
TEST(SingleInstanceSocket, IdleConnectionsNeitherHoldTheFrameNorShutOutARequest) {
    RunningCopy running;
    ASSERT_NO_FATAL_FAILURE(running.Start("InstanceRaiseTestClass"));
    const std::string socketName = platform::InstanceSocketName(running.name.c_str());

    std::vector<int> idle;
    auto refill = [&] {
        for (int i = 0; i < 40 && idle.size() < 40; ++i) {
            int s = Connect(socketName);
            if (s < 0) break;
            idle.push_back(s);
        }
    };
    refill();
    ASSERT_FALSE(idle.empty());
    const int first = idle.front();
    // Twenty turns of the loop: waiting 100 ms on each idle connection took seconds.
    auto start = Clock::now();
    for (int turn = 0; turn < 20; ++turn) {
        HandleEverything();
        refill();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "the loop went on turning";

    // A copy's request among them is answered.
    raises = 0;
    int request = -1;
    for (auto until = Clock::now() + std::chrono::seconds(20); raises == 0 && Clock::now() < until;) {
        if (request < 0 && (request = Connect(socketName)) >= 0) {
            ASSERT_EQ(send(request, "RAIS", 4, MSG_NOSIGNAL), 4);
            close(request);
        }
        HandleEverything();
        refill();
    }
    EXPECT_EQ(raises, 1) << "the request came through";

    // The first idle connection was dropped: its end reads the close.
    char byte;
    ssize_t got = -1;
    for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
        HandleEverything();
        if ((got = recv(first, &byte, 1, MSG_DONTWAIT)) >= 0) break;
    }
    EXPECT_EQ(got, 0) << "dropped by the running copy";
    for (int s : idle) close(s);

    // One alone is dropped when its time is up.
    int lone = Connect(socketName);
    ASSERT_GE(lone, 0);
    got = -1;
    for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
        HandleEverything();
        if ((got = recv(lone, &byte, 1, MSG_DONTWAIT)) >= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, 0) << "a connection that sends nothing is dropped";
    close(lone);
}

}  // namespace
