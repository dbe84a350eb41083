#include "support/codecs/codec_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/file_sync.h"
#include "support/image.h"
#include "support/lstream.h"

FileBytes::~FileBytes() { std::free(data); }

bool FileBytes::Read(const char* fileName) {
    std::free(data);
    data = nullptr;
    size = 0;
    if (!fileName) return false;
    lstream in(fileName, LSTREAM_READ);
    if (!in.IsGood()) return false;
    in.Seek(0, LSTREAM_SEEK_END);
    uint32_t length = in.Tell();
    in.Seek(0, LSTREAM_SEEK_SET);
    if (!in.IsGood()) return false;
    data = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!data) return false;
    if (length) in.Read(data, length);
    bool ok = in.IsGood();
    in.Close();
    if (!ok) {
        std::free(data);
        data = nullptr;
        return false;
    }
    size = length;
    return true;
}

bool LoadWholeFile(Image* image, const char* fileName, bool (*decode)(Image*, const uint8_t*, size_t)) {
    FileBytes file;
    if (!image || !file.Read(fileName)) return false;
    return decode(image, file.data, file.size);
}

const Image* ImageInFormat(Image* image, int32_t format, std::unique_ptr<Image>& copy) {
    if (image->format == format) return image;
    copy.reset(image->Clone());
    if (!copy) return nullptr;
    copy->Convert(format);
    if (!copy->IsUsable() || copy->format != format) return nullptr;
    return copy.get();
}

WholeFileWriter::WholeFileWriter(const char* fileName) {
    if (!fileName || !*fileName) return;
    name = fileName;
    fresh = name + ".new";
    file = std::fopen(fresh.c_str(), "wb");
}

WholeFileWriter::~WholeFileWriter() {
    if (file) std::fclose(file);
    if (!committed && !fresh.empty()) std::remove(fresh.c_str());
}

bool WholeFileWriter::Commit() {
    if (!file) return false;
    bool ok = platform::SyncFile(file);
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    committed = ok && platform::RenameDurably(fresh, name);
    return committed;
}

bool WriteImageFile(const char* fileName, const std::vector<uint8_t>& bytes) {
    WholeFileWriter out(fileName);
    if (!out.File()) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.File()) != bytes.size()) return false;
    return out.Commit();
}

void CodecDebugLine(const char* format, ...) {
    static const bool enabled = std::getenv("TAVRINEL_IMAGE_DEBUG") != nullptr;
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
