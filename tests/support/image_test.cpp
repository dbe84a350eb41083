/*
 * Runs the image class, its extension matching, its error texts and the codec registry through
 * small cases. Most images here are built directly from sizes and a format, while the registry
 * tests go through file names: the extension picks a codec, the codec fills or saves the image,
 * and the image turns a refusal into its own error state. The registry is shared by the whole
 * process, so a codec added by one test stays linked for the ones that follow. For that reason the
 * search-order test looks only at the last ten entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/image.h"
#include "support/image_codec.h"
#include "tests/support/image_test_util.h"

namespace {

// The name's last extension is compared with each pattern in turn, ignoring case, and a pattern
// matches once all its characters are used up. Running out of name first ends the whole search:
// ".bm" fails on ".bmp", and although ".b" would be a prefix of it, that pattern is never reached.
// So the order of patterns within a list matters. A dot that belongs to a folder does not count,
// with either kind of slash.
TEST(ImageExtension, MatchingRules) {
    struct Case {
        const char* name;
        const char* list;
        bool match;
    } cases[] = {
        {"picture.JPEG", ".jpg;.jpeg", true},  // second pattern, case folded
        {"picture.jp", ".jpg;.jpeg", false},   // the name ends before the first pattern
        {"picture.bm", ".bmp;.b", false},      // ... and the later patterns are not tried
        {"picture.jpegs", ".jpeg", true},      // a pattern need only be a prefix
        {"menu.dat/menu/font1.tga", ".tga", true},
        {"menu.dat/menu/font1.TgA", ".pcx;.tga", true},
        {"dir.tga/name", ".tga", false},  // last dot before the last slash
        {"dir.tga\\name", ".tga", false},
        {"c:name", "", false},   // no extension, even for the empty list
        {"name.xyz", "", true},  // the empty list matches every name
        {"name", "", true},
        {"name", ".tga", false},
        {"tga", "tga", true},          // no dot: compared from the first character
        {"skin.\x8E", ".\x84", true},  // code page 437 capitals fold too
        {"skin.\x8F\x99", ".\x86\x94", true},
        {"skin.\x84", ".\x8E", true},  // both sides fold
        {"a.ILBM", ".iff;.lbm;.ham;.ham8;.ilbm;.ehb", true},
        {"a.ham8", ".iff;.lbm;.ham;.ham8;.ilbm;.ehb", true},
        {"a.gif", ".iff;.lbm;.ham;.ham8;.ilbm;.ehb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchExtension(c.name, c.list), c.match) << c.name << " / " << c.list;
    // A null name or a null list gives a plain false, so callers need no check of their own.
    EXPECT_FALSE(MatchExtension(nullptr, ".tga"));
    EXPECT_FALSE(MatchExtension("a.tga", nullptr));
}

TEST(ImageConstruction, SizesPitchAndPalette) {
    // A default image has no error and counts as valid although it holds no pixels, so valid alone
    // does not promise a buffer.
    Image empty;
    EXPECT_EQ(empty.errorCode, 0);
    EXPECT_EQ(empty.valid, 1);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.palette, nullptr);

    // A pitch of 3 for one 24-bit pixel shows that rows are not padded to a multiple of four
    // bytes.
    Image one(1, 1, PIXEL_RGB888);
    EXPECT_TRUE(one.IsOk());
    EXPECT_EQ(one.pitch, 3);
    EXPECT_EQ(one.pixelCount, 1);
    EXPECT_EQ(one.bytesPerPixel, 3);
    EXPECT_NE(one.pixels, nullptr);
    EXPECT_EQ(one.palette, nullptr);

    // The format number is not always the bit count: 9, 10 and 11 take one byte, and 14 to 17 take
    // two. Only 8 and 11 of these carry a palette. For format 24 the pitch of a 5-pixel row is 5 *
    // 3 = 15.
    const int32_t formats[] = {8, 9, 10, 11, 14, 15, 16, 17, 24, 32};
    const int32_t bytes[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 4};
    for (int i = 0; i < 10; ++i) {
        Image image(5, 3, formats[i]);
        EXPECT_TRUE(image.IsOk()) << formats[i];
        EXPECT_EQ(image.bytesPerPixel, bytes[i]);
        EXPECT_EQ(BytesPerPixel(formats[i]), bytes[i]);
        EXPECT_EQ(image.pitch, 5 * bytes[i]);
        EXPECT_EQ(image.palette != nullptr, formats[i] == 8 || formats[i] == 11) << formats[i];
    }
    // A number that is no format has a pixel size of zero, which tells it apart from each format
    // in the table above.
    EXPECT_EQ(BytesPerPixel(12), 0);
    EXPECT_EQ(BytesPerPixel(0), 0);
}

TEST(ImageConstruction, BadSizesFailBeforeAllocating) {
    // The two kinds of failure have separate codes: bad sizes or formats, and sizes that are
    // positive but too large. 65536 * 65536 * 4 is 2^34, which would wrap to 0 in 32 bits and look
    // like a tiny request. 46341 * 46341 is 2147488281, just above 2^31, so it fails even at one
    // byte per pixel.
    struct Case {
        int32_t w, h, format, code;
    } cases[] = {
        {0, 4, 24, IMAGE_INVALID_PARAMETERS},
        {4, -1, 24, IMAGE_INVALID_PARAMETERS},
        {-5, -5, 32, IMAGE_INVALID_PARAMETERS},
        {4, 4, 12, IMAGE_INVALID_PARAMETERS},     // no such format
        {65536, 65536, 32, IMAGE_OUT_OF_MEMORY},  // 16 GiB: the product is taken in 64 bits
        {0x7FFFFFFF, 0x7FFFFFFF, 8, IMAGE_OUT_OF_MEMORY},
        {46341, 46341, 8, IMAGE_OUT_OF_MEMORY},  // width x height passes 2^31
    };
    for (const Case& c : cases) {
        // The constructor reports failure through its fields: the code is set, valid drops to 0
        // and pixels stays null.
        Image image(c.w, c.h, c.format);
        EXPECT_EQ(image.errorCode, c.code) << c.w << "x" << c.h << " format " << c.format;
        EXPECT_EQ(image.valid, 0);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

// The expected texts agree with an index made from the low two bits of the code: 306 & 3 is 2, and
// -1 & 3 is 3. Any 32-bit value, negative ones included, therefore lands on one of the four
// entries.
TEST(ImageErrorText, TableEntries) {
    Image image;
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "Ok"},
        {301, "Invalid Parameters"},
        {302, "Out of memory"},
        {303, "Could not retrieve image"},
        {304, "Ok"},
        {306, "Out of memory"},
        // Codes below the image range stay inside the table.
        {1, "Invalid Parameters"},
        {-1, "Could not retrieve image"},
        {INT32_MIN, "Ok"},
    };
    for (const Case& c : cases) {
        image.errorCode = c.code;
        EXPECT_STREQ(image.GetErrorString(), c.text) << c.code;
    }
}

TEST(ImageClone, DeepCopyOfPixelsAndPalette) {
    auto image = MakeImage(3, 2, PIXEL_INDEXED8, {1, 2, 3, 4, 5, 6});
    SetPaletteEntry(*image, 2, 10, 20, 30);
    std::unique_ptr<Image> copy(image->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(copy->pitch, 3);
    EXPECT_EQ(copy->format, PIXEL_INDEXED8);
    EXPECT_NE(copy->pixels, image->pixels);
    EXPECT_NE(copy->palette, image->palette);
    EXPECT_EQ(PixelBytes(*copy), PixelBytes(*image));
    EXPECT_EQ(0, std::memcmp(copy->palette, image->palette, PALETTE_BYTES));
    // Writing through the original after the copy proves that the buffers are separate; the copy
    // still holds the 1 it was made with.
    image->pixels[0] = 99;
    EXPECT_EQ(copy->pixels[0], 1);

    // Clone gives null for an image that never got its pixels, and also for an intact one whose
    // error code is set.
    Image failed(0, 0, PIXEL_RGB888);
    EXPECT_EQ(failed.Clone(), nullptr);
    Image errored(2, 2, PIXEL_RGB888);
    errored.errorCode = IMAGE_NOT_RETRIEVED;
    EXPECT_EQ(errored.Clone(), nullptr);
}

// A codec that records what it was asked and answers as told.
class RecordingCodec : public ImageCodec {
public:
    explicit RecordingCodec(const char* list) : ImageCodec(list) {}
    bool Load(Image* image, const char* fileName, void* options) override {
        lastName = fileName;
        lastOptions = options;
        ++loads;
        // A refusal leaves the image untouched, so any error state seen afterwards was set by the
        // image itself and not by the codec.
        if (!answer) return false;
        // Four RGB565 pixels of two bytes give the pitch of 8 that the registry test expects.
        image->Allocate(4, 2, PIXEL_RGB565);
        return true;
    }
    bool Save(Image*, const char* fileName, void*) override {
        lastName = fileName;
        ++saves;
        return answer;
    }
    // Decides the result of both Load and Save, and can be changed between calls.
    bool answer = true;
    int loads = 0, saves = 0;
    std::string lastName;
    void* lastOptions = nullptr;
};

TEST(ImageRegistry, LoadAndSaveGoToTheFirstMatchingCodec) {
    // Allocated with new and never deleted here because the registry takes it over; the pointer
    // stays usable for reading the records.
    auto* codec = new RecordingCodec(".rec1");
    AddImageCodec(codec);  // the registry owns it from here
    // Taken after the first add, so the second add must leave the number exactly as it is.
    int count = codec_registry->count;
    AddImageCodec(codec);  // already linked: not added twice
    EXPECT_EQ(codec_registry->count, count);
    EXPECT_EQ(FindImageCodec("x.REC1"), codec);

    // The options pointer has to reach the codec unchanged; the test compares addresses, not the
    // value behind them.
    int options = 7;
    Image image("folder/picture.rec1", &options);
    EXPECT_TRUE(image.IsOk());
    EXPECT_EQ(image.valid, 1);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.pitch, 8);
    EXPECT_EQ(codec->lastName, "folder/picture.rec1");
    EXPECT_EQ(codec->lastOptions, &options);

    EXPECT_TRUE(image.Save("out.rec1"));
    EXPECT_EQ(codec->saves, 1);

    codec->answer = false;
    // The codec is found but refuses, which gives the same error code as finding no codec at all.
    Image failed("other.rec1");
    EXPECT_EQ(failed.errorCode, IMAGE_NOT_RETRIEVED);
    EXPECT_EQ(failed.valid, 0);
    EXPECT_FALSE(image.Save("out.rec1"));
    EXPECT_EQ(image.errorCode, 0) << "a failed save reports through its result only";
}

TEST(ImageRegistry, UnknownExtensionsAndMissingNames) {
    for (const char* name : {"a.xpm", "a.xbm", "a.xwd", "a.unknown", "noextension", "dir.tga/file"}) {
        Image image(name);
        EXPECT_EQ(image.errorCode, IMAGE_NOT_RETRIEVED) << name;
        EXPECT_EQ(image.valid, 0) << name;
    }
    // A null name sets the error code but leaves the existing picture in place: valid stays 1 and
    // the width stays 2.
    Image image(2, 2, PIXEL_RGB888);
    EXPECT_FALSE(image.Load(nullptr));
    EXPECT_EQ(image.errorCode, IMAGE_INVALID_PARAMETERS);
    EXPECT_EQ(image.valid, 1) << "nothing else changes";
    EXPECT_EQ(image.width, 2);

    Image saver(2, 2, PIXEL_RGB888);
    EXPECT_FALSE(saver.Save(nullptr));
    EXPECT_EQ(saver.errorCode, IMAGE_INVALID_PARAMETERS);
    // This relies on the error code left by the null save above; the name itself has a built-in
    // codec.
    EXPECT_FALSE(saver.Save("x.bmp")) << "an image with an error is not saved";
    // With no codec for the name, Save returns false and leaves the error code at 0, unlike the
    // null name.
    Image noCodec(2, 2, PIXEL_RGB888);
    EXPECT_FALSE(noCodec.Save("x.unknown"));
    EXPECT_EQ(noCodec.errorCode, 0);
}

TEST(ImageRegistry, BuiltInCodecsAreSearchedSunRasterFirstAndJpegLast) {
    RegisterImageCodecs();
    RegisterImageCodecs();  // once only
    const char* order[] = {
        ".ras;.sun", ".iff;.lbm;.ham;.ham8;.ilbm;.ehb", ".cel", ".ppm", ".png", ".gif", ".bmp", ".tga", ".pcx",
        ".jpg;.jpeg"};
    // Codecs added by callers sit in front of the built-in ones.
    std::vector<std::string> lists;
    // Walks back from the tail and inserts each list at the front, so the ten collected entries
    // end up in search order. Starting at the tail leaves out codecs that other tests have put in
    // front.
    for (ListNode* node = codec_registry->tail; node && lists.size() < 10; node = node->prev)
        lists.insert(lists.begin(), static_cast<ImageCodec*>(node)->extensions);
    // Stops the test here if fewer were found, since the loop below indexes all ten.
    ASSERT_EQ(lists.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lists[size_t(i)], order[i]);
    EXPECT_STREQ(FindImageCodec("a/b/c.JPEG")->extensions, ".jpg;.jpeg");
    EXPECT_STREQ(FindImageCodec("shot.sun")->extensions, ".ras;.sun");
    // The name ends before the "g" of ".jpg", so the JPEG codec does not take it.
    EXPECT_EQ(FindImageCodec("a.jp"), nullptr);
}

TEST(ImageRect, NormalizeSetAndClear) {
    // Only the x pair is in the wrong order, so Normalize has to swap 5 and 2 and leave 1 and 7
    // alone.
    Rect r(5, 1, 2, 7);
    Rect n = r.Normalize();
    EXPECT_EQ(n.x1, 2);
    EXPECT_EQ(n.x2, 5);
    EXPECT_EQ(n.y1, 1);
    EXPECT_EQ(n.y2, 7);
    EXPECT_EQ(r.x1, 5) << "the original is kept";
    r.Set(1, 2, 3, 4);
    Rect copy(r);
    EXPECT_EQ(copy.y2, 4);
    copy.Clear();
    // The combined bits are zero only when all four coordinates are zero.
    EXPECT_EQ(copy.x1 | copy.y1 | copy.x2 | copy.y2, 0);
}

}  // namespace
