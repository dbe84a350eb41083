// The sky dome: vertex and polygon counts, texture coordinates and materials, the cloud
// layer, the sway, drawing and the global sky scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "drawing_capture.h"
#include "engine/mesh.h"
#include "engine/sky.h"
#include "engine/texture.h"
#include "support/image.h"
#include "support/image_codec.h"

namespace {

// Any "*.skypicture" name loads as a 16 x 16 picture, so the sky's textures need no files.
class SkyPictureCodec : public ImageCodec {
public:
    SkyPictureCodec() : ImageCodec(".skypicture") {}
    bool Load(Image* image, const char*, void*) override {
        // The codec reports a failed allocation as a failed load, and the fill below runs only
        // once the pixels exist.
        if (image->Allocate(16, 16, PIXEL_RGB888) != IMAGE_OK) return false;
        // RGB888 takes three bytes a pixel, so 256 pixels need 768 bytes. The cast widens the
        // count before the multiplication.
        std::memset(image->pixels, 0x80, size_t(image->pixelCount) * 3);
        return true;
    }
    bool Save(Image*, const char*, void*) override { return false; }
};

// The fixture's constructor runs for each test, while the codec list outlives them all. The static
// flag keeps a second test from adding the same codec again.
void RegisterSkyPictures() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterImageCodecs();
    // The codec is handed over as a raw pointer and stays registered for the rest of the run; no
    // test here removes it.
    AddImageCodec(new SkyPictureCodec);
}

// The pictures in the order the Sky constructor takes them: the upper pair, the lower pair, then
// the two layers. The names must keep the codec's extension, and they differ so that a swapped
// texture can be told apart by name.
const char* const S1 = "up1.skypicture";
const char* const S2 = "up2.skypicture";
const char* const S3 = "down1.skypicture";
const char* const S4 = "down2.skypicture";
const char* const L1 = "clouds1.skypicture";
const char* const L2 = "clouds2.skypicture";

class SkyTest : public ::testing::Test {
protected:
    SkyTest() { RegisterSkyPictures(); }
    // Finds the side by the address of the material, not by its content, and returns 1 to 4. A
    // polygon that points at none of this sky's side materials gives 0, which no expectation below
    // accepts.
    static int SideOf(const Sky& s, const Polygon& p) {
        for (int i = 0; i < 4; ++i)
            if (p.material == &s.sideMaterials[i]) return i + 1;
        return 0;
    }
    // The segment (0-7) the polygon's centre lies in, counted around y from +z toward +x.
    static int SegmentOf(const Polygon& p) {
        // The three corners are summed without dividing by three, since the angle depends only on
        // the ratio of x to z.
        Vector3 c;
        for (int k = 0; k < 3; ++k) c = c.Plus(p.corners[k]->position);
        double a = std::atan2(double(c.x), double(c.z));
        // atan2 returns -pi to pi, so negative angles are moved up a full turn. An angle of -pi/8
        // becomes 15 pi/8, which divided by pi/4 is 7.5, hence segment 7.
        if (a < 0) a += 2 * std::numbers::pi;
        return int(a / (2 * std::numbers::pi / 8));
    }
    // Tells the upper half from the lower by sign. All three corners count, because polygons next
    // to the horizon have corners at about height 0, which alone would not decide the half.
    static float MeanHeight(const Polygon& p) {
        return (p.corners[0]->position.y + p.corners[1]->position.y + p.corners[2]->position.y) / 3;
    }
};

