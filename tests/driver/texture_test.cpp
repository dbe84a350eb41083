// Textures through the device's texture manager: every format the system uploads with its
// mip chain, re-loading, filtering and clamping, the chrome second texture, bad textures,
// and handles that outlive their textures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "driver_fixture.h"
#include "engine/matrix4.h"
#include "engine/texture.h"
#include "support/image.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// One pixel of a format from 8-bit components.
void Pack(int32_t format, Rgba c, uint8_t* out) {
    auto put16 = [out](uint32_t v) {
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
    };
    switch (format) {
        case PIXEL_GRAY8: out[0] = c.g; break;
        case PIXEL_RGB332: out[0] = uint8_t((c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6); break;
        case PIXEL_XRGB1555: put16(0x8000u | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); break;
        case PIXEL_ARGB1555: put16((c.a >= 128 ? 0x8000u : 0) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); break;
        case PIXEL_RGB565: put16(uint32_t(c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); break;
        case PIXEL_ARGB4444: put16(uint32_t(c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4); break;
        case PIXEL_RGB888: out[0] = c.b, out[1] = c.g, out[2] = c.r; break;
        case PIXEL_ARGB8888: out[0] = c.b, out[1] = c.g, out[2] = c.r, out[3] = c.a; break;
        default: break;
    }
}

// A texture of side 2^log2 in `format` whose every level is one flat colour.
std::unique_ptr<Texture> LevelTexture(int32_t format, int32_t log2, const std::vector<Rgba>& levels, uint32_t flags) {
    int32_t side = 1 << log2;
    auto t = std::unique_ptr<Texture>(Texture::TextureBlank("levels", side, side, format, flags));
    const int32_t bpp = BytesPerPixel(format);
    uint8_t* p = t->pixels;
    for (int32_t level = 0, s = side; s >= 1; ++level, s /= 2) {
        for (int32_t i = 0; i < s * s; ++i, p += bpp) Pack(format, levels[size_t(level) % levels.size()], p);
        if (!(flags & TEXTURE_MIPMAPS)) break;
    }
    return t;
}

// A 2 x 2 texture, black on the left and white on the right.
std::unique_ptr<Texture> BlackWhiteTexture(const char* name, uint32_t flags) {
    auto t = std::unique_ptr<Texture>(Texture::TextureBlank(name, 2, 2, PIXEL_ARGB8888, flags));
    for (int i = 0; i < 4; ++i)
        Pack(PIXEL_ARGB8888, i % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}, t->pixels + i * 4);
    return t;
}

class TextureTest : public DriverTest {
protected:
    // A textured quad in window pixels with texture corners (u0, v0) to (u1, v1).
    void DrawQuad(Material* m, float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1) {
        device->SetState(STATE_DEPTH, 0);
        device->SetMaterial(m);
        Vertex q[4] = {MakeVertex(x0, y0, 0, 1, 1, 1, 1, u0, v0), MakeVertex(x1, y0, 0, 1, 1, 1, 1, u1, v0),
                       MakeVertex(x1, y1, 0, 1, 1, 1, 1, u1, v1), MakeVertex(x0, y1, 0, 1, 1, 1, 1, u0, v1)};
        device->DrawPolygon(q, 4);
        device->SetState(STATE_DEPTH, 1);
    }
    static float F(uint8_t v) { return float(v) / 255.0f; }
};

TEST_F(TextureTest, EveryUploadedFormatWithItsMipLevels) {
    const std::vector<Rgba> levels = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}};
    const int32_t formats[] = {PIXEL_ARGB1555, PIXEL_RGB565, PIXEL_ARGB4444, PIXEL_ARGB8888,
                               PIXEL_RGB888,   PIXEL_RGB332, PIXEL_XRGB1555};
    for (int32_t format : formats) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        auto t = LevelTexture(format, 4, levels, TEXTURE_MIPMAPS);
        ASSERT_EQ(t->pixelCount, 256 + 64 + 16 + 4 + 1);
        EXPECT_EQ(device->textureManager->PreferredFormat(t.get()), format);
        ASSERT_TRUE(t->Upload(device));
        EXPECT_NE(t->deviceData, 0u);
        Material m;
        m.texture = t.get();
        BeginFrame();
        DrawQuad(&m, 0, 0, 16, 16);  // level 0, one texel a pixel
        DrawQuad(&m, 20, 0, 28, 8);  // level 1
        DrawQuad(&m, 32, 0, 36, 4);  // level 2
        DrawQuad(&m, 40, 0, 42, 2);  // level 3
        EndFrame();
        Frame f = Grab();
        EXPECT_TRUE(PixelNear(f, 8, 8, 1, 0, 0, 4));
        EXPECT_TRUE(PixelNear(f, 24, 4, 0, 1, 0, 4));
        EXPECT_TRUE(PixelNear(f, 34, 2, 0, 0, 1, 4));
        EXPECT_TRUE(PixelNear(f, 41, 1, 1, 1, 0, 4));
        device->textureManager->Release(t.get());
        EXPECT_EQ(t->deviceData, 0u);
    }
}

