/*
 * Loads a font face through FreeType and turns UTF-8 text into blended pixels. Text is decoded to
 * code points, each is rendered to a coverage bitmap, and the pen moves on by the glyph's advance.
 * Measuring renders the glyphs too, so centred text is rendered twice. Each object owns its own
 * FreeType library and face.
 */
#include "tools/content/type_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace content {

std::string DejaVuPath(const std::string& fileName) { return "/usr/share/fonts/truetype/dejavu/" + fileName; }

namespace {
FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }
}  // namespace

TypeFace::TypeFace(const std::string& file, int pixelHeight) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    library = lib;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, file.c_str(), 0, &f)) {
        // A constructor that throws gets no destructor call, so the library is released here.
        FT_Done_FreeType(lib);
        library = nullptr;
        throw std::runtime_error("font face " + file + " cannot be opened (install fonts-dejavu-core)");
    }
    face = f;
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelHeight));
    // FreeType metrics are in 1/64 pixel; the shift leaves whole pixels.
    ascender = static_cast<int>(f->size->metrics.ascender >> 6);
    descender = static_cast<int>(f->size->metrics.descender >> 6);
}

TypeFace::~TypeFace() {
    // The face belongs to the library, so it goes first.
    if (face) FT_Done_Face(Face(face));
    if (library) FT_Done_FreeType(Lib(library));
}

// Index 0 is FreeType's missing glyph.
bool TypeFace::HasGlyph(uint32_t codepoint) { return FT_Get_Char_Index(Face(face), codepoint) != 0; }

TypeFace::Glyph TypeFace::Render(uint32_t codepoint) {
    Glyph g;
    FT_Face f = Face(face);
    // A failed load returns an empty glyph with no advance, so it draws nothing and takes no room.
    if (FT_Load_Char(f, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return g;
    FT_GlyphSlot slot = f->glyph;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = slot->advance.x / 64.0f;
    // The slot is reused by the next load, so the pixels are copied out, row by row because pitch
    // can differ from width.
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<size_t>(y) * g.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return g;
}

std::vector<uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233. The bounds test
        // stops at a sequence cut off by the end of the text.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

float TypeFace::TextWidth(const std::string& utf8) {
    float w = 0;
    for (uint32_t cp : DecodeUtf8(utf8)) w += Render(cp).advance;
    return w;
}

float TypeFace::Draw(Picture& target, float x, float baseline, const std::string& utf8, const Colour& colour) {
    for (uint32_t cp : DecodeUtf8(utf8)) {
        Glyph g = Render(cp);
        // Only the drawing position is rounded; x keeps its fraction, so rounding errors do not
        // add up along the line.
        int ox = static_cast<int>(std::lround(x)) + g.left, oy = static_cast<int>(std::lround(baseline)) - g.top;
        for (int y = 0; y < g.height; ++y)
            for (int gx = 0; gx < g.width; ++gx) {
                uint8_t c = g.coverage[static_cast<size_t>(y) * g.width + gx];
                if (c) target.Blend(ox + gx, oy + y, colour, c / 255.0f);
            }
        x += g.advance;
    }
    return x;
}

void TypeFace::DrawCentred(Picture& target, float centreX, float baseline, const std::string& utf8,
                           const Colour& colour) {
    Draw(target, centreX - TextWidth(utf8) / 2, baseline, utf8, colour);
}

}  // namespace content