// A half of the dome has polygons only if both of its pictures are given. The full dome has 8
// segments of 14 triangles, one at each pole and two in each of the 6 bands between: 112, or 56
// for a half.
TEST_F(SkyTest, CountsBySideFiles) {
    struct Case {
        const char* what;
        const char* sides[4];
        int32_t polygons;
    } cases[] = {
        {"all four sides", {S1, S2, S3, S4}, 112},
        {"upper sides only", {S1, S2, nullptr, nullptr}, 56},
        {"lower sides only", {nullptr, nullptr, S3, S4}, 56},
        {"one upper side is not enough", {S1, nullptr, S3, S4}, 56},
        {"no sides", {nullptr, nullptr, nullptr, nullptr}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sky s(c.sides[0], c.sides[1], c.sides[2], c.sides[3], nullptr, nullptr, 1, 0.5f, 0, 0, 0, 0, 0);
        ASSERT_NE(s.domeMesh, nullptr);
        // Seven rings of 8 vertices and the two poles make 58. The number stays the same when a
        // half, or even the whole dome, has no polygons.
        EXPECT_EQ(s.domeMesh->vertexCount, 58);
        EXPECT_EQ(s.domeMesh->polygonCount, c.polygons);
        for (int32_t p = 0; p < s.domeMesh->polygonCount; ++p) {
            const Polygon& polygon = s.domeMesh->polygons[p];
            bool upper = MeanHeight(polygon) > 0;
            // Checks which half was left out, which the count alone cannot show, as either half
            // has 56 polygons. With no sides the loop has nothing to visit.
            EXPECT_EQ(upper ? c.sides[0] && c.sides[1] : c.sides[2] && c.sides[3], true);
        }
        // Textures follow the single file, not the pair: in the case with one upper side, S1 is
        // still loaded although the upper half has no polygons.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.sideTextures[i] != nullptr, c.sides[i] != nullptr);
        EXPECT_EQ(s.layerMesh, nullptr);
        EXPECT_EQ(s.layerBase, nullptr);
        EXPECT_EQ(s.kind, NODE_MESH);
    }
}

TEST_F(SkyTest, GridBelowThreeHasNoMesh) {
    Sky s(S1, S2, S3, S4, nullptr, nullptr, 1, 1, 0, 0, 0, 0, 0);
    const char* files[6] = {S1, S2, S3, S4, nullptr, nullptr};
    // The constructor has already built a dome, so the null pointer afterwards shows that a
    // refused grid also discards the previous mesh. Either grid number below three is enough for a
    // refusal.
    EXPECT_FALSE(s.Build(100, 2, 8, files));
    EXPECT_EQ(s.domeMesh, nullptr);
    EXPECT_FALSE(s.Build(100, 8, 2, files));
    EXPECT_TRUE(s.Build(100, 3, 3, files));
    // The smallest grid has two rings of 3 vertices and two poles, 8 in all. Its 3 segments have 4
    // triangles each, which makes 12.
    EXPECT_EQ(s.domeMesh->vertexCount, 2 * 3 + 2);
    EXPECT_EQ(s.domeMesh->polygonCount, 2 * 3 * 2);
    DrawingCapture device;
    // Refused straight after a successful build, so that Render meets a sky that has lost its
    // mesh. It must still return 1 and draw nothing.
    EXPECT_FALSE(s.Build(100, 3, 2, files));
    CameraNode camera;
    EXPECT_EQ(s.Render(&device, &camera), 1);
    EXPECT_TRUE(device.Calls("DrawMesh").empty());
}

// Each segment shows the full width of one picture, and neighbouring segments alternate between
// the two pictures of their half.
TEST_F(SkyTest, TextureCoordinatesAndAlternatingSides) {
    Sky s(S1, S2, S3, S4, nullptr, nullptr, 1, 0.5f, 0, 0, 0, 0, 0);
    const Mesh& dome = *s.domeMesh;
    for (int32_t p = 0; p < dome.polygonCount; ++p) {
        const Polygon& polygon = dome.polygons[p];
        SCOPED_TRACE(p);
        // Both start outside the range of u, so the first corner replaces them.
        float low = 9, high = -9;
        for (int k = 0; k < 3; ++k) {
            low = std::fmin(low, polygon.uv[k].u);
            high = std::fmax(high, polygon.uv[k].u);
            // An exact comparison is meant here: u is set to an edge of the picture and never lies
            // between the two. Only v, which comes from a cosine, is given a tolerance.
            EXPECT_TRUE(polygon.uv[k].u == 0 || polygon.uv[k].u == 1) << polygon.uv[k].u;
            EXPECT_GE(polygon.uv[k].v, -1e-6f);
            EXPECT_LE(polygon.uv[k].v, 1 + 1e-6f);
        }
        // Each triangle must touch both edges of its picture. One with the same u at all corners,
        // as a mistake at the seam between the last and first segment could give, would fail.
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 1);
        int segment = SegmentOf(polygon);
        bool upper = MeanHeight(polygon) > 0;
        // Upper segments use sides 1 and 2 in turn, lower ones 3 and 4. Segment 5 of the lower
        // half expects 3 + 1 = 4.
        EXPECT_EQ(SideOf(s, polygon), (upper ? 1 : 3) + (segment % 2)) << "segment " << segment;
    }
    // The picture's top at the pole: the top cap's pole corner has v 0, its ring corners
    // v = 1 - cos(pi / 8).
    const Polygon* cap = nullptr;
    // Only the pole lies above 99: it is at 100, and the next ring at 100 cos(pi / 8), about 92.4.
    // The last match is kept, and any triangle of the cap would do.
    for (int32_t p = 0; p < dome.polygonCount; ++p)
        if (dome.polygons[p].corners[0]->position.y > 99) cap = &dome.polygons[p];
    ASSERT_NE(cap, nullptr);
    EXPECT_FLOAT_EQ(cap->uv[0].v, 0);
    EXPECT_NEAR(cap->uv[1].v, 1 - std::cos(std::numbers::pi / 8), 1e-5);
}

