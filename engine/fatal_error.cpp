/*
 * Formats into a fixed stack buffer that vsnprintf cuts and terminates, then prints, flushes and
 * exits without returning.
 */
#include "engine/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void FatalError(const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(1);
}
