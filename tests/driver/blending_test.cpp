// Blend codes, transparency and the back-to-front queue.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver_fixture.h"
#include "engine/matrix4.h"

namespace {

// Checks blending by drawing through the device, grabbing the finished frame and comparing single
// pixels with colours worked out on the CPU. The first two tests draw window-space polygons with
// depth off and get their expected colours from Factor, which models the blend equation one
// channel at a time. The other three draw meshes at different depths, where the result depends on
// when queued transparent polygons are drawn and whether they write depth. State and material are
// set before the draw that uses them, and pixels are read only after EndFrame.
struct BlendCase {
    int32_t src, dst;
};

// Source colour (1, 0.5, 0) with alpha 0.5 over the background (0.2, 0.4, 0.6).
float Factor(int32_t code, const float src[4], const float dst[3], int c, bool isSource) {
    // A blended channel is min(1, src * source factor + dst * destination factor), so callers ask
    // for a factor twice, once for each side.
    switch (code) {
        case BLEND_ZERO: return 0;
        case BLEND_ONE: return 1;
        case BLEND_SRC_COLOUR: return src[c];
        case BLEND_INV_SRC_COLOUR: return 1 - src[c];
        case BLEND_SRC_ALPHA: return src[3];
        case BLEND_INV_SRC_ALPHA: return 1 - src[3];
        case BLEND_DEST_ALPHA: return 1;  // the frame's alpha is 1
        case BLEND_INV_DEST_ALPHA: return 0;
        case BLEND_DEST_COLOUR: return dst[c];
        case BLEND_INV_DEST_COLOUR: return 1 - dst[c];
        // An unknown code counts as one for the source and zero for the destination, which is a
        // plain overwrite: the pair 42/-3 must give (1, 0.5, 0).
        default: return isSource ? 1.0f : 0.0f;
    }
}

class BlendingTest : public DriverTest {};

TEST_F(BlendingTest, EveryBlendCode) {
    const float src[4] = {1, 0.5f, 0, 0.5f}, dst[3] = {0.2f, 0.4f, 0.6f};
    // Between them the pairs use each code that Factor names at least once; the last pair holds
    // two codes it does not know.
    std::vector<BlendCase> cases = {{BLEND_ONE, BLEND_ZERO},
                                    {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA},
                                    {BLEND_ONE, BLEND_ONE},
                                    {BLEND_SRC_ALPHA, BLEND_ONE},
                                    {BLEND_ZERO, BLEND_ONE},
                                    {BLEND_SRC_ALPHA, BLEND_ZERO},
                                    {BLEND_SRC_COLOUR, BLEND_INV_SRC_COLOUR},
                                    {BLEND_DEST_COLOUR, BLEND_ZERO},
                                    {BLEND_INV_SRC_ALPHA, BLEND_SRC_ALPHA},
                                    {BLEND_DEST_ALPHA, BLEND_INV_DEST_ALPHA},
                                    {BLEND_INV_DEST_COLOUR, BLEND_ONE},
                                    {42, -3}};
    Frame golden;
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend " << c.src << "/" << c.dst);
        Material m;
        m.SetBlend(c.src, c.dst);
        // Each pair starts from a newly cleared background; otherwise it would blend over the
        // previous pair's result and dst would no longer be the destination colour.
        BeginFrame(dst[0], dst[1], dst[2]);
        device->SetState(STATE_DEPTH, 0);
        device->SetMaterial(&m);
        auto v = QuadVertices(10, 10, 40, 40, 0, 1, 0.5f, 0, 0.5f);
        device->DrawPolygon(v.data(), 4);
        EndFrame();
        float want[3];
        // For source alpha with inverse source alpha, red is 1 * 0.5 + 0.2 * 0.5 = 0.6. For one
        // with one, red adds up to 1.2 and is held at 1.
        for (int k = 0; k < 3; ++k)
            want[k] =
                std::min(1.0f, src[k] * Factor(c.src, src, dst, k, true) + dst[k] * Factor(c.dst, src, dst, k, false));
        EXPECT_TRUE(PixelNear(Grab(), 20, 20, want[0], want[1], want[2]));
    }
}

