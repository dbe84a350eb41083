// The game's text log. The application switches it off right after making it, so the
// file is emptied at every start and stays empty. It is made fresh under its name, whatever
// stood there (a link is not written through, a pipe not waited on).
#pragma once
#include <cstdint>
#include <cstdio>

class Log {
public:
    explicit Log(const char* fileName);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // "[HH:MM:SS] - message"
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintfRaw(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteLine(const char* text);
    void Close();

    char* name = nullptr;
    std::FILE* file = nullptr;
    int32_t enabled = 1;
};
