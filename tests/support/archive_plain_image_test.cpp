// The clear images the fuzz target works on must encode back to the very archive.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "tools/lib/archive_plain_image.h"

namespace {

TEST(ArchivePlainImage, RoundTripsAnArchive) {
    ArchiveWriter writer;
    writer.Add(Member("packed", TextBytes(3000), PackCompression::Always));
    writer.Add(Member("thirteen", Bytes("thirteen byte")));
    writer.Add(Member("plain", Bytes("plain"), PackCompression::Never, false));
    std::vector<PackedEntry> placed;
    std::vector<uint8_t> archive = writer.Build(&placed);
    std::vector<uint8_t> plain = ArchiveToPlainImage(archive);
    EXPECT_NE(plain, archive);
    // In the clear, the name and the uncompressed member lie where the entry says.
    const PackedEntry& thirteen = placed[2];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[thirteen.entryOffset + archive_entry_layout::NAME])),
              "thirteen");
    EXPECT_EQ(std::string(plain.begin() + thirteen.entry.dataOffset, plain.begin() + thirteen.entry.dataOffset + 13),
              "thirteen byte");
    EXPECT_EQ(PlainImageToArchive(plain), archive);
    // Bytes without a header pass through.
    std::vector<uint8_t> junk = Bytes("no zero byte here");
    EXPECT_EQ(PlainImageToArchive(junk), junk);
}

}  // namespace
