#include "support/lstream.h"

#include <cstdlib>

lstream::lstream() = default;

lstream::lstream(const char* fileName, int32_t openMode, int32_t protection) { Open(fileName, openMode, protection); }

lstream::~lstream() { Close(); }

int lstream::Open(const char* fileName, int32_t openMode, int32_t) {
    Close();
    emptyName = 0;
    size = 0;
    position = 0;
    if (OpenArchiveMember(fileName)) {
        position = 0;
        fromArchive = 1;
        return 1;
    }
    fromArchive = 0;
    Close();
    std::ios::openmode mode = std::ios::in;
    if (openMode & LSTREAM_BINARY) mode |= std::ios::binary;
    plainStream = new std::ifstream(fileName ? fileName : "", mode);
    return plainStream != nullptr;
}

bool lstream::OpenArchiveMember(const char* path) {
    if (path && !*path) emptyName = 1;
    return false;
}

lstream& lstream::Seek(uint32_t offset, int32_t direction) {
    if (emptyName) return *this;
    if (plainStream) {
        plainStream->clear();
        std::ios::seekdir dir = direction == 1 ? std::ios::cur : direction == 2 ? std::ios::end : std::ios::beg;
        plainStream->seekg(std::streamoff(offset), dir);
        return *this;
    }
    if (!data) return *this;
    uint32_t p = direction == 1 ? position + offset : direction == 2 ? size - offset : offset;
    position = p > size ? size : p;
    return *this;
}

lstream& lstream::Read(void* buffer, uint32_t count) {
    if (emptyName) return *this;
    if (plainStream) {
        plainStream->read(static_cast<char*>(buffer), std::streamsize(count));
        return *this;
    }
    if (!data) return *this;
    uint32_t n = count < size - position ? count : size - position;
    for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = data[position + i];
    position += n;
    return *this;
}

uint32_t lstream::Tell() {
    if (emptyName) return 0;
    if (fromArchive) return position;
    if (plainStream) {
        std::streamoff p = plainStream->tellg();
        return p < 0 ? 0 : uint32_t(p);
    }
    return 0;
}

bool lstream::IsGood() const {
    if (fromArchive) return data != nullptr;
    return plainStream && plainStream->good();
}

bool lstream::IsBad() const {
    if (fromArchive) return data == nullptr;
    return !plainStream || plainStream->bad();
}

int lstream::Close() {
    if (plainStream) {
        plainStream->close();
        delete plainStream;
        plainStream = nullptr;
    }
    std::free(data);
    data = nullptr;
    fromArchive = 0;
    return 1;
}

int lstream::CloseArchive() { return Close(); }

void lstream::SetArchiveKey(const uint8_t*, int) {}

void lstream::ListArchive() {}