TEST_F(BlendingTest, GoldenBlendRow) {
    // The four pairs the system uses, side by side over a striped background.
    BeginFrame(0.1f, 0.1f, 0.3f);
    device->SetState(STATE_DEPTH, 0);
    Material stripe;
    device->SetMaterial(&stripe);
    // Each stripe fills the first six rows of every twelve, which the expected background below
    // relies on.
    for (int y = 0; y < H; y += 12) {
        auto s = QuadVertices(0, float(y), W, float(y + 6), 0, 0.9f, 0.9f, 0.2f);
        device->DrawPolygon(s.data(), 4);
    }
    const BlendCase pairs[4] = {{BLEND_ONE, BLEND_ZERO},
                                {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA},
                                {BLEND_ONE, BLEND_ONE},
                                {BLEND_SRC_ALPHA, BLEND_ONE}};
    for (int i = 0; i < 4; ++i) {
        Material m;
        m.SetBlend(pairs[i].src, pairs[i].dst);
        device->SetMaterial(&m);
        // Quads are 20 wide with a gap of 3, so their left edges are at 4, 27, 50 and 73.
        float x = 4.0f + float(i) * 23.0f;
        // The corners differ in colour and alpha, so a wrong split or interpolation shows. The
        // corner table below repeats these values in the same order, and the two must change
        // together.
        Vertex v[4] = {MakeVertex(x, 8, 0, 0.8f, 0.2f, 0.1f, 0.6f), MakeVertex(x + 20, 8, 0, 0.2f, 0.8f, 0.1f, 0.6f),
                       MakeVertex(x + 20, 64, 0, 0.1f, 0.2f, 0.8f, 0.2f), MakeVertex(x, 64, 0, 0.8f, 0.8f, 0.8f, 1.0f)};
        device->DrawPolygon(v, 4);
    }
    EndFrame();
    Frame f = Grab();
    // A few pixels worked out from the rules: the fan (0 1 2), (0 2 3) interpolates its
    // vertex colours linearly in window space, then the pair blends it over the stripes.
    const float corner[4][4] = {
        {0.8f, 0.2f, 0.1f, 0.6f}, {0.2f, 0.8f, 0.1f, 0.6f}, {0.1f, 0.2f, 0.8f, 0.2f}, {0.8f, 0.8f, 0.8f, 1.0f}};
    for (int i = 0; i < 4; ++i)
        for (auto [dx, y] : {std::pair{14, 9}, {5, 14}, {9, 40}, {17, 52}}) {
            SCOPED_TRACE(::testing::Message()
                         << "pair " << pairs[i].src << "/" << pairs[i].dst << " at " << dx << ", " << y);
            // Colours are sampled at pixel centres, hence the half. px is measured from the quad's
            // left edge, while py is still a window row.
            float px = float(dx) + 0.5f, py = float(y) + 0.5f;
            float s = px / 20, t = (py - 8) / 56, w[4];
            // The shared edge from corner 0 to corner 2 is where s equals t. The weights add up to
            // 1 on either side: offset 14, row 9 gives s = 0.725 and t = 0.027, so 0.275, 0.698,
            // 0.027 and 0.
            if (s >= t) {  // triangle 0 1 2
                w[0] = 1 - s, w[1] = s - t, w[2] = t, w[3] = 0;
            } else {  // triangle 0 2 3
                w[0] = 1 - t, w[2] = s, w[3] = t - s, w[1] = 0;
            }
            float src[4] = {};
            // Alpha is interpolated along with the colour, because the source alpha factors need
            // its value at this pixel.
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 4; ++c) src[c] += w[k] * corner[k][c];
            // Row 40 leaves 4 and is on a stripe; row 9 leaves 9 and shows the clear colour.
            bool striped = (y % 12) < 6;
            const float dst[3] = {striped ? 0.9f : 0.1f, striped ? 0.9f : 0.1f, striped ? 0.2f : 0.3f};
            float want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::min(1.0f, src[c] * Factor(pairs[i].src, src, dst, c, true) +
                                             dst[c] * Factor(pairs[i].dst, src, dst, c, false));
            EXPECT_TRUE(PixelNear(f, 4 + i * 23 + dx, y, want[0], want[1], want[2], 3));
        }
    EXPECT_EQ(CompareWithGolden("blend_row", f), "");
}

