/*
 * Appends text lines to one file, flushing after each so that lines already written survive a
 * crash. Both print methods format into a stack buffer and pass it to WriteLine, which drops the
 * text when the log is disabled or has no file.
 */
#include "game/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/file_sync.h"

Log::Log(const char* fileName) {
    // A null name is kept as an empty string, and an empty name opens no file.
    const char* source = fileName ? fileName : "";
    size_t len = std::strlen(source);
    name = new char[len + 1];
    std::memcpy(name, source, len + 1);
    if (*name) file = platform::CreateFreshFile(name);
}

Log::~Log() {
    if (file) std::fclose(file);
    delete[] name;
}

void Log::Printf(const char* format, ...) {
    // Both buffers are 256 bytes; a longer line is cut.
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char stamp[16];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // "[%s] - %s", cut to the line buffer.
    char line[256];
    int prefix = std::snprintf(line, sizeof line, "[%s] - ", stamp);
    // The prefix takes 13 characters, which leaves 242 before the closing zero; a 255-character
    // message loses its last 13.
    size_t room = sizeof line - 1 - size_t(prefix);
    size_t len = std::strlen(message);
    if (len > room) len = room;
    std::memcpy(line + prefix, message, len);
    line[prefix + len] = 0;
    WriteLine(line);
}

void Log::PrintfRaw(const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    WriteLine(message);
}

void Log::WriteLine(const char* text) {
    if (!enabled || !file) return;
    std::fputs(text, file);
    std::fputc('\n', file);
    std::fflush(file);
}

void Log::Close() {
    Printf("Log Closed");
    if (file) std::fclose(file);
    // Null keeps the destructor from closing the file again and makes WriteLine drop later lines.
    file = nullptr;
}
