// The pointer's shape over the program's windows: one of the desktop's own shapes. The
// window under the pointer is asked with WM_SETCURSOR before each mouse message (unless a
// window holds the capture); what its procedure leaves to the default procedure gets the
// arrow.
#pragma once
#include <cstdint>

namespace platform {

enum class SystemCursor : int32_t { ARROW, IBEAM, WAIT, CROSSHAIR, HAND, SIZE_ALL, NO };

struct CursorShape;
using Cursor = const CursorShape*;

// The desktop's shape; never null.
Cursor LoadSystemCursor(SystemCursor shape);
// Shows the shape over the program's windows (null: the arrow); the one shown before.
Cursor SetCursor(Cursor cursor);
// The shape shown now (the arrow until one is set).
Cursor GetCursor();

// WM_SETCURSOR's lParam: the hit-test code in the low 16 bits (HTCLIENT, the pointer is in
// the client area) and the mouse message in the high 16.
constexpr intptr_t HTCLIENT = 1;

}  // namespace platform