TEST_F(TextureTest, AlphaOfEachFormatBlends) {
    const int32_t formats[] = {PIXEL_ARGB1555, PIXEL_ARGB4444, PIXEL_ARGB8888};
    for (int32_t format : formats) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        // Transparent where the 1555 bit is clear; half for the others.
        Rgba c{255, 255, 255, uint8_t(format == PIXEL_ARGB1555 ? 0 : 136)};
        auto t = LevelTexture(format, 3, {c}, 0);
        ASSERT_TRUE(t->Upload(device));
        Material m;
        m.texture = t.get();
        m.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
        BeginFrame(0, 0, 0);
        DrawQuad(&m, 0, 0, 8, 8);
        EndFrame();
        float a = format == PIXEL_ARGB1555 ? 0.0f : (format == PIXEL_ARGB4444 ? 8.0f / 15.0f : 136.0f / 255.0f);
        EXPECT_TRUE(PixelNear(Grab(), 4, 4, a, a, a, 3));
    }
}

TEST_F(TextureTest, GreyAndPaletteTexturesAndTheConversionToTheDevice) {
    auto grey = LevelTexture(PIXEL_GRAY8, 2, {{0, 200, 0, 255}}, 0);
    EXPECT_EQ(device->textureManager->PreferredFormat(grey.get()), PIXEL_GRAY8);
    ASSERT_TRUE(grey->Upload(device));
    // An indexed texture goes to the device as 32-bit.
    auto indexed = std::unique_ptr<Texture>(Texture::TextureBlank("indexed", 4, 4, PIXEL_INDEXED8, 0));
    ASSERT_NE(indexed->palette, nullptr);
    std::memset(indexed->pixels, 3, 16);
    indexed->palette[9] = 10;
    indexed->palette[10] = 220;
    indexed->palette[11] = 120;
    EXPECT_EQ(device->textureManager->PreferredFormat(indexed.get()), PIXEL_ARGB8888);
    ASSERT_TRUE(indexed->Upload(device));
    EXPECT_EQ(indexed->format, PIXEL_ARGB8888);
    Material mg, mi;
    mg.texture = grey.get();
    mi.texture = indexed.get();
    BeginFrame();
    DrawQuad(&mg, 0, 0, 4, 4);
    DrawQuad(&mi, 10, 0, 14, 4);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 2, 2, F(200), F(200), F(200)));
    EXPECT_TRUE(PixelNear(f, 12, 2, F(10), F(220), F(120)));
}

TEST_F(TextureTest, LoadAgainSendsChangedPixels) {
    auto t = LevelTexture(PIXEL_ARGB4444, 3, {{255, 0, 0, 255}}, 0);
    ASSERT_TRUE(t->Upload(device));
    uint32_t handle = t->deviceData;
    Material m;
    m.texture = t.get();
    for (int i = 0; i < 64; ++i) Pack(PIXEL_ARGB4444, {0, 0, 255, 255}, t->pixels + i * 2);
    EXPECT_GT(device->textureManager->Load(t.get()), 0);
    EXPECT_EQ(t->deviceData, handle) << "the same handle";
    EXPECT_EQ(device->textureManager->Create(t.get()), 1) << "a live texture keeps its handle";
    EXPECT_EQ(t->deviceData, handle);
    BeginFrame();
    DrawQuad(&m, 0, 0, 8, 8);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 4, 4, 0, 0, 1));
}

