#pragma once

// Writes the formatted message (at most 255 characters) and a newline to standard output
// and ends the program through the normal exit path with exit code 1, so the exit-time
// handlers (the record stores' saving) still run.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
