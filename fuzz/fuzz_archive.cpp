// Feeds arbitrary bytes to lstream as a ".dat" archive: the header search, the entry chain,
// the listing and the decoding of every member it names. A member that is served must read
// back consistently; nothing may crash, leak or allocate beyond what the file can justify.
//
// The first byte chooses the form of the rest: even, the archive file as it is; odd, a clear
// image (fields and member bytes unscrambled) that is encoded first, so that mutations reach
// the offsets, sizes and flags directly.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_entry.h"
#include "support/lstream.h"
#include "tools/lib/archive_plain_image.h"

namespace {

const char* const ARCHIVE = "fuzz.dat";

std::filesystem::path work_dir;

void RemoveWorkDir() {
    std::error_code ec;
    std::filesystem::remove_all(work_dir, ec);
}

// lstream takes archives from the working directory; the fuzzer's own paths are relative
// to the caller's, so each input runs inside the work folder and leaves it again.
class InWorkDir {
public:
    InWorkDir() {
        if (work_dir.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-archive-XXXXXX").string();
            if (!mkdtemp(pattern.data())) abort();
            work_dir = pattern;
            std::atexit(RemoveWorkDir);
        }
        previous = std::filesystem::current_path();
        std::filesystem::current_path(work_dir);
    }
    ~InWorkDir() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

void ReadWhole(const std::string& path) {
    lstream stream(path.c_str());
    if (!stream.IsGood()) return;
    uint32_t size = stream.Seek(0, LSTREAM_SEEK_END).Tell();
    if (!stream.fromArchive) return;
    if (size != stream.size) abort();
    std::vector<uint8_t> bytes(size);
    stream.Seek(0, LSTREAM_SEEK_SET).Read(bytes.data(), size);
    if (stream.Tell() != size) abort();
    // A read in the middle and one past the end.
    uint8_t probe[16];
    stream.Seek(size / 2, LSTREAM_SEEK_SET).Read(probe, sizeof probe);
    if (stream.Tell() > size) abort();
    stream.Seek(3, LSTREAM_SEEK_END).Read(probe, sizeof probe);
    if (stream.Tell() != size) abort();
}

}  // namespace

// The seed with members large enough for the helper threads is bigger than libFuzzer's
// default input length; unless the command line sets -max_len, inputs may reach 1 MiB, so
// that seed's runs and their mutations are not cut short of the shared decoding.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
    static std::vector<char*> arguments;
    static char maxLen[] = "-max_len=1048576";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(maxLen);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InWorkDir inside;
    lstream().CloseArchive();  // the directory must be read from this input
    if (size == 0) return 0;
    std::vector<uint8_t> archive(data + 1, data + size);
    if (data[0] & 1) archive = PlainImageToArchive(archive);
    FILE* file = std::fopen(ARCHIVE, "wb");
    if (!file) abort();
    if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), file);
    std::fclose(file);

    // Opening any member reads the directory; a good stream then lists it.
    std::vector<std::string> names;
    {
        lstream header((std::string(ARCHIVE) + "/" + ARCHIVE_HEADER_MEMBER).c_str());
        lstream plain;
        lstream* stream = &header;
        if (!header.IsGood()) {
            plain.Open(ARCHIVE);
            stream = &plain;
        }
        for (ListNode* node = stream->ListArchive(); node && names.size() < 64; node = node->next)
            names.push_back(static_cast<ArchiveListItem*>(node)->name);
    }
    ReadWhole(std::string(ARCHIVE) + "/" + ARCHIVE_HEADER_MEMBER);
    for (const std::string& name : names) ReadWhole(std::string(ARCHIVE) + "/" + name);
    ReadWhole(std::string(ARCHIVE) + "\\A");
    return 0;
}
