// A few threads that live for the whole process and help decode the larger archive
// members: a member's stored bytes are cut into parts that the calling thread and the
// helpers take one at a time, so a helper that is slow to wake only means the caller does
// more of them. Started at the first use; the thread start is paid once per process.
#pragma once
#include <cstddef>

// Runs work(context, part) for every part in 0 .. parts-1, on the calling thread and the
// helpers, and returns when all have run. Calls from several threads take turns. Without
// helpers (one processor, no thread to be had) everything runs on the caller.
void RunArchiveParts(size_t parts, void (*work)(void* context, size_t part), void* context);

// How many threads, the caller included, share the parts.
unsigned ArchiveWorkerCount();
