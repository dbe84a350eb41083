/*
 * Asks the GL about each name from 1 to 4095 in turn and counts those that are a program or a
 * shader, each once.
 */
#include "live_programs.h"

#include <SDL.h>

int LiveProgramsAndShaders() {
    using IsName = unsigned char (*)(unsigned int);
    auto isProgram = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsProgram"));
    auto isShader = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsShader"));
    if (!isProgram || !isShader) return -1;
    int live = 0;
    for (unsigned int name = 1; name < 4096; ++name) live += (isProgram(name) || isShader(name)) ? 1 : 0;
    return live;
}
