// The font pictures: one row of glyphs per font, rendered with FreeType, each glyph followed by
// clean empty columns so that the game's glyph scan finds exactly the glyphs of the font's
// character string. Every picture is checked here with the game's own rule, after encoding
// and decoding, before it is kept.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/content/content_job.h"
#include "tools/content/type_face.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/glyph_strip.h"
#include "tools/lib/picture_codecs.h"

namespace content {

namespace {

struct StripStyle {
    const char* face;
    int size;
    Colour top, bottom;  // fill, from the top of the glyph row to its bottom
    int outline;         // outline radius in pixels
    Colour outlineColour;
    int padRight;  // bridged columns after the ink (0: the glyph ends with its outline)
    int gap;       // empty columns between glyphs
};

// The printed form of each glyph byte: ASCII as itself, the symbol bytes as shapes, the high
// bytes as the Latin letters (code page 437 positions for the match font's accented letters).
uint32_t GlyphCodepoint(uint8_t byte, bool codePage437) {
    static const uint32_t symbols[7] = {0x25BA, 0x25C4, 0x25B2, 0x25BC, 0x25CF, 0x25A0, 0x2605};
    if (byte >= 0x10 && byte <= 0x16) return symbols[byte - 0x10];
    if (codePage437) {
        switch (byte) {
            case 0x9C: return 0x00A3;
            case 0x8F: return 0x00C5;
            case 0x8E: return 0x00C4;
            case 0x99: return 0x00D6;
            case 0x86: return 0x00E5;
            case 0x84: return 0x00E4;
            case 0x94: return 0x00F6;
            case 0xCF: return 0x00A4;
            default: break;
        }
    }
    return byte;
}

constexpr uint8_t BRIDGE_ALPHA = 40;

// One glyph cell: RGBA with alpha, ink and outline combined.
Picture RenderCell(TypeFace& face, uint32_t codepoint, const StripStyle& style, int rowHeight, int baseline) {
    TypeFace::Glyph g = face.Render(codepoint);
    if (g.width == 0 || g.height == 0) {
        g.width = std::max(2, face.Ascender() / 4);
        g.height = 2;
        g.top = 1;
        g.coverage.assign(static_cast<size_t>(g.width) * g.height, 255);
    }
    int o = style.outline;
    int width = g.width + 2 * o + style.padRight;
    Picture cell(width, rowHeight, {0, 0, 0, 0});
    std::vector<float> ink(static_cast<size_t>(width) * rowHeight, 0.0f);
    int oy = baseline - g.top;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int cy = oy + y, cx = o + x;
            if (cy < 0 || cy >= rowHeight) continue;
            ink[static_cast<size_t>(cy) * width + cx] = g.coverage[static_cast<size_t>(y) * g.width + x] / 255.0f;
        }
    for (int y = 0; y < rowHeight; ++y)
        for (int x = 0; x < width; ++x) {
            float c = ink[static_cast<size_t>(y) * width + x];
            float ring = 0;
            if (o > 0)
                for (int dy = -o; dy <= o; ++dy)
                    for (int dx = -o; dx <= o; ++dx) {
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= width || sy >= rowHeight) continue;
                        float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                        float fall = std::clamp(o + 0.5f - d, 0.0f, 1.0f);
                        ring = std::max(ring, ink[static_cast<size_t>(sy) * width + sx] * fall);
                    }
            float a = std::max(c, ring * style.outlineColour.a);
            if (a <= 0) continue;
            Colour fill = Mix(style.top, style.bottom, static_cast<float>(y) / std::max(1, rowHeight - 1));
            Colour col = Mix(style.outlineColour, fill, a > 0 ? std::min(1.0f, c / a) : 0.0f);
            col.a = a;
            cell.Set(x, y, col);
        }
    // The cell ends where the ink and its outline end: no faint column trails a letter, and
    // only a column empty inside the glyph (between the two marks of a '"') gets one faint
    // pixel on the baseline, so that the scan does not split the glyph there.
    std::vector<uint8_t> columnMax(static_cast<size_t>(width), 0);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < rowHeight; ++y) columnMax[x] = std::max(columnMax[x], cell.At(x, y).a);
    int first = 0, last = width - 1;
    // Edge columns fainter than a bridge are cut off: they would only add a faint column.
    while (first < last && columnMax[first] < BRIDGE_ALPHA) ++first;
    while (last > first && columnMax[last] < BRIDGE_ALPHA) --last;
    last = std::min(width - 1, last + style.padRight);
    Picture trimmed(last - first + 1, rowHeight, {0, 0, 0, 0});
    for (int x = first; x <= last; ++x) {
        for (int y = 0; y < rowHeight; ++y) trimmed.At(x - first, y) = cell.At(x, y);
        if (columnMax[x] < BRIDGE_ALPHA) {
            Rgba& p = trimmed.At(x - first, baseline - 1 < 0 ? 0 : baseline - 1);
            if (p.a < BRIDGE_ALPHA)
                p = {static_cast<uint8_t>(style.outlineColour.r * 255),
                     static_cast<uint8_t>(style.outlineColour.g * 255),
                     static_cast<uint8_t>(style.outlineColour.b * 255), BRIDGE_ALPHA};
        }
    }
    return trimmed;
}