TEST_F(TextureTest, FilterAndClampFlags) {
    auto nearest = BlackWhiteTexture("pair", 0), linear = BlackWhiteTexture("pair", TEXTURE_FLAG_0),
         clamped = BlackWhiteTexture("pair", TEXTURE_FLAG_2 | TEXTURE_FLAG_3);
    for (Texture* t : {nearest.get(), linear.get(), clamped.get()}) ASSERT_TRUE(t->Upload(device));
    Material mn, ml, mc;
    mn.texture = nearest.get();
    ml.texture = linear.get();
    mc.texture = clamped.get();
    BeginFrame(0.5f, 0, 0);
    DrawQuad(&mn, 0, 0, 32, 8);
    DrawQuad(&ml, 0, 10, 32, 18);
    // u from 1 to 3: repeating shows both texels again; clamped stays on the right edge.
    DrawQuad(&mn, 0, 20, 32, 28, 1, 0, 3, 1);
    DrawQuad(&mc, 0, 30, 32, 38, 1, 0, 3, 1);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 10, 4, 0, 0, 0));
    EXPECT_TRUE(PixelNear(f, 17, 4, 1, 1, 1));
    const uint8_t* mid = f.At(12, 14);
    EXPECT_GT(mid[1], 40) << "linear filtering blends the two texels";
    EXPECT_LT(mid[1], 215);
    EXPECT_TRUE(PixelNear(f, 4, 24, 0, 0, 0)) << "u 1.1 repeats to the left texel";
    EXPECT_TRUE(PixelNear(f, 4, 34, 1, 1, 1)) << "u 1.1 clamps to the right edge";
    EXPECT_EQ(CompareWithGolden("texture_flags", f), "");
}

TEST_F(TextureTest, MeshesUseThePolygonTextureCoordinates) {
    auto t = LevelTexture(PIXEL_ARGB8888, 1, {{255, 255, 255, 255}}, 0);
    Pack(PIXEL_ARGB8888, {255, 0, 0, 255}, t->pixels);  // the top-left texel red
    ASSERT_TRUE(t->Upload(device));
    Material m;
    m.texture = t.get();
    m.SetShadeMode(0);
    m.SetColour(1, 1, 1);
    auto quad = QuadMesh(-4, -4, 4, 4, 10, &m);
    // Every polygon corner on the red texel; the vertices' own coordinates elsewhere.
    for (int i = 0; i < 4; ++i) {
        quad->polygons[0].uv[i] = {0.25f, 0.25f};
        quad->vertices[i].uv = {0.75f, 0.75f};
    }
    BeginFrame();
    LookForward();
    device->DrawMesh(quad.get());
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 1, 0, 0));
}

// An unlit colour above 1 is clamped before the texture multiplies it, whether or not the
// mesh carries vertex colours: a grey texel stays grey, not twice as bright.
TEST_F(TextureTest, UnlitColourIsClampedBeforeTexturing) {
    auto t = LevelTexture(PIXEL_ARGB8888, 1, {{100, 100, 100, 255}}, 0);
    ASSERT_TRUE(t->Upload(device));
    Material m;
    m.texture = t.get();
    m.SetShadeMode(0);
    m.SetColour(2, 2, 2);
    for (float vertexColour : {0.0f, 0.02f}) {
        SCOPED_TRACE(::testing::Message() << "vertex colour " << vertexColour);
        auto quad = QuadMesh(-4, -4, 4, 4, 10, &m);
        for (int i = 0; i < 4; ++i) quad->vertices[i].r = quad->vertices[i].g = quad->vertices[i].b = vertexColour;
        BeginFrame();
        LookForward();
        device->DrawMesh(quad.get());
        EndFrame();
        EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, F(100), F(100), F(100)));
    }
}

