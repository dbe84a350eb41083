/*
 * Walks the manifest to split the made files into archive members and plain files, packs the
 * archives in memory on several threads, then writes the plain files on the calling thread. Both
 * kinds reach the disk through WriteIfChanged, which compares with the old file first and replaces
 * it by a rename. The workers share a counter that hands out archives and an error list behind a
 * mutex; the member lists are complete before the first thread starts and are only read after
 * that. A failure is recorded as a message and the remaining files are still tried.
 */
#include "tools/content/run_folder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/content/synth.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/content_manifest.h"

namespace content {

namespace fs = std::filesystem;

namespace {

// A missing path, a folder or a different size answers false before any content is read, so only
// files of equal length cost a full read.
bool SameBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size()) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    return old.str() == bytes;
}

// Unchanged files keep their bytes but get a fresh time, so the build sees the folder as made
// after the builder that made it.
bool WriteIfChanged(const fs::path& path, const std::string& bytes) {
    if (SameBytes(path, bytes)) {
        std::error_code ec;
        fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
        return !ec;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) fs::remove_all(path, ec);  // a folder left by an older layout
    // An error here needs no check of its own: without the parent folder the temporary cannot be
    // opened, and the test after the write answers false.
    fs::create_directories(path.parent_path(), ec);
    // The temporary lies beside its target, so the rename stays within one file system and a
    // failed write leaves the old file in place.
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    fs::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

std::vector<std::string> WriteRunFolder(const std::string& folder, const std::map<std::string, std::string>& files,
                                        unsigned threads) {
    std::vector<std::string> errors;
    std::mutex lock;
    auto fail = [&](const std::string& message) {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(message);
    };

    // Members in manifest order: the archives' bytes never depend on map or thread order.
    std::vector<std::vector<const ContentFile*>> members(ARCHIVE_NAMES.size());
    std::vector<const ContentFile*> plain;
    for (const ContentFile& f : Manifest()) {
        // A manifest entry without bytes is skipped and is no error.
        if (!files.count(f.path)) continue;
        std::string_view archive = ArchiveOf(f.path);
        if (archive.empty()) {
            plain.push_back(&f);
            continue;
        }
        for (size_t a = 0; a < ARCHIVE_NAMES.size(); ++a)
            if (ARCHIVE_NAMES[a] == archive) members[a].push_back(&f);
    }

    // Each fetch and increment is one atomic step, so no two workers get the same archive.
    std::atomic<size_t> next{0};
    auto packOne = [&] {
        for (size_t a = next++; a < ARCHIVE_NAMES.size(); a = next++) {
            if (members[a].empty()) continue;
            PackOptions options;
            // Each archive's seed is fixed by its name, so its masks never change between builds.
            options.seed = SeedOf(ARCHIVE_NAMES[a]);
            options.compressionMode = 0;
            ArchiveWriter writer(options);
            for (const ContentFile* f : members[a]) {
                const std::string& bytes = files.at(f->path);
                PackMember m;
                m.name = std::string(MemberOf(f->path));
                m.bytes.assign(bytes.begin(), bytes.end());
                if (!writer.Add(std::move(m))) fail("cannot add " + f->path);
            }
            std::vector<uint8_t> image = writer.Build();
            if (image.empty()) {
                fail("cannot pack " + std::string(ARCHIVE_NAMES[a]));
                continue;
            }
            std::string bytes(image.begin(), image.end());
            if (!WriteIfChanged(fs::path(folder) / std::string(ARCHIVE_NAMES[a]), bytes))
                fail("cannot write " + std::string(ARCHIVE_NAMES[a]));
        }
    };
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread packs too: 4 threads means at most 3 started
    // here, and 0 or 1 starts none.
    for (unsigned t = 1; t < threads && t < ARCHIVE_NAMES.size(); ++t) pool.emplace_back(packOne);
    packOne();
    for (std::thread& t : pool) t.join();

    for (const ContentFile* f : plain)
        if (!WriteIfChanged(fs::path(folder) / f->path, files.at(f->path))) fail("cannot write " + f->path);
    return errors;
}

}  // namespace content