struct Strip {
    Picture picture;          // RGBA, transparent between glyphs
    std::vector<int> starts;  // first column of each glyph
};

Strip BuildStrip(const FontSpec& spec, const StripStyle& style, int size, int extraGap) {
    TypeFace face(DejaVuPath(style.face), size);
    int baseline = face.Ascender() + style.outline + 1;
    int rowHeight = baseline - face.Descender() + style.outline + 1;
    bool cp437 = spec.name == std::string("FONT_NORMAL");
    std::vector<Picture> cells;
    for (unsigned char byte : spec.glyphs)
        cells.push_back(RenderCell(face, GlyphCodepoint(byte, cp437), style, rowHeight, baseline));
    int gap = style.gap + extraGap;
    int width = gap;
    for (const Picture& c : cells) width += c.Width() + gap;
    Strip strip{Picture(width, rowHeight, {0, 0, 0, 0}), {}};
    int x = gap;
    for (const Picture& c : cells) {
        strip.starts.push_back(x);
        for (int y = 0; y < rowHeight; ++y)
            for (int cx = 0; cx < c.Width(); ++cx) strip.picture.At(x + cx, y) = c.At(cx, y);
        x += c.Width() + gap;
    }
    return strip;
}

// The colour of every pixel spread into the transparent ones, so that filtered edges keep
// the glyph's colour instead of fading to black.
Picture ColourPlane(const Picture& rgba, const Colour& background) {
    Picture out(rgba.Width(), rgba.Height());
    for (int y = 0; y < rgba.Height(); ++y)
        for (int x = 0; x < rgba.Width(); ++x) {
            const Rgba& p = rgba.At(x, y);
            float a = p.a / 255.0f;
            Colour c = Mix(background, Colour(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f), std::min(1.0f, a * 3));
            out.Set(x, y, c);
        }
    return out;
}

Picture AlphaPlane(const Picture& rgba) {
    Picture out(rgba.Width(), rgba.Height());
    for (int y = 0; y < rgba.Height(); ++y)
        for (int x = 0; x < rgba.Width(); ++x) {
            uint8_t a = rgba.At(x, y).a;
            out.At(x, y) = {a, a, a, 255};
        }
    return out;
}

// The picture over black, so that its brightness is its alpha.
Picture OverBlack(const Picture& rgba) {
    Picture out(rgba.Width(), rgba.Height());
    for (int y = 0; y < rgba.Height(); ++y)
        for (int x = 0; x < rgba.Width(); ++x) {
            const Rgba& p = rgba.At(x, y);
            out.At(x, y) = {static_cast<uint8_t>(p.r * p.a / 255), static_cast<uint8_t>(p.g * p.a / 255),
                            static_cast<uint8_t>(p.b * p.a / 255), 255};
        }
    return out;
}

bool IsJpeg(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0; }

std::string Encode(const Picture& p, const std::string& path, bool withAlpha) {
    return IsJpeg(path) ? EncodeJpeg(p) : EncodeTga(p, withAlpha);
}

bool DecodeAny(const std::string& bytes, const std::string& path, Picture& out) {
    return DecodePicture(bytes, IsJpeg(path) ? ".jpg" : ".tga", out);
}

// The alpha the game sees: the picture's own alpha for a single picture, else the grey of
// the alpha picture (the game's grey weighting).
std::vector<uint8_t> GameAlpha(const Picture& p, bool ownAlpha) {
    std::vector<uint8_t> alpha(static_cast<size_t>(p.Width()) * p.Height());
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba& c = p.At(x, y);
            alpha[static_cast<size_t>(y) * p.Width() + x] =
                ownAlpha ? c.a : static_cast<uint8_t>(0.587 * c.g + 0.299 * c.r + 0.114 * c.b);
        }
    return alpha;
}

bool StartsMatch(const GlyphStripResult& r, const std::vector<int>& starts) {
    if (r.starts.size() != starts.size()) return false;
    for (size_t i = 0; i < starts.size(); ++i)
        if (std::abs(r.starts[i] - starts[i]) > 3) return false;
    return true;
}

