// Seeds of fuzz_font: every generated font whose picture is one Targa with its own alpha,
// with its character string, space and spacing; and small strips of boxes, which keep the
// mutations cheap.
#include "seed_game_content.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/picture.h"
#include "tools/lib/picture_codecs.h"

namespace {
std::string Header(const content::FontSpec& font) {
    std::string header;
    header.push_back(char(font.spaceWidth));
    header.push_back(char(font.spacing));
    header.push_back(char(font.glyphs.size()));
    return header + font.glyphs;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    int found = 0;
    for (const content::FontSpec& font : content::Fonts()) {
        const std::string& file = font.colourImage;
        if (!font.alphaImage.empty() && font.alphaImage != file) continue;
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".tga") != 0 || font.glyphs.size() > 255) continue;
        const std::string picture = seed::ReadMember(file);
        if (picture.empty()) continue;
        seed::Put(dir, std::to_string(found++) + "_" + font.name, Header(font) + picture);
    }
    // Ten boxes six columns wide, two clear columns apart, solid and fading, for "0123456789".
    for (int fade = 0; fade < 2; ++fade) {
        content::Picture strip(10 * 8, 8, {0, 0, 0, 0});
        for (int g = 0; g < 10; ++g)
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 8; ++y)
                    strip.At(g * 8 + x, y) = {255, 255, 255, uint8_t(fade ? 40 + g * 20 + y : 255)};
        content::FontSpec digits{"digits", "", "", "0123456789", 5, 1};
        seed::Put(dir, "strip" + std::to_string(fade), Header(digits) + content::EncodeTga(strip));
    }
    return found > 0 ? 0 : 1;
}
