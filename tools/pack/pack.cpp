// pack: builds ".dat" archives from a folder, lists them and extracts their members. Listing
// and extracting go through lstream, exactly as the game reads.
//
//   pack build <folder> <archive.dat> [--seed N] [--filetime N | --mtime] [--store] [--plain] [--fast]
//   pack list <archive.dat>
//   pack extract <archive.dat> <folder> [member ...]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/archive_directory.h"
#include "support/archive_entry.h"
#include "support/lstream.h"
#include "tools/lib/archive_writer.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pack build <folder> <archive.dat> [--seed N] [--filetime N | --mtime] [--store] [--plain] "
                 "[--fast]\n"
                 "       pack list <archive.dat>\n"
                 "       pack extract <archive.dat> <folder> [member ...]\n");
    // Status 2 marks a wrong command line, apart from the 1 that the commands return when the work
    // itself fails.
    return 2;
}

bool ParseNumber(const char* text, uint64_t& value) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    // Base 0 lets the prefix choose the base: "16", "0x10" and "020" all give 16.
    unsigned long long v = std::strtoull(text, &end, 0);
    // Refuses empty text and trailing characters such as "12a"; value is left untouched on
    // failure.
    if (errno || !end || *end || end == text) return false;
    value = v;
    return true;
}

uint64_t FileTimeOf(const fs::path& path) {
    auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    // File times count steps of 100 nanoseconds, so one second is 10,000,000 ticks. The Unix time
    // is then shifted to the FILETIME epoch, and times before that become 0, since the unsigned
    // result would wrap.
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() / 100;
    constexpr int64_t UNIX_EPOCH = int64_t(FILETIME_UNIX_EPOCH);
    return ticks < -UNIX_EPOCH ? 0 : uint64_t(ticks + UNIX_EPOCH);
}

bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Build(int argc, char** argv) {
    if (argc < 4) return Usage();
    fs::path folder = argv[2];
    fs::path archive = argv[3];
    PackOptions options;
    bool useMtime = false, store = false, plain = false;
    uint64_t filetime = ARCHIVE_DEFAULT_FILETIME;
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        // With --seed or --filetime as the last argument the test for a value fails, and the chain
        // ends in the usage message.
        if (arg == "--seed" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], options.seed)) return Usage();
        } else if (arg == "--filetime" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], filetime)) return Usage();
        } else if (arg == "--mtime") {
            useMtime = true;
        } else if (arg == "--store") {
            store = true;
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--fast") {
            options.compressionMode = 2;
        } else {
            return Usage();
        }
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "pack: %s is not a folder\n", folder.c_str());
        return 1;
    }
    // Sorted by member name, so that the archive does not depend on the order the file
    // system lists things in.
    std::vector<std::pair<std::string, fs::path>> files;
    // An error while stepping through the folder ends the loop and is reported below, so an
    // incomplete file list is not packed. Names are relative to the folder with '/' as the
    // separator, whatever the platform.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path());
    if (ec) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    const size_t archiveNameLength = archive.filename().string().size();
    ArchiveWriter writer(options);
    for (auto file = files.begin(); file != files.end(); ++file) {
        const std::string& name = file->first;
        const fs::path& path = file->second;
        // lstream compares member names without case: two such files would hide each other.
        auto sameName = [&](const auto& other) { return ArchiveNamesEqual(other.first.c_str(), name.c_str()); };
        // Searches all members before this one, not just the previous one: the sort goes by byte
        // value, so "B.txt" can stand between "A.txt" and "a.txt".
        if (std::any_of(files.begin(), file, sameName)) {
            std::fprintf(stderr, "pack: %s differs from another member only in case\n", name.c_str());
            return 1;
        }
        // The length of "archive/member" has to stay below the limit: "a.dat" with "b/c.txt" makes
        // 5 + 1 + 7 = 13.
        if (archiveNameLength + 1 + name.size() >= LSTREAM_MAX_ARCHIVE_PATH) {
            std::fprintf(stderr, "pack: %s: path too long to be read from the archive\n", name.c_str());
            return 1;
        }
        PackMember member;
        member.name = name;
        if (!ReadFileBytes(path, member.bytes)) {
            std::fprintf(stderr, "pack: cannot read %s\n", path.c_str());
            return 1;
        }
        member.compression = store ? PackCompression::Never : PackCompression::IfSmaller;
        member.encipher = !plain;
        // --mtime wins over --filetime, in whichever order they were given.
        member.time = useMtime ? FileTimeOf(path) : filetime;
        // The member is moved away here, so the message below uses name, which refers to the entry
        // in files.
        if (!writer.Add(std::move(member))) {
            std::fprintf(stderr, "pack: cannot add %s\n", name.c_str());
            return 1;
        }
    }
    // The writer first learns the archive's path here, so the failures above leave an existing
    // archive as it was.
    if (!writer.Write(archive.string())) {
        std::fprintf(stderr, "pack: cannot write %s\n", archive.c_str());
        return 1;
    }
    std::printf("%s: %zu members\n", archive.c_str(), writer.MemberCount());
    return 0;
}

