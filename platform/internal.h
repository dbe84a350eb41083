// Shared between the platform's own files; not for callers outside platform/.
#pragma once
#include <SDL.h>
#include <cstdint>

namespace platform::detail {

// Initialises the SDL subsystems asked for (once each); false when they cannot start.
bool EnsureSdl(uint32_t subsystems);
// From then on a lost X server connection ends the process at once with 1.
void WatchDisplayLoss();

// Called for every keyboard, mouse and text event fetched from SDL; the input hooks
// consume them.
void DispatchInputEvent(const SDL_Event& event);
// Called once before each batch of fetched events (for cursor moves requested since the
// last fetch, and releases held back until a frame has seen their press).
void BeforeFetch();
// Called after every look at the queue (WaitingMessage, PeekMessage) with what it found.
void QueueLooked(bool found);
// The pointer left one of our windows or came into one: where it was last seen no longer
// tells where it is, and a move of ours whose event has not come back never will.
void ForgetPointer();

}  // namespace platform::detail
