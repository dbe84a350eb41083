/*
 * Loads the plug-in, opens its device around each test, and gives tests geometry to draw and pixel
 * checks to end with. SetUp opens the one shared device and TearDown closes it. In between, a test
 * brackets its draw calls with BeginFrame and EndFrame, sets the camera with LookForward, then
 * calls Grab and hands the frame to PixelNear.
 */
#include "driver_fixture.h"

#include <cstdio>
#include <string>

#include "engine/matrix4.h"
#include "engine/render_driver.h"
#include "support/image.h"

// Both pointers are set on the first call and kept, a null device too, so a plug-in that fails to
// load is not tried again and each later SetUp fails at its first check.
RenderDevice* DriverDevice() {
    // Lives until the program ends; unloading the plug-in early would gain nothing.
    static RenderDriver* driver = new RenderDriver((std::string(TAVRINEL_RUN_DIR) + "/direct3d.so").c_str());
    static RenderDevice* device = driver->IsValid() ? driver->OpenDevice() : nullptr;
    return device;
}

Vertex MakeVertex(float x, float y, float z, float r, float g, float b, float a, float u, float v) {
    Vertex out;
    out.position = {x, y, z};
    out.normal = {0, 0, -1};
    out.SetColour(r, g, b, a);
    out.uv = {u, v};
    out.uv2 = {u, v};
    return out;
}

std::array<Vertex, 4> QuadVertices(float x0, float y0, float x1, float y1, float z, float r, float g, float b,
                                   float a) {
    // The corners go round the edge in order, so a fan from the first one covers the quad with two
    // triangles.
    return {MakeVertex(x0, y0, z, r, g, b, a), MakeVertex(x1, y0, z, r, g, b, a), MakeVertex(x1, y1, z, r, g, b, a),
            MakeVertex(x0, y1, z, r, g, b, a)};
}

std::unique_ptr<Mesh> QuadMesh(float x0, float y0, float x1, float y1, float z, Material* material) {
    auto mesh = std::make_unique<Mesh>(4, 1);
    // Corner 0 is (x0, y1) with texture corner (0, 0), so v grows as y falls. The corners turn the
    // opposite way from those of QuadVertices.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y1, y1, y0, y0};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    Polygon& p = mesh->polygons[0];
    p.Resize(4);
    for (int i = 0; i < 4; ++i) {
        MeshVertex& v = mesh->vertices[i];
        v.position = {xs[i], ys[i], z};
        v.normal = {0, 0, -1};
        p.corners[i] = &v;
        p.uv[i] = {us[i], vs[i]};
        p.uv2[i] = {us[i], vs[i]};
    }
    p.material = material;
    p.normal = {0, 0, -1};
    return mesh;
}

std::unique_ptr<Mesh> GridMesh(float x0, float y0, float x1, float y1, float z, int n, Material* material) {
    auto mesh = std::make_unique<Mesh>((n + 1) * (n + 1), n * n * 2);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            MeshVertex& v = mesh->vertices[j * (n + 1) + i];
            v.position = {x0 + (x1 - x0) * float(i) / float(n), y1 - (y1 - y0) * float(j) / float(n), z};
            v.normal = {0, 0, -1};
        }
    int k = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // For n = 4, j = 1, i = 2: a = 7, b = 8, c = 12, d = 13, giving polygons 12 (7, 8, 13)
            // and 13 (7, 13, 12), which share the edge a-d and turn the same way.
            int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            const int tris[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : tris) {
                Polygon& p = mesh->polygons[k++];
                for (int c3 = 0; c3 < 3; ++c3) {
                    MeshVertex* v = &mesh->vertices[t[c3]];
                    p.corners[c3] = v;
                    // Texture coordinates come from the position, so x0 must differ from x1 and y0
                    // from y1. With x0 = -4 and x1 = 4, x = -2 gives u = 0.25.
                    p.uv[c3] = {(v->position.x - x0) / (x1 - x0), (y1 - v->position.y) / (y1 - y0)};
                    p.uv2[c3] = p.uv[c3];
                }
                p.material = material;
                p.normal = {0, 0, -1};
            }
        }
    return mesh;
}

void DriverTest::SetUp() {
    device = DriverDevice();
    ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
    ASSERT_EQ(device->Open(W, H), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
}

void DriverTest::TearDown() {
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the device may be null
    // here.
    if (device) device->Close();
}

void DriverTest::BeginFrame(float r, float g, float b) {
    device->Frame(FRAME_BEGIN);
    Vector3 colour{r, g, b};
    device->SetClearColour(&colour);
    device->ClearAll();
}

void DriverTest::EndFrame() { device->Frame(FRAME_END); }

Frame DriverTest::Grab() {
    Frame f;
    std::string fault;
    // A failed grab does not stop the test: the frame comes back empty, and PixelNear then reports
    // a pixel outside it.
    if (!GrabFrame(device, &f, &fault)) ADD_FAILURE() << fault;
    return f;
}

void DriverTest::LookForward(float fov, float nearPlane, float farPlane) {
    Matrix4 identity;
    device->SetWorldMatrix(&identity);
    device->SetViewMatrix(&identity);
    device->SetPerspective(fov, 1.0f, nearPlane, farPlane);
}

std::string DriverTest::PixelText(const Frame& f, int x, int y) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return "(outside)";
    const uint8_t* p = f.At(x, y);
    char text[64];
    std::snprintf(text, sizeof text, "(r %d, g %d, b %d)", p[2], p[1], p[0]);
    return text;
}

::testing::AssertionResult DriverTest::PixelNear(const Frame& f, int x, int y, float r, float g, float b,
                                                 int tolerance) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height)
        return ::testing::AssertionFailure() << "pixel outside the frame";
    const uint8_t* p = f.At(x, y);
    // In the frame's byte order, blue first. Byte(0.5) is 128, so a tolerance of 2 accepts 126 to
    // 130.
    int want[3] = {Byte(b), Byte(g), Byte(r)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << PixelText(f, x, y) << ", expected (r " << want[2]
                   << ", g " << want[1] << ", b " << want[0] << ")";
    return ::testing::AssertionSuccess();
}
