// Font building over arbitrary bytes: the input is the space width, the spacing, the count
// and bytes of the character string, then a Targa glyph picture (a colour picture with its
// alpha marking the glyphs). A built font measures the characters and every byte value, and
// draws the characters and line breaks into a picture, partly off its edges.
#include <cstdint>
#include <string>

#include "engine/font.h"
#include "support/codecs/tga_codec.h"
#include "support/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t spaceWidth = int8_t(data[0]);
    const int32_t spacing = int8_t(data[1]);
    const size_t count = data[2];
    if (size - 3 < count) return 0;
    const std::string characters(reinterpret_cast<const char*>(data + 3), count);
    const uint8_t* picture = data + 3 + count;
    const size_t pictureSize = size - 3 - count;
    Image image;
    if (!LoadTgaMemory(&image, picture, pictureSize)) return 0;
    // Keep each input cheap: large pictures are decoded, not built into fonts.
    if (image.pixelCount > (1 << 16) || !image.pixels) return 0;
    Font font;
    font.Build(&image, characters.c_str(), spaceWidth, spacing);
    if (font.Failed()) return 0;
    std::string everything;
    for (int c = 1; c < 256; ++c) everything.push_back(char(c));
    // Each glyph drawn is cut from the atlas and fitted: the characters once in the picture,
    // twice over line breaks partly off its edges, and a few scaled up.
    Image target(64, 24, PIXEL_ARGB8888);
    font.GetTextWidth(characters.c_str());
    font.GetTextWidth(everything.c_str());
    font.DrawIntoImage(&target, 2, 3, characters.c_str());
    font.DrawIntoImage(&target, -30, 14, (characters + " \n\n" + characters + "\nx").c_str());
    font.scale = 2.5f;
    const std::string few = characters.substr(0, 6);
    font.DrawIntoImage(&target, 40, -5, few.c_str());
    font.GetTextWidth(few.c_str());
    font.Draw(nullptr, 0, 0, few.c_str());
    return 0;
}