TEST_F(BlendingTest, TransparentPolygonsWaitAndDrawBackToFront) {
    Material opaque;
    opaque.SetColour(0, 1, 0);
    opaque.SetShadeMode(0);
    Material glassRed, glassBlue;
    glassRed.SetColour(1, 0, 0);
    glassRed.SetShadeMode(0);
    glassRed.alpha = 0.5f;
    glassRed.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    // The copy carries over the alpha, shade mode and blend pair, so the panes differ only in
    // colour.
    glassBlue = glassRed;
    glassBlue.SetColour(0, 0, 1);
    // The expected colour depends on the glass being queued, so the test stops here if the
    // material does not count as transparent.
    ASSERT_TRUE(glassRed.IsTransparent());

    // The depths are 30 for the wall, 10 for the red pane and 20 for the blue. Blending the panes
    // in the opposite order would give (0.25, 0.25, 0.5), so the centre pixel reveals the order.
    auto wall = QuadMesh(-20, -20, 20, 20, 30, &opaque);
    auto nearGlass = QuadMesh(-20, -20, 20, 20, 10, &glassRed);
    auto farGlass = QuadMesh(-20, -20, 20, 20, 20, &glassBlue);

    BeginFrame();
    LookForward();
    // Near glass first, then the far one, then the wall behind both: the queue still draws
    // the wall first, then blue, then red.
    device->DrawMesh(nearGlass.get());
    device->DrawMesh(farGlass.get());
    device->DrawMesh(wall.get());
    EndFrame();
    // Blue over green: (0, 0.5, 0.5); red over that: (0.5, 0.25, 0.25).
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 0.5f, 0.25f, 0.25f));
}

TEST_F(BlendingTest, FlushDrawsTheQueueBeforeWhatFollows) {
    Material glass;
    glass.SetColour(1, 1, 1);
    glass.SetShadeMode(0);
    glass.alpha = 0.5f;
    glass.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    auto pane = QuadMesh(-20, -20, 20, 20, 10, &glass);

    BeginFrame();
    LookForward();
    device->DrawMesh(pane.get());
    // Without this the pane would still be waiting when the overlay is drawn, and blending it
    // afterwards would turn the blue into (0.5, 0.5, 1).
    device->Frame(FRAME_FLUSH);
    // An opaque overlay after the flush stays on top.
    device->SetState(STATE_DEPTH, 0);
    Material plain;
    device->SetMaterial(&plain);
    auto v = QuadVertices(40, 30, 56, 42, 0, 0, 0, 1);
    device->DrawPolygon(v.data(), 4);
    device->SetState(STATE_DEPTH, 1);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 48, 36, 0, 0, 1));
    // Outside the overlay, the half-transparent white pane over black gives 0.5 in each channel.
    EXPECT_TRUE(PixelNear(f, 20, 20, 0.5f, 0.5f, 0.5f));
}

TEST_F(BlendingTest, TransparentMaterialsWriteNoDepth) {
    Material glass;
    glass.SetColour(1, 0, 0);
    glass.SetShadeMode(0);
    // Alpha is not set here; the additive pair alone makes this material transparent.
    glass.SetBlend(BLEND_ONE, BLEND_ONE);
    Material opaque;
    opaque.SetColour(0, 0, 1);
    opaque.SetShadeMode(0);
    auto pane = QuadMesh(-20, -20, 20, 20, 10, &glass);
    auto wall = QuadMesh(-20, -20, 20, 20, 30, &opaque);
    BeginFrame();
    LookForward();
    device->DrawMesh(pane.get());
    device->Frame(FRAME_FLUSH);  // drawn now, before the wall
    device->DrawMesh(wall.get());
    EndFrame();
    // Red here would mean the pane's depth of 10 had hidden the wall at 30; magenta would mean the
    // pane was added after the wall.
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 0, 0, 1)) << "the wall behind is not hidden by the additive pane";
}

}  // namespace
