// Making a written file durable: its bytes reach the disk before the caller relies on them
// (for instance before renaming it over the file it replaces).
#pragma once
#include <cstdint>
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

// A new empty file made under `path` for writing, whatever stood there before: a file, a
// symbolic link (the link goes, never what it names), a pipe or a device node (removed
// without being opened, so nothing waits on it) or an empty folder. It is created without
// following a link and without waiting. Null, with errno set, when nothing can be made
// there (a folder that is not empty is left alone).
std::FILE* CreateFreshFile(const std::string& path);

// A file written whole under a name of this writer's own beside `path` and renamed over `path`
// only once it is complete and on the disk, so a failure or a crash while saving leaves the
// previous file as it was. The new file's name is `path`, the process id, a random part and
// ".new"; it is created exclusively, without following a link and without waiting, and a
// name that stands already (whatever it is, and whoever left it) is never opened, removed or
// written: another random part is tried. So nothing under any name stops a save, nothing of
// it is written outside the folder, and two programs saving the same file at once never touch
// each other's new file: each renames a whole file of its own, and the last one renamed is
// the file. Every save that fails says so on the standard error stream.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& path);
    // Removes its new file unless it was committed; a save that did not commit is reported.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The open new file; null when it could not be made.
    std::FILE* File() const { return file; }
    // Flushes, syncs and closes the new file and renames it over the path; false (its new
    // file removed, the failure reported) when any of it fails or a write to it failed.
    bool Commit();

private:
    void Fail(int error);

    std::string path, fresh;
    std::FILE* file = nullptr;
    bool committed = false, reported = false;
};

// The whole of `size` bytes saved through a ReplacingFile; false when the save failed.
bool WriteFileWhole(const std::string& path, const void* data, size_t size);

namespace detail {
// Tests: the call that flushes the open folder after a rename, in place of fsync; it is
// given the folder's descriptor and answers as fsync does. Null puts fsync back.
using FolderFlush = int (*)(int folder);
void SetFolderFlush(FolderFlush flush);
// Tests: the call that puts a written file's data on the disk (SyncFile), in place of fsync;
// it is given the file's descriptor and answers as fsync does. Null puts fsync back.
using FileSync = int (*)(int file);
void SetFileSync(FileSync sync);
// Tests: the source of the random part of a new file's name. Null puts the system's back.
using NameRandom = uint64_t (*)();
void SetNameRandom(NameRandom random);
}  // namespace detail

}  // namespace platform
