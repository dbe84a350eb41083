#include "support/codecs/codec_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/file_read.h"
#include "platform/file_sync.h"
#include "support/image.h"
#include "support/lstream.h"

FileBytes::~FileBytes() { std::free(data); }

namespace {

// The file's first bytes, at most maxBytes of them; a longer file is refused unless `head`.
bool ReadBounded(FileBytes& out, const char* fileName, size_t maxBytes, bool head) {
    std::free(out.data);
    out.data = nullptr;
    out.size = 0;
    if (!fileName) return false;
    // The bound goes to the stream's open, which refuses a longer archive member (or, for a
    // head, reads and decodes no more of it than the bound) before allocating it.
    lstream in(fileName, LSTREAM_READ, LSTREAM_DEFAULT_PROTECTION, uint64_t(maxBytes),
               head ? LSTREAM_HEAD : LSTREAM_WHOLE);
    if (!in.IsGood()) return false;
    // A plain file's own length, which may pass 4 GB where the stream's 32-bit position wraps.
    uint64_t length = in.Length();
    in.Seek(0, LSTREAM_SEEK_SET);
    if (!in.IsGood()) return false;
    if (length > maxBytes) {
        if (!head) return false;
        length = maxBytes;
    }
    if (length > UINT32_MAX) return false;  // more than a read stream reaches
    out.data = static_cast<uint8_t*>(std::malloc(length ? size_t(length) : 1));
    if (!out.data) return false;
    if (length) in.Read(out.data, uint32_t(length));
    bool ok = in.IsGood();
    in.Close();
    if (!ok) {
        std::free(out.data);
        out.data = nullptr;
        return false;
    }
    out.size = size_t(length);
    return true;
}

}  // namespace

bool FileBytes::Read(const char* fileName, size_t maxBytes) { return ReadBounded(*this, fileName, maxBytes, false); }

bool FileBytes::ReadHead(const char* fileName, size_t maxBytes) { return ReadBounded(*this, fileName, maxBytes, true); }

bool LoadWholeFile(Image* image, const char* fileName, bool (*decode)(Image*, const uint8_t*, size_t)) {
    FileBytes file;
    if (!image || !file.Read(fileName, PICTURE_FILE_MAX_BYTES)) return false;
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

bool WriteImageFile(const char* fileName, const std::vector<uint8_t>& bytes) {
    return fileName && *fileName && platform::WriteFileWhole(fileName, bytes.data(), bytes.size());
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
