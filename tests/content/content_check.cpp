/*
 * Reads built content back for the tests through the runtime's own lstream, so a plain file and an
 * archive member take the same path. A whole file comes back as one byte string, which a recursive
 * walk over 3DS chunks can then search for texture names in file order. Archive listings use a
 * separate stream, opened on the archive's header member.
 */
#include "content_check.h"

#include "support/archive_entry.h"
#include "support/lstream.h"
#include "tools/lib/byte_writer.h"

namespace content_check {

const char* RunFolder() { return TAVRINEL_RUN_DIR; }

std::optional<std::string> ReadThroughStream(const std::string& path, bool* fromArchive) {
    lstream s(path.c_str());
    if (!s.IsGood()) return std::nullopt;
    if (fromArchive) *fromArchive = s.fromArchive != 0;
    // The position at the end gives the size, and the read needs the stream back at the start.
    s.Seek(0, LSTREAM_SEEK_END);
    uint32_t size = s.Tell();
    s.Seek(0, LSTREAM_SEEK_SET);
    std::string bytes(size, '\0');
    s.Read(bytes.data(), size);
    s.Close();
    return bytes;
}

namespace {

void Walk(const std::string& bytes, size_t start, size_t end, bool inTextureMap, std::vector<std::string>& out) {
    size_t at = start;
    while (at + 6 <= end) {
        content::ByteReader r(std::string_view(bytes).substr(at, 6));
        uint16_t id = r.U16();
        uint32_t length = r.U32();
        // The length counts its own 6-byte header, so a smaller value could stall the loop. A bad
        // length ends this level and keeps the names found so far.
        if (length < 6 || at + length > end) break;
        size_t body = at + 6, stop = at + length;
        switch (id) {
            case 0x4D4D:
            case 0x3D3D:
            case 0xAFFF: Walk(bytes, body, stop, false, out); break;
            case 0xA200:
            case 0xA33A: Walk(bytes, body, stop, true, out); break;
            case 0xA300:
                // The same chunk id outside a texture map is ignored.
                if (inTextureMap) {
                    size_t nul = bytes.find('\0', body);
                    if (nul != std::string::npos && nul < stop) out.push_back(bytes.substr(body, nul - body));
                }
                break;
            default: break;
        }
        at = stop;
    }
}

}  // namespace

std::vector<std::string> MaterialTextures(const std::string& bytes) {
    std::vector<std::string> out;
    Walk(bytes, 0, bytes.size(), false, out);
    return out;
}

std::vector<std::string> ArchiveMembers(const std::string& archive) {
    std::vector<std::string> names;
    lstream header((archive + "/" + ARCHIVE_HEADER_MEMBER).c_str());
    if (!header.IsGood()) return names;
    for (ListNode* node = header.ListArchive(); node; node = node->next)
        names.push_back(static_cast<const ArchiveListItem*>(node)->name);
    header.Close();
    return names;
}

}  // namespace content_check
