// Making a written file durable: its bytes reach the disk before the caller relies on them
// (for instance before renaming it over the file it replaces).
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// Flushes the stream's buffer and waits until the file's data is on the disk. False when
// either step fails; the stream stays open either way.
bool SyncFile(std::FILE* file);

// Renames `from` over `to`, then waits until the folder holding `to` has the new entry on
// the disk: without that a power cut can bring the replaced file back. False when the
// rename fails; a folder that cannot be flushed leaves the rename done and still counts.
bool RenameDurably(const std::string& from, const std::string& to);

namespace detail {
// Tests: the call that flushes the open folder after a rename, in place of fsync; it is
// given the folder's descriptor and answers as fsync does. Null puts fsync back.
using FolderFlush = int (*)(int folder);
void SetFolderFlush(FolderFlush flush);
}  // namespace detail

}  // namespace platform