TEST_F(TextureTest, ChromeSecondTexture) {
    auto base = LevelTexture(PIXEL_RGB565, 2, {{200, 200, 200, 255}}, 0);
    auto chrome = LevelTexture(PIXEL_RGB565, 2, {{128, 64, 255, 255}}, 0);
    ASSERT_TRUE(base->Upload(device));
    ASSERT_TRUE(chrome->Upload(device));
    Material m;
    m.texture = base.get();
    m.texture2 = chrome.get();
    m.SetShadeMode(0);
    m.SetColour(1, 1, 1);
    auto quad = QuadMesh(-4, -4, 4, 4, 10, &m);
    // What 5-6-5 keeps of the two colours.
    const float br = 25.0f / 31, bg = 50.0f / 63, bb = 25.0f / 31;
    const float cr = 16.0f / 31, cg = 16.0f / 63, cb = 1.0f;
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode word " << mode);
        m.textureMode = mode;
        BeginFrame();
        LookForward();
        device->DrawMesh(quad.get());
        EndFrame();
        float k = mode == 2 ? 2.0f : 1.0f;
        EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, std::min(1.0f, br * cr * k), std::min(1.0f, bg * cg * k),
                              std::min(1.0f, bb * cb * k), 3));
    }
    // The second texture is sampled at uv2: a chrome map with two halves.
    auto halves = BlackWhiteTexture("halves", 0);
    ASSERT_TRUE(halves->Upload(device));
    m.texture2 = halves.get();
    m.textureMode = 2;
    for (int i = 0; i < 4; ++i) quad->polygons[0].uv2[i] = {0.75f, 0.5f};
    BeginFrame();
    LookForward();
    device->DrawMesh(quad.get());
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 1, 1, 1));
}

TEST_F(TextureTest, BadTexturesAreRefused) {
    TextureManager* tm = device->textureManager;
    EXPECT_EQ(tm->Create(nullptr), 0);
    EXPECT_EQ(tm->Load(nullptr), 0);
    tm->Release(nullptr);
    EXPECT_EQ(tm->PreferredFormat(nullptr), PIXEL_ARGB8888);

    // An unknown pixel format.
    auto odd = LevelTexture(PIXEL_ARGB8888, 2, {{1, 2, 3, 4}}, 0);
    odd->format = 99;
    EXPECT_EQ(tm->Create(odd.get()), 0);
    EXPECT_EQ(odd->deviceData, 0u);
    EXPECT_FALSE(odd->Upload(device));

    // A pixel count too small for the size, and missing pixels.
    auto shortChain = LevelTexture(PIXEL_RGB565, 3, {{1, 2, 3, 4}}, TEXTURE_MIPMAPS);
    shortChain->pixelCount = 64;
    EXPECT_EQ(tm->Create(shortChain.get()), 0);
    auto empty = std::make_unique<Texture>("empty", 4, 4, PIXEL_RGB565, 0);
    FreeImageBuffer(empty->pixels);
    empty->pixels = nullptr;
    EXPECT_EQ(tm->Create(empty.get()), 0);

    // Load without Create.
    auto fresh = LevelTexture(PIXEL_RGB565, 2, {{1, 2, 3, 4}}, 0);
    EXPECT_EQ(tm->Load(fresh.get()), 0);

    // Created, but its pixels refused: drawn as no texture rather than black.
    auto spoilt = LevelTexture(PIXEL_RGB565, 2, {{0, 0, 0, 255}}, 0);
    ASSERT_EQ(tm->Create(spoilt.get()), 1);
    spoilt->format = 99;
    EXPECT_EQ(tm->Load(spoilt.get()), 0);
    Material m;
    m.texture = spoilt.get();
    BeginFrame(0, 0, 1);
    DrawQuad(&m, 0, 0, 8, 8);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 4, 4, 1, 1, 1));

    // And nothing while the device is closed.
    device->Close();
    EXPECT_EQ(tm->Create(fresh.get()), 0);
    EXPECT_EQ(tm->Load(fresh.get()), 0);
    tm->ReleaseAll();
}

