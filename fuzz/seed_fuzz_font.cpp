// Seeds of fuzz_font: every generated font whose picture is one Targa with its own alpha,
// with its character string, space and spacing, whole and cut short; and a strip of boxes.
#include "seed_game_content.h"
#include "tools/lib/content_manifest.h"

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
        seed::PutWithCuts(dir, std::to_string(found++) + "_" + font.name, Header(font) + picture);
    }
    return found > 0 ? 0 : 1;
}
