// Name tags: size by distance, hidden behind the camera and past the far plane, and the strips
// of the shared texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/game_folder.h"
#include "common/recording_device.h"
#include "common/temp_dir.h"
#include "engine/camera_node.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "engine/vertex.h"
#include "game/name_tag_set.h"

namespace {

// Keeps the corners of every immediate primitive.
class CornerDevice : public RecordingDevice {
public:
    // The type is written ::Vertex because this method's own name hides it inside the class.
    // Corners are kept by value, so they can be read after the drawing call returns; a null
    // pointer adds none.
    void Vertex(const ::Vertex* v) override {
        RecordingDevice::Vertex(v);
        if (v) corners.push_back(*v);
    }
    std::vector<::Vertex> corners;
};

// The pitch counts bytes per row and a texel takes two bytes, low byte first: bytes 0x21, 0x03
// read as 0x0321.
uint16_t Texel(const Texture* t, int x, int y) {
    const uint8_t* p = t->pixels + size_t(y) * size_t(t->pitch) + 2 * size_t(x);
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

TEST(NameTags, SizeFollowsDistanceAndHiddenOutsideTheView) {
    struct Case {
        float z;
        bool drawn;
        float width;
    };
    // Width falls as 26400 / z: 264 at 100, 132 at 200, about 13.2 at 1999, just inside the far
    // distance of 2000. A tag level with the camera (z = 0) counts as hidden.
    const Case cases[] = {
        {100, true, 264}, {200, true, 132}, {-50, false, 0},
        {0, false, 0},    {2500, false, 0}, {1999, true, 264.0f / 19.99f},
    };
    for (const Case& c : cases) {
        // A new device for each case, so corners and recorded calls start from nothing.
        NameTagSet tags;
        CornerDevice device;
        device.Open(640, 480);
        device.SetState(STATE_DEPTH, 1);
        CameraNode camera;
        camera.fieldOfView = 1.0f;
        camera.farDistance = 2000;
        NameTag* tag = static_cast<NameTag*>(tags.GetTag(3));
        ASSERT_NE(tag, nullptr);
        // The tag stands 30 above its node.
        tag->world = TranslationMatrixOf({0, -30, c.z});
        // A hidden tag also returns 1; the result doesn't tell whether anything was drawn.
        EXPECT_EQ(tag->Render(&device, &camera), 1);
        EXPECT_TRUE(device.TestState(STATE_DEPTH)) << "the depth state is restored";
        EXPECT_EQ(device.Calls("SetState 2 0").size(), 1u) << "drawn without depth";
        // Must stop here on a wrong count, as the checks below index the corners.
        ASSERT_EQ(device.corners.size(), c.drawn ? 4u : 0u) << c.z;
        if (!c.drawn) continue;
        EXPECT_NEAR(device.corners[0].position.x - device.corners[1].position.x, c.width, 0.01) << c.z;
        EXPECT_NEAR(device.corners[2].position.y - device.corners[1].position.y, c.width / 8, 0.01) << c.z;
        EXPECT_NEAR(device.corners[0].position.z, 1.3f * c.z, 1e-3);
        // Slot 3's strip of the texture.
        EXPECT_FLOAT_EQ(device.corners[0].uv.u, 1);
        // Strips are 32 of the texture's 256 rows: slot 3 spans 96 / 256 = 0.375 to 128 / 256 =
        // 0.5.
        EXPECT_FLOAT_EQ(device.corners[0].uv.v, 0.375f);
        EXPECT_FLOAT_EQ(device.corners[2].uv.u, 0);
        EXPECT_FLOAT_EQ(device.corners[2].uv.v, 0.5f);
        EXPECT_EQ(device.material, &tags.materials[3]);
    }
    NameTagSet tags;
    CameraNode camera;
    // Without a device Render returns 0, and slots outside 0 to 7 have no tag.
    EXPECT_EQ(static_cast<NameTag*>(tags.GetTag(0))->Render(nullptr, &camera), 0);
    EXPECT_EQ(tags.GetTag(8), nullptr);
    EXPECT_EQ(tags.GetTag(-1), nullptr);
}

TEST(NameTags, NamingRedrawsOnlyItsStripAndResendsWhenRegistered) {
    TempDir dir;
    WriteGlyphStrip(dir.File("font.tga"), 3);
    Font font(dir.File("font.tga").c_str(), "ABC", 4, 0);
    ASSERT_FALSE(font.Failed());

    NameTagSet tags;
    Texture* t = tags.texture;
    ASSERT_EQ(t->format, PIXEL_ARGB4444);
    EXPECT_EQ(Texel(t, 128, 72), 0) << "created cleared";
    // Something in every strip, so that a stray write shows.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            t->pixels[y * t->pitch + 2 * x] = 0x21, t->pixels[y * t->pitch + 2 * x + 1] = 0x03;

    NameTagColour colour{0.9f, 0.4f, 0.4f};
    tags.SetName(2, "ABC", &font, &colour);
    int glyphTexels = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint16_t p = Texel(t, x, y);
            // Slot 2 owns rows 64 to 95, but only the first 31 are cleared and drawn.
            bool inStrip = y >= 64 && y <= 94;
            if (!inStrip) {
                ASSERT_EQ(p, 0x0321) << x << "," << y;
                continue;
            }
            if (p == 0) continue;
            ++glyphTexels;
            // White glyphs tinted: 15 x 0.9 = 13, 15 x 0.4 = 6.
            EXPECT_EQ(p & 0x0FFF, 0x0D66) << x << "," << y;
        }
    // Without this, a strip merely cleared would pass the loop above.
    EXPECT_GT(glyphTexels, 0);
    EXPECT_EQ(Texel(t, 0, 95), 0x0321) << "the strip's last row is never cleared";

    // Refused: nothing changes.
    std::vector<uint8_t> before(t->pixels, t->pixels + t->pixelCount * t->bytesPerPixel);
    tags.SetName(8, "ABC", &font, &colour);
    tags.SetName(-1, "ABC", &font, &colour);
    // Slot 1 is valid, so only the null font or null name can cause the refusal.
    tags.SetName(1, "ABC", nullptr, &colour);
    tags.SetName(1, nullptr, &font, &colour);
    EXPECT_EQ(std::memcmp(before.data(), t->pixels, before.size()), 0);

    // Registered: every rename goes to the device again, in the device's own format.
    RecordingDevice device;
    device.Open(640, 480);
    tags.RegisterTexture(&device);
    tags.RegisterTexture(&device);
    // Counted after both registrations, so the difference below is the rename's single upload
    // alone.
    size_t loads = device.Calls("LoadTexture").size();
    int32_t uploaded = t->format;
    // A null colour is accepted, unlike a null font or name.
    tags.SetName(0, "AB", &font, nullptr);
    EXPECT_EQ(device.Calls("LoadTexture").size(), loads + 1);
    EXPECT_EQ(t->format, uploaded);
}