TEST_F(TextureTest, StaleHandlesAreNeverFound) {
    TextureManager* tm = device->textureManager;
    auto a = LevelTexture(PIXEL_RGB565, 2, {{255, 0, 0, 255}}, 0);
    ASSERT_TRUE(a->Upload(device));
    uint32_t old = a->deviceData;
    tm->ReleaseAll();
    EXPECT_EQ(a->deviceData, old) << "ReleaseAll touches no texture";
    EXPECT_EQ(tm->Load(a.get()), 0) << "the handle is gone";

    // A new texture takes the slot; the old handle still finds nothing.
    auto b = LevelTexture(PIXEL_RGB565, 2, {{0, 255, 0, 255}}, 0);
    ASSERT_TRUE(b->Upload(device));
    EXPECT_NE(b->deviceData, old);
    Material m;
    m.texture = a.get();
    BeginFrame();
    DrawQuad(&m, 0, 0, 8, 8);  // a's stale handle: drawn without a texture
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 4, 4, 1, 1, 1));

    // Uploaded again, it draws.
    ASSERT_TRUE(a->Upload(device));
    BeginFrame();
    DrawQuad(&m, 0, 0, 8, 8);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 4, 4, 1, 0, 0, 4));

    // Destroyed textures: the device keeps no pointer to them, so dropping everything and
    // closing afterwards reads nothing freed (the sanitizer build would see it).
    a.reset();
    b.reset();
    tm->ReleaseAll();
    device->Close();
    ASSERT_EQ(device->Open(W, H), 1);
    // Handles from before a Close are not found either.
    auto c = LevelTexture(PIXEL_RGB565, 2, {{0, 0, 255, 255}}, 0);
    c->deviceData = old;
    EXPECT_EQ(tm->Load(c.get()), 0);
}