TEST_F(SkyTest, ScalesOffsetAndInwardNormals) {
    // The upper scale 0.8, the lower scale 0.5 and the offset 10 all differ, so exchanging any two
    // of them shows in the heights below.
    Sky s(S1, S2, S3, S4, nullptr, nullptr, 0.8f, 0.5f, 0, 0, 0, 0, 10);
    float top = -1e9f, bottom = 1e9f;
    for (int32_t v = 0; v < s.domeMesh->vertexCount; ++v) {
        top = std::fmax(top, s.domeMesh->vertices[v].position.y);
        bottom = std::fmin(bottom, s.domeMesh->vertices[v].position.y);
        const MeshVertex& base = s.domeBase->vertices[v];
        // The base mesh keeps the shape without the offset, and only the drawn mesh is raised by
        // it. The sway starts from the base, so the two must not be mixed.
        EXPECT_FLOAT_EQ(s.domeMesh->vertices[v].position.y, base.position.y + 10);
        // A negative product means that the normal points back at the centre, where the viewer is.
        EXPECT_LT(base.normal.Dot(base.position), 0) << v;
    }
    EXPECT_NEAR(top, 80 + 10, 1e-3);
    EXPECT_NEAR(bottom, -50 + 10, 1e-3);
    for (int32_t p = 0; p < s.domeMesh->polygonCount; ++p) {
        const Polygon& polygon = s.domeMesh->polygons[p];
        Vector3 centre = polygon.corners[0]->position;
        // The drawn dome is centred at height 10, so the offset is taken off before the direction
        // from the centre is compared with the normal.
        centre.y -= 10;
        EXPECT_LT(polygon.normal.Dot(centre), 0);
    }
    // The bounds are the dome's as built, before the offset.
    EXPECT_NEAR(s.boundsMax.y, 80, 1e-3);
    EXPECT_EQ(s.boundsFlags, s.domeMesh->flags);
}

TEST_F(SkyTest, MaterialsAsConstructed) {
    // One side and one layer are given, so that materials with and without a picture are checked
    // on the same sky.
    Sky s(S1, nullptr, nullptr, nullptr, L1, nullptr, 1, 1, 0, 0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.sideMaterials[i].srcBlend, BLEND_ONE);
        EXPECT_EQ(s.sideMaterials[i].dstBlend, BLEND_ZERO);
        EXPECT_EQ(s.sideMaterials[i].shadeMode, 0);
        EXPECT_FLOAT_EQ(s.sideMaterials[i].g, 1.0f);
        // This covers the missing files too: for sides 2 to 4 both pointers must be null.
        EXPECT_EQ(s.sideMaterials[i].texture, s.sideTextures[i]);
    }
    ASSERT_NE(s.sideTextures[0], nullptr);
    // The codec delivers RGB888, so the picture is converted on its way to becoming a texture.
    EXPECT_EQ(s.sideTextures[0]->format, PIXEL_RGB565);
    EXPECT_EQ(s.sideTextures[0]->textureFlags, 13u);
    EXPECT_STREQ(s.sideTextures[0]->name.Get(), S1);
    // Layer 1 is given, layer 2 is not.
    EXPECT_EQ(s.layerMaterials[0].srcBlend, BLEND_SRC_ALPHA);
    EXPECT_EQ(s.layerMaterials[0].dstBlend, BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(s.layerMaterials[0].transparency, 2);
    EXPECT_FLOAT_EQ(s.layerMaterials[0].alpha, 0);
    EXPECT_EQ(s.layerTextures[0]->textureFlags, 1u);
    EXPECT_EQ(s.layerMaterials[1].srcBlend, BLEND_ZERO);
    EXPECT_EQ(s.layerMaterials[1].dstBlend, BLEND_ZERO);
    EXPECT_EQ(s.layerMaterials[1].transparency, 0);
    EXPECT_EQ(s.layerMaterials[1].texture, nullptr);
}

