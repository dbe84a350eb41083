// Text with FreeType from the free DejaVu faces: single glyph coverage bitmaps for the font
// pictures, and text drawn into pictures (logos, covers, labels).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/picture.h"

namespace content {

// The faces the content uses, in the system folder of the fonts-dejavu-core package.
std::string DejaVuPath(const std::string& fileName);  // "DejaVuSans-Bold.ttf"

class TypeFace {
public:
    // Throws std::runtime_error when FreeType or the face cannot be opened.
    TypeFace(const std::string& file, int pixelHeight);
    ~TypeFace();
    TypeFace(const TypeFace&) = delete;
    TypeFace& operator=(const TypeFace&) = delete;

    struct Glyph {
        int width = 0, height = 0;  // coverage bitmap size
        int left = 0, top = 0;      // bitmap origin relative to the pen on the baseline (top up)
        float advance = 0;
        std::vector<uint8_t> coverage;  // width x height, rows top first
    };
    Glyph Render(uint32_t codepoint);
    bool HasGlyph(uint32_t codepoint);

    int Ascender() const { return ascender; }
    int Descender() const { return descender; }  // negative below the baseline

    float TextWidth(const std::string& utf8);
    // Draws at pen x and baseline y; answers the pen x after the text.
    float Draw(Picture& target, float x, float baseline, const std::string& utf8, const Colour& colour);
    void DrawCentred(Picture& target, float centreX, float baseline, const std::string& utf8, const Colour& colour);

private:
    void* library = nullptr;
    void* face = nullptr;
    int ascender = 0, descender = 0;
};

std::vector<uint32_t> DecodeUtf8(const std::string& text);

}  // namespace content