TEST_F(TextureTest, GoldenTexturedScene) {
    // A lit, textured grid with a 16-bit mip-mapped checker, seen at a slant.
    auto checker = std::unique_ptr<Texture>(Texture::TextureBlank("checker", 32, 32, PIXEL_ARGB8888, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            Pack(PIXEL_ARGB8888, ((x / 4) ^ (y / 4)) & 1 ? Rgba{240, 220, 200, 255} : Rgba{40, 60, 120, 255},
                 checker->pixels + (y * 32 + x) * 4);
    Image picture(32, 32, PIXEL_ARGB8888);
    std::memcpy(picture.pixels, checker->pixels, 32 * 32 * 4);
    auto texture = std::unique_ptr<Texture>(
        Texture::TextureFromImage(picture, "checker", PIXEL_RGB565, TEXTURE_FLAG_0 | TEXTURE_MIPMAPS));
    ASSERT_TRUE(texture->Upload(device));
    Material m;
    m.texture = texture.get();
    m.SetColour(1, 1, 1);
    auto grid = GridMesh(-10, -10, 10, 10, 0, 6, &m);
    for (int i = 0; i < grid->polygonCount; ++i)
        for (int k = 0; k < 3; ++k)
            grid->polygons[i].uv[k] = {grid->polygons[i].uv[k].u * 3, grid->polygons[i].uv[k].v * 3};
    Matrix4 tilt = RotationMatrix(1.1f, 0, 0.2f);
    tilt.SetRow(3, {0, -2, 16});
    DirectionalLight light;
    light.world.SetRow(2, {0, 0.8f, -0.6f});
    BeginFrame(0.2f, 0.2f, 0.25f);
    LookForward();
    device->SetWorldMatrix(&tilt);
    device->ambient = {0.3f, 0.3f, 0.3f};
    device->ClearLights();
    device->AddLight(&light);
    device->DrawMesh(grid.get());
    EndFrame();
    Frame f = Grab();
    // Worked out from the rules: the background keeps the clear colour; the flat grid has one
    // normal, so one light factor, clamp(ambient + max(0, d . n)), times the filtered
    // checker, whose mean over a patch of whole cells is the mean of its two colours.
    EXPECT_TRUE(PixelNear(f, 1, 1, 0.2f, 0.2f, 0.25f));
    Vector3 origin = Vector3(0, 0, 0).Transformed(tilt);
    Vector3 n = NormalizedVector(Cross(Vector3(1, 0, 0).Transformed(tilt).Minus(origin),
                                       Vector3(0, 1, 0).Transformed(tilt).Minus(origin)))
                    .Negated();
    float lightFactor = std::min(1.0f, 0.3f + std::max(0.0f, NormalizedVector({0, 0.8f, -0.6f}).Dot(n)));
    Vector3 centre;
    device->Project(&centre, &origin);
    double sum[3] = {};
    int count = 0;
    for (int y = int(centre.y) - 4; y <= int(centre.y) + 4; ++y)
        for (int x = int(centre.x) - 12; x <= int(centre.x) + 12; ++x, ++count)
            for (int c = 0; c < 3; ++c) sum[c] += f.At(x, y)[c];
    const float meanTexel[3] = {(200 + 120) / 2.0f, (220 + 60) / 2.0f, (240 + 40) / 2.0f};  // blue, green, red
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(sum[c] / count, meanTexel[c] * lightFactor, 12) << "channel " << c << " (blue first)";
    EXPECT_EQ(CompareWithGolden("textured_grid", f), "");
}

TEST_F(TextureTest, GoldenFormatsAndChrome) {
    // A gradient picture made into a texture of each format with its chain, drawn at three
    // sizes; below, a lit grid with a chrome map on uv2.
    Image picture(16, 16, PIXEL_ARGB8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            Pack(PIXEL_ARGB8888, {uint8_t(x * 16), uint8_t(y * 16), uint8_t(255 - x * 8 - y * 8), 255},
                 picture.pixels + (y * 16 + x) * 4);
    const int32_t formats[] = {PIXEL_ARGB1555, PIXEL_RGB565, PIXEL_ARGB4444, PIXEL_RGB888, PIXEL_ARGB8888, PIXEL_GRAY8};
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<Material> materials(6);
    for (int i = 0; i < 6; ++i) {
        textures.emplace_back(Texture::TextureFromImage(picture, "gradient", formats[i], TEXTURE_MIPMAPS));
        ASSERT_TRUE(textures.back()->Upload(device));
        materials[size_t(i)].texture = textures.back().get();
    }
    Image env(8, 8, PIXEL_ARGB8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            Pack(PIXEL_ARGB8888, {uint8_t(60 + x * 24), uint8_t(100 + y * 15), 200, 255}, env.pixels + (y * 8 + x) * 4);
    auto envTexture = std::unique_ptr<Texture>(Texture::TextureFromImage(env, "chrome", PIXEL_RGB565, TEXTURE_FLAG_0));
    ASSERT_TRUE(envTexture->Upload(device));
    Material chrome;
    chrome.texture = textures[4].get();
    chrome.texture2 = envTexture.get();
    chrome.textureMode = 2;
    chrome.SetColour(1, 1, 1);
    auto grid = GridMesh(-9, -6, 9, -1, 10, 4, &chrome);
    for (int i = 0; i < grid->polygonCount; ++i)
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = grid->polygons[i].corners[k]->position;
            grid->polygons[i].uv2[k] = {(p.x + 9) / 18, (p.y + 6) / 5};
        }
    PointLight light;
    light.world.SetRow(3, {0, 0, 4});
    light.range = 30;
    BeginFrame(0.1f, 0.1f, 0.1f);
    for (int i = 0; i < 6; ++i) {
        float x = 2.0f + float(i) * 15.0f;
        DrawQuad(&materials[size_t(i)], x, 2, x + 8, 10);
        DrawQuad(&materials[size_t(i)], x, 12, x + 4, 16);
        DrawQuad(&materials[size_t(i)], x, 18, x + 2, 20);
    }
    LookForward();
    device->ambient = {0.2f, 0.2f, 0.2f};
    device->ClearLights();
    device->AddLight(&light);
    device->DrawMesh(grid.get());
    EndFrame();
    Frame f = Grab();
    // Worked out from the rules for the exact formats: an 8-pixel quad shows level 1, a
    // 4-pixel one level 2, nearest texels; level n averages 2^n x 2^n pixels of the picture,
    // so texel (i, j) of level 1 is (32i + 8, 32j + 8, 247 - 16i - 16j) and of level 2
    // (64i + 24, 64j + 24, 231 - 32i - 32j).
    for (int i : {3, 4}) {
        SCOPED_TRACE(::testing::Message() << "format " << formats[i]);
        float x = 2.0f + float(i) * 15.0f;
        for (auto [tx, ty] : {std::pair{1, 2}, {6, 5}})
            EXPECT_TRUE(PixelNear(f, int(x) + tx, 2 + ty, F(uint8_t(32 * tx + 8)), F(uint8_t(32 * ty + 8)),
                                  F(uint8_t(247 - 16 * tx - 16 * ty)), 1));
        for (auto [tx, ty] : {std::pair{1, 2}, {3, 0}})
            EXPECT_TRUE(PixelNear(f, int(x) + tx, 12 + ty, F(uint8_t(64 * tx + 24)), F(uint8_t(64 * ty + 24)),
                                  F(uint8_t(231 - 32 * tx - 32 * ty)), 1));
    }
    EXPECT_EQ(CompareWithGolden("formats_and_chrome", f), "");
}

}  // namespace