TEST_F(SkyTest, CloudLayer) {
    Sky s(S1, S2, S3, S4, L1, L2, 1, 0.5f, 0, 0, 0, 0, 5);
    ASSERT_NE(s.layerMesh, nullptr);
    ASSERT_NE(s.layerBase, nullptr);
    const Mesh& layer = *s.layerMesh;
    ASSERT_EQ(layer.vertexCount, s.domeBase->vertexCount);
    ASSERT_EQ(layer.polygonCount, s.domeMesh->polygonCount);
    for (int32_t v = 0; v < layer.vertexCount; ++v) {
        const Vector3& d = s.domeBase->vertices[v].position;
        const MeshVertex& l = layer.vertices[v];
        // The layer is the dome's shape shrunk to lie inside it, vertex for vertex, which is why
        // both meshes can be compared by index.
        EXPECT_FLOAT_EQ(l.position.x, d.x * 0.8f);
        EXPECT_FLOAT_EQ(l.position.z, d.z * 0.8f);
        // The height is scaled apart from the width: by 0.5 above the horizon and 0.9 elsewhere.
        // The top at 100 goes to 50 + 5 = 55, the bottom at -50 to -45 + 5 = -40.
        EXPECT_FLOAT_EQ(l.position.y, d.y * (d.y > 0 ? 0.5f : 0.9f) + 5);
        EXPECT_FLOAT_EQ(s.layerBase->vertices[v].position.y, l.position.y - 5);
        // The clouds fade out toward the horizon. The alpha comes from the dome's height, not the
        // layer's: 0 at the horizon, 0.2 at height 7, and 0.5 from 17.5 on.
        EXPECT_FLOAT_EQ(l.alpha, std::fmin(std::fabs(d.y) / 35.0f, 0.5f));
    }
    for (int32_t p = 0; p < layer.polygonCount; ++p) {
        const Polygon& polygon = layer.polygons[p];
        const Polygon& dome = s.domeMesh->polygons[p];
        // The half is judged on the base mesh, because the offset of 5 would lift polygons just
        // below the horizon above zero.
        bool upper = MeanHeight(s.layerBase->polygons[p]) >= 0;
        EXPECT_EQ(polygon.material, &s.layerMaterials[upper ? 0 : 1]);
        EXPECT_FLOAT_EQ(polygon.normal.y, dome.normal.y);
        for (int k = 0; k < 3; ++k) {
            const Vector3& c = s.layerBase->polygons[p].corners[k]->position;
            // The picture is laid on flat by x and z, and corners on the horizon are stretched by
            // half. At x = 80 that gives u = 2.4 there instead of 1.6. The band from -1 to 1
            // absorbs rounding in the ring's height.
            float stretch = (c.y > -1 && c.y < 1) ? 1.5f : 1.0f;
            EXPECT_FLOAT_EQ(polygon.uv[k].u, 2 * c.x / 100 * stretch);
            EXPECT_FLOAT_EQ(polygon.uv[k].v, 2 * c.z / 100 * stretch);
        }
    }
}

