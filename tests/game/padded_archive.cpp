/*
 * Builds zlib streams that unpack to a short head and a long run of zeros, and appends them to an
 * existing archive as members. The member's present bytes are read through lstream, the archive is
 * closed, and a new entry is linked behind the last one of the chain with the enciphered stream as
 * its data. The zeros' blocks are kept in a static between calls, so calls must not overlap on
 * several threads. The archive is changed in memory and written once at the end, so an earlier
 * failure leaves the file as it was.
 */
#include "padded_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/temp_dir.h"
#include "support/archive_directory.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "support/lstream.h"
#include "tools/lib/archive_writer.h"

namespace {

// `pad` zeros as raw deflate blocks, the last one final, and their adler-32: made once for
// each length, as their deflating is the slow part.
struct Zeros {
    // The largest value stands for nothing made yet.
    uint64_t pad = UINT64_MAX;
    std::vector<uint8_t> blocks;
    uLong adler = 1;
};

const Zeros& ZeroBlocks(uint64_t pad) {
    static Zeros made;
    // Only the latest length is kept: asking for another rebuilds the same object, which also
    // changes what earlier references see.
    if (made.pad == pad) return made;
    made = Zeros();
    z_stream z{};
    // Negative window bits give raw deflate without header or trailer, so the blocks can be joined
    // onto another stream. On failure `pad` stays unset and the next call tries again.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return made;
    std::vector<uint8_t> zeros(1 << 20, 0), buffer(1 << 16);
    for (uint64_t done = 0;;) {
        // For 2.5 MiB the rounds take 1, 1 and 0.5 MiB, the last with Z_FINISH. A pad of 0
        // finishes at once with an empty final block.
        const size_t n = size_t(std::min<uint64_t>(zeros.size(), pad - done));
        done += n;
        made.adler = adler32(made.adler, zeros.data(), uInt(n));
        z.next_in = zeros.data();
        z.avail_in = uInt(n);
        const int flush = done == pad ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            made.blocks.insert(made.blocks.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (done == pad) break;
    }
    deflateEnd(&z);
    made.pad = pad;
    return made;
}

}  // namespace

std::vector<uint8_t> PaddedZlibStream(const std::vector<uint8_t>& head, uint64_t pad) {
    // The head's blocks end on a full flush, byte-aligned and needing nothing before them;
    // the zeros' blocks follow with the final one, then the adler-32 of the whole.
    z_stream z{};
    std::vector<uint8_t> out;
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return out;
    // The extra 64 bytes leave room for the flush marker, so a single deflate call is enough.
    std::vector<uint8_t> buffer(deflateBound(&z, uLong(head.size())) + 64);
    z.next_in = const_cast<uint8_t*>(head.data());
    z.avail_in = uInt(head.size());
    z.next_out = buffer.data();
    z.avail_out = uInt(buffer.size());
    deflate(&z, Z_FULL_FLUSH);
    out.assign(buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    deflateEnd(&z);
    const Zeros& zeros = ZeroBlocks(pad);
    out.insert(out.end(), zeros.blocks.begin(), zeros.blocks.end());
    // Combines the two checksums from the second part's length alone, without going over the zeros
    // again. The loop below stores it high byte first, as zlib expects.
    const uLong adler = adler32_combine(adler32(1, head.data(), uInt(head.size())), zeros.adler, z_off_t(pad));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}

bool AppendPaddedMember(const std::string& archive, const std::string& member, uint64_t pad, bool lost) {
    std::vector<uint8_t> head;
    {
        lstream in((archive + "/" + member).c_str());
        if (!in.IsGood() || !in.fromArchive) return false;
        head.resize(in.Seek(0, LSTREAM_SEEK_END).Tell());
        in.Seek(0, LSTREAM_SEEK_SET);
        in.Read(head.data(), uint32_t(head.size()));
    }
    lstream().CloseArchive();
    const uint32_t first = FindArchiveHeader(archive.c_str());
    const std::string text = ReadWholeFile(archive);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!first) return false;
    // The last entry of the chain, which is made to lead to the new one.
    uint32_t last = 0;
    ArchiveEntry entry;
    // The chain ends at an offset at or past the end of the file, which is also what the new
    // entry's nextOffset will be.
    for (uint32_t at = first; at < bytes.size(); at = entry.nextOffset) {
        if (!ReadArchiveEntryAt(bytes, at, entry)) return false;
        last = at;
    }
    if (!ReadArchiveEntryAt(bytes, last, entry)) return false;
    const uint32_t added = uint32_t(bytes.size());
    entry.nextOffset = added;
    if (!WriteArchiveEntryAt(bytes, last, entry)) return false;

    std::vector<uint8_t> stream = PaddedZlibStream(head, pad);
    ArchiveEntry padded;
    padded.flags = ARCHIVE_COMPRESSED | ARCHIVE_ENCIPHERED;
    padded.dataOffset = added + ARCHIVE_ENTRY_SIZE;
    padded.storedSize = uint32_t(stream.size());
    // Head and pad together have to stay below 4 GiB to fit this field.
    padded.unpackedSize = uint32_t(head.size() + pad);
    padded.nextOffset = padded.dataOffset + padded.storedSize;
    padded.time = ARCHIVE_DEFAULT_FILETIME;
    std::snprintf(padded.name, sizeof padded.name, "%s", member.c_str());
    bytes.resize(padded.nextOffset);
    if (!WriteArchiveEntryAt(bytes, added, padded)) return false;
    ByteScrambler scrambler;
    IceCipher cipher(0);
    KeyArchiveCipher(cipher);
    EncodeMemberBytes(stream.data(), padded.storedSize, true, scrambler, cipher);
    std::memcpy(bytes.data() + padded.dataOffset, stream.data(), stream.size());
    if (lost) {
        // Offset plus size comes to exactly UINT32_MAX, far past the file's end but without
        // wrapping. nextOffset keeps its true value, so the chain stays intact.
        padded.storedSize = UINT32_MAX - padded.dataOffset;
        if (!WriteArchiveEntryAt(bytes, added, padded)) return false;
    }
    return WriteBytesToFile(archive, bytes);
}
