#include "platform/messages.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <deque>

#include "platform/clock.h"
#include "platform/internal.h"
#include "platform/system.h"
#include "platform/window.h"
#include "platform/window_record.h"

namespace platform {

namespace {

std::deque<Message>& Queue() {
    static std::deque<Message> queue;
    return queue;
}

bool IsInputEvent(uint32_t type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return true;
        default: return false;
    }
}

// Set by the handler of the quit signals. The signal may land on any thread, so the flag is an
// atomic that needs no lock.
std::atomic<bool> quit_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// When the first quit signal came (CLOCK_MONOTONIC, in nanoseconds), and the signal a later
// one ends the process with once the grace after the first has run out.
std::atomic<int64_t> first_quit_ns{0};
std::atomic<int> ending_signal{0};
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
constexpr int64_t NS_PER_SECOND = 1'000'000'000;
constexpr int64_t GRACE_NS = int64_t(QUIT_GRACE_SECONDS) * NS_PER_SECOND;
// The timer that ends the grace: made when the handlers are installed, armed by the second
// signal for the moment the grace ends. It signals SIGALRM to the process.
timer_t grace_timer{};
bool grace_timer_made = false;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

// The signal's own action, at once. The signal goes to the process, not to this thread
// (raise would signal only the thread that took the alarm), and kill is async-signal-safe.
void EndBySignal(int number) {
    signal(number, SIG_DFL);
    kill(getpid(), number);
}

extern "C" void OnQuitGraceOver(int) {
    const int number = ending_signal.load();
    if (number != 0) EndBySignal(number);
}

// Makes SIGALRM come when the grace that began at `first` ends: to the nanosecond when the
// timer was made, else with alarm's whole seconds rounded up (never before the end).
void ArmGraceEnd(int64_t first, int64_t now) {
    if (grace_timer_made) {
        const int64_t end = first + GRACE_NS;
        itimerspec at{};
        at.it_value.tv_sec = time_t(end / NS_PER_SECOND);
        at.it_value.tv_nsec = long(end % NS_PER_SECOND);
        if (timer_settime(grace_timer, TIMER_ABSTIME, &at, nullptr) == 0) return;
    }
    const int64_t left = first + GRACE_NS - now;
    alarm(unsigned((left + NS_PER_SECOND - 1) / NS_PER_SECOND));
}

// Only async-signal-safe calls here: the clock, timer_settime, alarm, signal, getpid and kill.
extern "C" void OnQuitSignal(int number) {
    // The time goes in before the flag: two signals may be taken at once on two threads, and
    // the second must find the first one's time.
    const int64_t now = MonotonicNs();
    int64_t unset = 0;
    first_quit_ns.compare_exchange_strong(unset, now);
    if (!quit_signalled.exchange(true)) return;
    // Asked again. A program past its grace does not answer: the signal's action now. One
    // still on its way out (a session's end sends SIGTERM and SIGHUP together) keeps what is
    // left of the grace to write its files and end by itself; if it has not, the signal
    // ends it then.
    const int64_t first = first_quit_ns.load();
    if (now - first >= GRACE_NS) {
        EndBySignal(number);
        return;
    }
    int expected = 0;
    if (ending_signal.compare_exchange_strong(expected, number)) ArmGraceEnd(first, now);
}

// Moves what the operating system has for us into the queue; input goes to the hooks.
void Fetch() {
    detail::BeforeFetch();
    detail::PollInstanceRequests();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (IsInputEvent(event.type)) {
            if (!detail::RouteWindowEvent(event)) detail::DispatchInputEvent(event);
        } else if (event.type == SDL_WINDOWEVENT) {
            detail::WindowEvent(event.window);
        } else if (event.type == SDL_QUIT) {
            Queue().push_back(Message{nullptr, WM_QUIT, 0, 0, GetTickCount()});
        }
    }
}

uint64_t queue_looks = 0;

}  // namespace

uint64_t GetQueueLookCount() { return queue_looks; }

bool WaitingMessage() {
    ++queue_looks;
    Fetch();
    const bool found = !Queue().empty() || detail::HasGeneratedMessage();
    detail::QueueLooked(found);
    if (found) return true;
    detail::TestClockTurn();
    return false;
}

bool PeekMessage(Message* message) {
    Fetch();
    if (Queue().empty()) {
        const bool found = detail::NextGeneratedMessage(message);
        detail::QueueLooked(found);
        return found;
    }
    detail::QueueLooked(true);
    Message m = Queue().front();
    Queue().pop_front();
    if (message) *message = m;
    return true;
}

int GetMessage(Message* message) {
    Message m;
    while (!PeekMessage(&m)) {
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_WaitEventTimeout(nullptr, 10);
        else
            Sleep(1);
    }
    if (message) *message = m;
    return m.id == WM_QUIT ? 0 : 1;
}

void TranslateMessage(const Message&) {}

intptr_t DispatchMessage(const Message& message) {
    if (!message.window) return 0;
    return SendMessage(message.window, message.id, message.wParam, message.lParam);
}

void PostQuitMessage(int exitCode) {
    Queue().push_back(Message{nullptr, WM_QUIT, uintptr_t(exitCode), 0, GetTickCount()});
}

void QuitOnSignals() {
    // The grace's timer is there before any handler may arm it.
    if (!grace_timer_made) {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGALRM;
        grace_timer_made = timer_create(CLOCK_MONOTONIC, &event, &grace_timer) == 0;
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // The three block each other, so two arriving together still count as two.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
    struct sigaction graceOver {};
    graceOver.sa_handler = OnQuitGraceOver;
    sigemptyset(&graceOver.sa_mask);
    graceOver.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &graceOver, nullptr);
}

bool QuitSignalled() { return quit_signalled.load(); }

void WaitForMessage(uint32_t timeoutMs) {
    if (WaitingMessage()) return;
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEventTimeout(nullptr, int(timeoutMs));
    else
        Sleep(timeoutMs);
}

void PostMessage(Window window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    Queue().push_back(Message{window, id, wParam, lParam, GetTickCount()});
}

void DiscardMessages() { Queue().clear(); }

}  // namespace platform