// lstream takes archives by a file name in the working directory.
bool EnterArchiveFolder(const fs::path& archive, std::string& fileName) {
    // "maps/a.dat" makes "maps" the working directory and gives "a.dat"; a path ending in '/' has
    // no file name and fails. The change holds for the whole process, so relative paths used later
    // resolve from the new folder.
    fileName = archive.filename().string();
    fs::path parent = archive.parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::current_path(parent, ec);
    return !ec && !fileName.empty();
}

// A listing row copied out: the listing itself lasts only until the next Close.
struct Row {
    std::string name;
    uint32_t storedSize, unpackedSize;
    int32_t kind;
    unsigned year, month, day, hour, minute, second;
};

// Opening a member reads the archive's directory even when that member is missing, so a
// good plain stream of the archive file lists it too.
bool ListRows(const std::string& archive, std::vector<Row>& rows) {
    lstream header((archive + "/" + ARCHIVE_HEADER_MEMBER).c_str());
    lstream plain;
    lstream* stream = &header;
    if (!header.IsGood() || !header.fromArchive) {
        plain.Open(archive.c_str());
        stream = &plain;
    }
    ArchiveListItem* first = stream->ListArchive();
    // When the header member did come from the archive, an empty listing is accepted without a
    // further check.
    if (!first && !header.fromArchive) {
        // An archive whose directory is empty lists nothing; anything else here is no archive.
        if (!FindArchiveHeader(archive.c_str())) return false;
    }
    for (ListNode* node = first; node; node = node->next) {
        const auto* item = static_cast<const ArchiveListItem*>(node);
        // The rows are copied while both streams are still open; they close when this function
        // returns.
        rows.push_back({item->name, item->storedSize, item->unpackedSize, item->kind, item->year, item->month,
                        item->day, item->hour, item->minute, item->second});
    }
    return true;
}

int List(int argc, char** argv) {
    if (argc != 3) return Usage();
    std::string archive;
    if (!EnterArchiveFolder(argv[2], archive)) return 1;
    std::vector<Row> rows;
    if (!ListRows(archive, rows)) {
        // Prints the argument as typed, because archive has lost its folder by now.
        std::fprintf(stderr, "pack: %s is not an archive\n", argv[2]);
        return 1;
    }
    // Indexed by the low two bits of kind: 1 stands for zlib, 2 for ice, 3 for both. The mask
    // keeps other bits from reaching past the table.
    static const char* const KINDS[] = {"plain", "zlib", "ice", "zlib+ice"};
    for (const Row& row : rows)
        std::printf("%-8s %10u %10u %04u-%02u-%02u %02u:%02u:%02u %s\n", KINDS[row.kind & 3], row.storedSize,
                    row.unpackedSize, row.year, row.month, row.day, row.hour, row.minute, row.second, row.name.c_str());
    return 0;
}

// Member names come from the file: only plain relative paths may become files.
bool SafeMemberPath(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // Runs once more when start equals the length, so that a trailing slash shows up as an empty
    // part: "a/" is refused, as are "a//b" and "../a", while "a/b.txt" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

int Extract(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::error_code ec;
    // Has to come before EnterArchiveFolder, which changes the working directory; a relative
    // output folder would otherwise land beside the archive.
    fs::path output = fs::absolute(argv[3], ec);
    if (ec) return 1;
    std::string archive;
    if (!EnterArchiveFolder(argv[2], archive)) return 1;
    std::vector<std::string> names;
    if (argc > 4) {
        names.assign(argv + 4, argv + argc);
    } else {
        std::vector<Row> rows;
        if (!ListRows(archive, rows)) {
            std::fprintf(stderr, "pack: %s is not an archive\n", argv[2]);
            return 1;
        }
        for (const Row& row : rows) names.push_back(row.name);
    }
    // A member that fails does not stop the rest; the final status is 1 if at least one failed.
    int status = 0;
    for (const std::string& name : names) {
        if (!SafeMemberPath(name)) {
            std::fprintf(stderr, "pack: %s: not a safe path, skipped\n", name.c_str());
            status = 1;
            continue;
        }
        lstream member((archive + "/" + name).c_str());
        // A good stream that did not come from the archive is refused too, so that a file found
        // elsewhere is not written under the member's name.
        if (!member.IsGood() || !member.fromArchive) {
            std::fprintf(stderr, "pack: %s: cannot be read from %s\n", name.c_str(), archive.c_str());
            status = 1;
            continue;
        }
        // The position at the end gives the buffer size; the stream has to go back to the start
        // before reading.
        uint32_t size = member.Seek(0, LSTREAM_SEEK_END).Tell();
        std::vector<uint8_t> bytes(size);
        member.Seek(0, LSTREAM_SEEK_SET).Read(bytes.data(), size);
        fs::path target = output / name;
        // Sets ec afresh for each member, so one failed folder does not make the next member fail.
        // Existing folders are no error.
        fs::create_directories(target.parent_path(), ec);
        if (ec || !WriteBytesToFile(target.string(), bytes)) {
            std::fprintf(stderr, "pack: cannot write %s\n", target.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

// Each command gets the full argument list, so its own arguments start at argv[2] and its argc
// checks count the program and command names.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "list") return List(argc, argv);
    if (command == "extract") return Extract(argc, argv);
    return Usage();
}