// The arenas pass one layer file: the half without a picture (blend 0/0, black) is not
// drawn at all, while the half with one keeps every polygon of its hemisphere.
TEST_F(SkyTest, LayerHalfWithoutFileIsNotDrawn) {
    struct Case {
        const char* what;
        const char* layers[2];
        int given;
    } cases[] = {
        {"upper layer only", {L1, nullptr}, 0},
        {"lower layer only", {nullptr, L2}, 1},
    };
    // The sky with both layers supplies the expected number: the polygons it gives to the material
    // of the half in question.
    Sky both(S1, S2, S3, S4, L1, L2, 1, 0.5f, 0, 0, 0, 0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sky s(S1, S2, S3, S4, c.layers[0], c.layers[1], 1, 0.5f, 0, 0, 0, 0, 10);
        ASSERT_NE(s.layerMesh, nullptr);
        int32_t expected = 0;
        for (int32_t p = 0; p < both.layerMesh->polygonCount; ++p)
            if (both.layerMesh->polygons[p].material == &both.layerMaterials[c.given]) ++expected;
        // Without this, a reference sky with no polygons in that half would let an empty layer
        // pass.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(s.layerMesh->polygonCount, expected);
        EXPECT_EQ(s.layerBase->polygonCount, expected);
        DrawingCapture device;
        CameraNode camera;
        s.Render(&device, &camera);
        // The dome is drawn first and the layer second. The assertion stops the test before index
        // 1 is read from a shorter list.
        ASSERT_EQ(device.drawnMeshes.size(), 2u);
        const Mesh& drawn = *device.drawnMeshes[1];
        for (int32_t p = 0; p < drawn.polygonCount; ++p) {
            const Material* m = drawn.polygons[p].material;
            EXPECT_EQ(m, &s.layerMaterials[c.given]) << p;
            ASSERT_NE(m->texture, nullptr);
            // Seen from inside, like the dome.
            const Vector3& corner = drawn.polygons[p].corners[0]->position;
            // The sky's offset of 10 is taken off again, so that the direction is measured from
            // its own centre.
            EXPECT_LT(drawn.polygons[p].normal.Dot(Vector3(corner.x, corner.y - 10, corner.z)), 0) << p;
        }
        // The vertices stay whole: the sway moves layer and dome vertices by index.
        EXPECT_EQ(s.layerMesh->vertexCount, s.domeMesh->vertexCount);
    }
}

// The weight is the distance from the horizon divided by 100, at most 0.5: 30 gives 0.3, while 80
// and 70 below are both capped. Below the horizon the second pair of speed and amplitude applies.
TEST_F(SkyTest, SwayAmplitudeGrowsWithHeight) {
    const float amplitude = 60, speed = 0.5f, offset = 10;
    struct Case {
        float height;  // above the offset
        bool lowerPair;
        float weight;
    } cases[] = {
        {30, false, 0.3f}, {80, false, 0.5f}, {45, false, 0.45f}, {0, false, 0},
        {-20, false, 0},   {-20, true, 0.2f}, {-70, true, 0.5f},
    };
    for (float time : {0.0f, 3.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "height " << c.height << " time " << time);
            // A lower speed of 0 must switch the sway off altogether. The amplitude is still 60
            // then, and since cos(0) is 1, merely using the formula would push the vertex along z.
            Sky s(S1, S2, S3, S4, L1, L2, 1, 1, speed, amplitude, c.lowerPair ? speed : 0, amplitude, offset);
            // Vertex 0 of both meshes is put at the height in question.
            s.domeMesh->vertices[0].position.y = c.height + offset;
            // Both base positions are copied before Render, as the sway is measured from them and
            // not from the last drawn position.
            Vector3 base = s.domeBase->vertices[0].position;
            Vector3 layerBase = s.layerBase->vertices[0].position;
            s.layerTime = time;
            DrawingCapture device;
            CameraNode camera;
            s.Render(&device, &camera);
            // At time 0 the vertex is already displaced: height 30 gives dx = 0 and dz = 60 * 0.3
            // = 18. At time 3 the angle is 1.5, so nearly all of the 18 is along x.
            float a = time * speed;
            float dx = std::sin(a) * amplitude * c.weight, dz = std::cos(a) * amplitude * c.weight;
            EXPECT_NEAR(s.domeMesh->vertices[0].position.x, base.x + dx, 1e-4);
            EXPECT_NEAR(s.domeMesh->vertices[0].position.z, base.z + dz, 1e-4);
            EXPECT_FLOAT_EQ(s.domeMesh->vertices[0].position.y, c.height + offset);
            // The layer moves by the same dx and dz as the dome's vertex of the same index, so the
            // weight follows the dome's height.
            EXPECT_NEAR(s.layerMesh->vertices[0].position.x, layerBase.x + dx, 1e-4);
            EXPECT_NEAR(s.layerMesh->vertices[0].position.z, layerBase.z + dz, 1e-4);
        }
    }
}

