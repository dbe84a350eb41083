// A few threads that live for the whole process and help decode the larger archive
// members. A member's bytes are cut into parts of ARCHIVE_PART_SIZE bytes that the calling
// thread and the helpers take one at a time. A helper works on a copy of its part and puts
// it back only if the caller has not taken that part over meanwhile, so the caller never
// waits for a helper that the system has stopped in the middle of a part: it just does the
// part itself. Started at the first use; the thread start is paid once per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t ARCHIVE_PART_SIZE = 16 * 1024;

// What is done to every part. Helpers may still hold the job for a moment after the caller
// has returned (their copies then go unused), so it carries everything its Work needs and
// refers to nothing of the caller's but `bytes`, which it touches only while the caller waits.
class ArchivePartJob {
public:
    virtual ~ArchivePartJob() = default;
    // Transforms `size` bytes at `part` in place; they are the member's bytes from `offset`
    // on (a multiple of ARCHIVE_PART_SIZE), in the member or in a helper's copy of them.
    virtual void Work(uint8_t* part, uint32_t offset, uint32_t size) const = 0;

    uint8_t* bytes = nullptr;
    uint32_t length = 0;
};

// Runs the job over every part of job->bytes and returns when all of them are done. Calls
// from several threads take turns. Without helpers everything runs on the caller.
void RunArchiveParts(const std::shared_ptr<ArchivePartJob>& job);
