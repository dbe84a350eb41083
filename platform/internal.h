// Shared between the platform's own files; not for callers outside platform/.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "platform/messages.h"

namespace platform::detail {

// Initialises the SDL subsystems asked for (once each); false when they cannot start.
bool EnsureSdl(uint32_t subsystems);

// Called for every keyboard, mouse and text event fetched from SDL; the input hooks
// consume them.
void DispatchInputEvent(const SDL_Event& event);
// Called once before each batch of fetched events (for cursor moves requested since the
// last fetch).
void BeforeFetch();

// The WM_PAINT of an invalidated window, handed out when the queue is otherwise empty.
bool TakePaintMessage(Message* message);
bool PaintPending();

// Without a hook of their kind, keyboard and mouse events become messages of the window
// they happened in (mouse positions in that window's pixels).
void PostToSdlWindow(uint32_t sdlWindowId, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace platform::detail