TEST_F(SkyTest, RenderByDrawMode) {
    Sky s(S1, S2, S3, S4, L1, L2, 1, 0.5f, 0, 0, 0, 0, 0);
    Scene scene;
    // The node has to hang in a scene for the count of rendered objects and the debug mask to take
    // effect.
    s.Attach(&scene);
    CameraNode camera;
    {
        DrawingCapture device;
        EXPECT_EQ(s.Render(&device, &camera), 1);
        // The order matters: the dome is sent out by the Frame call before the layer is drawn, so
        // the blended clouds land on top of it.
        EXPECT_EQ(device.log, (std::vector<std::string>{"SetWorldMatrix", "DrawMesh", "Frame 1", "DrawMesh"}));
        EXPECT_EQ(device.drawnMeshes, (std::vector<Mesh*>{s.domeMesh, s.layerMesh}));
        EXPECT_EQ(scene.renderedCount, 1);
    }
    {
        s.drawMode = DRAW_WIREFRAME;
        DrawingCapture device;
        EXPECT_EQ(s.Render(&device, &camera), 1);
        // One strip for each polygon of the dome and nothing more, so the layer is left out in
        // wireframe.
        EXPECT_EQ(device.primitives.size(), size_t(s.domeMesh->polygonCount));
        for (const CapturedPrimitive& p : device.primitives) {
            EXPECT_EQ(p.type, PRIM_LINE_STRIP);
            ASSERT_EQ(p.vertices.size(), 4u);
            // Four vertices close the triangle, the last repeating the first.
            EXPECT_EQ(p.vertices[0].position, p.vertices[3].position);
            EXPECT_EQ(p.vertices[1].r, 1.0f);
        }
        EXPECT_EQ(scene.renderedCount, 2);
    }
    {
        s.drawMode = DRAW_HIDDEN;
        DrawingCapture device;
        // Hidden still returns 1 but makes no device call and does not count as rendered, so the
        // scene's count stays at 2.
        EXPECT_EQ(s.Render(&device, &camera), 1);
        EXPECT_TRUE(device.log.empty());
        EXPECT_EQ(scene.renderedCount, 2);
    }
    {
        // The debug drawings of mesh objects, for the bits both the scene and the node set.
        s.drawMode = DRAW_SOLID;
        s.debugFlags = DEBUG_BOX | DEBUG_AXES;
        // Box is the only bit in both masks. Axes is set on the node alone and sphere on the scene
        // alone, so neither may be drawn.
        scene.debugMask = DEBUG_BOX | DEBUG_SPHERE;
        DrawingCapture device;
        s.Render(&device, &camera);
        // A box has 12 edges, each drawn as a line of two points.
        EXPECT_EQ(device.Calls("DrawLines 2").size(), 12u) << "the box only";
        EXPECT_TRUE(device.primitives.empty());
    }
    EXPECT_EQ(s.Render(nullptr, &camera), 0);
    DrawingCapture device;
    EXPECT_EQ(s.Render(&device, nullptr), 0);
    // The node keeps its own debug flags after this, but without a scene there is no mask to match
    // them.
    s.Detach();
    s.Render(&device, &camera);
    EXPECT_TRUE(device.Calls("DrawLines").empty()) << "without a scene no bit is set";
}

TEST_F(SkyTest, UploadSendsEveryTexture) {
    // Two sides and one layer have files, hence three textures. The missing ones must be skipped.
    Sky s(S1, S2, nullptr, nullptr, L1, nullptr, 1, 1, 0, 0, 0, 0, 0);
    DrawingCapture device;
    s.Upload(&device);
    EXPECT_EQ(device.Calls("CreateTexture").size(), 3u);
    EXPECT_EQ(device.Calls("LoadTexture").size(), 3u);
}

