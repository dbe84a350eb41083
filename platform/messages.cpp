#include "platform/messages.h"

#include <signal.h>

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

// Set by the handler of the quit signals, the only thing it does besides ending the process
// on a second signal. The signal may land on any thread, so the flag is an atomic that needs
// no lock.
std::atomic<bool> quit_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnQuitSignal(int number) {
    if (quit_signalled.exchange(true)) {
        // Asked again while ending: the signal's own action, at once.
        signal(number, SIG_DFL);
        raise(number);
    }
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
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // The three block each other, so two arriving together still count as two.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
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