void MakeFont(const FontSpec& spec, const StripStyle& style, ContentSink& sink) {
    int glyphs = static_cast<int>(spec.glyphs.size());
    bool single = spec.alphaImage.empty();
    bool sameFile = spec.alphaImage == spec.colourImage;
    for (int size = style.size; size >= style.size - 10; --size) {
        for (int extraGap = 0; extraGap <= 8; ++extraGap) {
            Strip strip = BuildStrip(spec, style, size, extraGap);
            std::string colourBytes, alphaBytes;
            if (single) {
                colourBytes = Encode(strip.picture, spec.colourImage, true);
            } else if (sameFile) {
                colourBytes = Encode(OverBlack(strip.picture), spec.colourImage, false);
            } else {
                colourBytes = Encode(ColourPlane(strip.picture, style.bottom), spec.colourImage, false);
                alphaBytes = Encode(AlphaPlane(strip.picture), spec.alphaImage, false);
            }
            Picture seen;
            const std::string& alphaSource = (single || sameFile) ? colourBytes : alphaBytes;
            if (!DecodeAny(alphaSource, single || sameFile ? spec.colourImage : spec.alphaImage, seen)) continue;
            GlyphStripResult r = AnalyseGlyphStrip(GameAlpha(seen, single), seen.Width(), seen.Height(), glyphs);
            if (!r.threshold || !r.packed || r.atlasSide > 256 || !StartsMatch(r, strip.starts)) continue;
            sink.Put(spec.colourImage, std::move(colourBytes));
            if (!single && !sameFile) sink.Put(spec.alphaImage, std::move(alphaBytes));
            return;
        }
    }
    throw std::runtime_error(std::string("no glyph picture of ") + spec.name + " passes the glyph scan");
}

StripStyle StyleFor(const std::string& name) {
    const Colour dark(0.05f, 0.03f, 0.02f, 0.85f);
    if (name == "menu font 1")
        return {"DejaVuSans-Bold.ttf", 20, Colour(1.0f, 0.93f, 0.62f), Colour(0.93f, 0.52f, 0.12f), 2, dark, 0, 3};
    if (name == "menu font 2")
        return {"DejaVuSansCondensed-Bold.ttf",
                16,
                Colour(1, 1, 1),
                Colour(0.86f, 0.9f, 1.0f),
                2,
                Colour(0, 0, 0, 0.7f),
                0,
                3};
    if (name == "FONT_NORMAL")
        return {
            "DejaVuSans-Bold.ttf", 15, Colour(1, 1, 1), Colour(0.85f, 0.85f, 0.85f), 1, Colour(0, 0, 0, 0.8f), 0, 12};
    if (name == "FONT_AMMO")
        return {"DejaVuSansMono-Bold.ttf", 26, Colour(1.0f, 0.95f, 0.55f), Colour(1.0f, 0.6f, 0.1f), 2, dark, 0, 3};
    if (name == "FONT_TIME")
        return {"DejaVuSansMono-Bold.ttf",
                20,
                Colour(0.7f, 1.0f, 0.75f),
                Colour(0.3f, 0.9f, 0.4f),
                1,
                Colour(0.1f, 0.3f, 0.1f, 0.6f),
                0,
                3};
    if (name == "FONT_MENU")
        return {"DejaVuSerif-BoldItalic.ttf",
                28,
                Colour(1, 1, 1),
                Colour(0.8f, 0.85f, 1.0f),
                1,
                Colour(0.3f, 0.3f, 0.4f, 0.5f),
                0,
                12};
    if (name == "FONT_MENUSMALL")
        return {"DejaVuSerif-BoldItalic.ttf",
                16,
                Colour(1, 1, 1),
                Colour(0.8f, 0.85f, 1.0f),
                1,
                Colour(0.3f, 0.3f, 0.4f, 0.5f),
                0,
                12};
    // FONT_BIGFONT: the big centre lines of the match.
    return {"DejaVuSans-Bold.ttf", 32, Colour(1.0f, 1.0f, 0.8f), Colour(1.0f, 0.55f, 0.1f), 2, dark, 0, 3};
}

}  // namespace

void AddFontJobs(std::vector<ContentJob>& jobs) {
    for (const FontSpec& spec : Fonts()) {
        std::vector<std::string> outputs = {spec.colourImage};
        if (!spec.alphaImage.empty() && spec.alphaImage != spec.colourImage) outputs.push_back(spec.alphaImage);
        FontSpec copy = spec;
        jobs.push_back({std::string("font ") + spec.name, outputs, 4,
                        [copy](ContentSink& sink) { MakeFont(copy, StyleFor(copy.name), sink); }});
    }
}

}  // namespace content
