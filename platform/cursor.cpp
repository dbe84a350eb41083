/*
 * Keeps the current pointer shape and passes changes on to SDL. A Cursor is a pointer into the
 * fixed SHAPES table, so handles need no freeing and can be compared directly.
 */
#include "platform/cursor.h"

#include <SDL.h>

namespace platform {

struct CursorShape {
    SystemCursor shape;
    SDL_SystemCursor sdl;
};

namespace {

constexpr CursorShape SHAPES[] = {
    {SystemCursor::ARROW, SDL_SYSTEM_CURSOR_ARROW}, {SystemCursor::IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
    {SystemCursor::WAIT, SDL_SYSTEM_CURSOR_WAIT},   {SystemCursor::CROSSHAIR, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {SystemCursor::HAND, SDL_SYSTEM_CURSOR_HAND},   {SystemCursor::SIZE_ALL, SDL_SYSTEM_CURSOR_SIZEALL},
    {SystemCursor::NO, SDL_SYSTEM_CURSOR_NO},
};
constexpr int SHAPE_COUNT = int(sizeof(SHAPES) / sizeof(SHAPES[0]));

Cursor shown = &SHAPES[0];
// SDL's cursors, made the first time each is shown on a display.
SDL_Cursor* made[SHAPE_COUNT] = {};

}  // namespace

Cursor LoadSystemCursor(SystemCursor shape) {
    for (const CursorShape& s : SHAPES)
        if (s.shape == shape) return &s;
    return &SHAPES[0];
}

// Without SDL video the shape is recorded but not shown.
Cursor SetCursor(Cursor cursor) {
    const Cursor before = shown;
    shown = cursor ? cursor : &SHAPES[0];
    if (shown != before && SDL_WasInit(SDL_INIT_VIDEO)) {
        // The distance from the start of SHAPES picks the matching slot in made, so a cursor must
        // come from LoadSystemCursor. SDL's cursor is kept there for the next use.
        const int index = int(shown - SHAPES);
        if (!made[index]) made[index] = SDL_CreateSystemCursor(shown->sdl);
        if (made[index]) SDL_SetCursor(made[index]);
    }
    return before;
}

Cursor GetCursor() { return shown; }

}  // namespace platform