TEST_F(SkyTest, GlobalSkyDrawsBehindTheSceneFromTheOrigin) {
    DrawingCapture device;
    device.Open(640, 480);
    CameraNode game;
    // The game camera is turned, moved away from the origin and given an unusual field of view, so
    // that each value taken over or left behind by the sky's camera can be seen.
    game.rotation = RotationMatrix(0.2f, 1.0f, 0);
    game.position = {500, 40, -300};
    game.SetFieldOfView(2.0f);

    device.log.clear();
    RenderSky(&device, &game, 100);
    EXPECT_TRUE(device.log.empty());  // no sky yet

    CreateSky(S1, S2, S3, S4, L1, L2, 1, 0.5f, 1.0f, 60, 0, 0, 10);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->scene, &sky_scene);
    EXPECT_EQ(sky_camera.scene, &sky_scene);
    EXPECT_FLOAT_EQ(sky_camera.nearDistance, 0.0001f);
    EXPECT_FLOAT_EQ(sky_camera.farDistance, 1000);
    // A second creation replaces the first rather than hang two skies in the scene.
    CreateSky(S1, S2, S3, S4, nullptr, nullptr, 1, 0.5f, 1.0f, 60, 0, 0, 10);
    EXPECT_NE(sky, nullptr);
    int32_t children = 0;
    for (SceneNode* n = sky_scene.firstChild; n; n = n->nextSibling) ++children;
    // The two children are the sky and its camera. A third would be the first sky, still hanging
    // there.
    EXPECT_EQ(children, 2);

    device.log.clear();
    RenderSky(&device, &game, 100);
    // The sky is new, and a step of 100 brings its layer time to 1.0, so the step counts in
    // hundredths.
    EXPECT_FLOAT_EQ(sky->layerTime, 1.0f);
    // The state is 0 for the whole drawing of the sky and goes back to 1 at the very end. The
    // Frame call comes just before that, so nothing queued is drawn after the state has changed.
    EXPECT_EQ(device.log.front(), "SetState 8 0");
    EXPECT_EQ(device.log.back(), "SetState 8 1");
    EXPECT_EQ(device.log[device.log.size() - 2], "Frame 1");
    EXPECT_EQ(device.drawnMeshes.back(), sky->domeMesh);
    EXPECT_EQ(sky_scene.renderedCount, 1);
    // The rotation follows the game camera but the position does not, so the sky never comes
    // nearer as the player moves.
    EXPECT_EQ(sky_camera.position.LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(sky_camera.fieldOfView, 2.0f);
    // These are the nine rotation elements; indices 3 and 7 are skipped as they belong to the
    // fourth row or column of the matrix.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(sky_camera.rotation[i], game.rotation[i]);
    EXPECT_NE(device.Calls("SetPerspective 2 ").size(), 0u);

    // Drawn ahead of the match's frames as RenderSky draws it: the dome and the layer under
    // the sky's matrix, behind everything, with the sky scene's fog, and flushed.
    CreateSky(S1, S2, S3, S4, L1, L2, 1, 0.5f, 1.0f, 60, 0, 0, 10);
    // Moved off the origin so that the world matrix checked below can be recognised as the sky's
    // own.
    sky->position = {0, 3, 0};
    device.log.clear();
    device.drawnMeshes.clear();
    device.drawnMaterials.clear();
    device.recordMaterials = true;
    PrepareSkyDrawing(&device);
    // Each as its sample of drawing states: a polygon of each of its materials.
    std::vector<std::vector<const Material*>> materials;
    for (Mesh* mesh : {sky->domeMesh, sky->layerMesh}) {
        // The list is allocated for the caller, who must free it, and ends with a null pointer.
        std::unique_ptr<Material*[]> used(mesh->CollectMaterials());
        ASSERT_NE(used, nullptr);
        materials.emplace_back();
        for (Material** m = used.get(); *m; ++m) materials.back().push_back(*m);
    }
    EXPECT_EQ(device.drawnMaterials, materials);
    EXPECT_EQ(device.worldMatrix.Translation(), (Vector3{0, 3, 0}));
    EXPECT_EQ(device.fog, &sky_scene.fog);
    EXPECT_EQ(device.log.front(), "SetState 8 0");
    EXPECT_EQ(device.log.back(), "SetState 8 1");
    EXPECT_EQ(device.log[device.log.size() - 2], "Frame 1");

    UploadSky(&device);
    // Both the sky and its camera leave the scene, which is why no first child remains.
    DestroySky();
    EXPECT_EQ(sky, nullptr);
    EXPECT_EQ(sky_scene.firstChild, nullptr);
    // Destroying twice must be harmless, and without a sky neither drawing function may touch the
    // device.
    DestroySky();
    device.log.clear();
    RenderSky(&device, &game, 1);
    PrepareSkyDrawing(&device);
    EXPECT_TRUE(device.log.empty());
}

}  // namespace
