// The drawing interface that a render-driver plug-in implements. Operations stand in the
// slot order the program was written against; the slots it never calls are kept as
// placeholders so that the order stays. The program also reads and writes the data fields
// below directly.
//
// Geometry conventions every device keeps (the engine's culling relies on them):
// - Row vectors: a vertex v of a mesh is drawn at v x world; the view matrix is the
//   camera's world matrix, so a world point p is at camera-space c = (p - view row 3) x
//   inverse(view rows 0-2). The camera looks along +z, +x is right and +y is up.
// - SetPerspective(fov, aspect, near, far): fov is the cotangent of half the vertical
//   viewing angle (the program passes aspect 1.0); the device widens the view to the
//   viewport's shape itself, as the camera's frustum drawing does. Normalised x = fov /
//   aspect x (viewport height / width) x c.x / c.z and y = fov x c.y / c.z; the viewport
//   maps -1..1 onto its full width and height, y down on screen: screen x = viewport x +
//   (1 + nx) x width / 2, screen y = viewport y + (1 - ny) x height / 2.
// - SetOrtho(left, bound3, right, bound4, near, far): nx = 2 (c.x - left) / (right - left)
//   - 1, ny = 2 (c.y - bound4) / (bound3 - bound4) - 1 (bound3 is the top), then as above.
// - Project(out, in): `in` is a point of the current world matrix's space; out x, y are
//   screen pixels as above and out z the camera-space depth c.z (negative behind the eye,
//   where x and y come out mirrored through the viewport's centre).
#pragma once
#include <cstdint>
#include "engine/vector.h"

class Image;
class Texture;
class Material;
class Mesh;
class Matrix4;
class LightNode;
struct Vertex;
struct ScreenRect;
struct FogSettings;

enum FramePhase : int32_t { FRAME_BEGIN = 0, FRAME_FLUSH = 1, FRAME_END = 2 };
enum ClearMask : int32_t { CLEAR_ALL = 15, CLEAR_KEEP_COLOUR = 14 };
enum RenderState : uint32_t { STATE_DEPTH = 2, STATE_BACKDROP = 8 };
enum PrimitiveType : int32_t { PRIM_LINES = 2, PRIM_LINE_STRIP = 3, PRIM_POLYGON = 7 };

// What the program passes to GetIDevices.
constexpr int32_t DEVICE_REQUEST = 11;

struct DeviceRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class TextureManager {
public:
    virtual ~TextureManager() = default;                 // 0
    virtual void Reserved1() {}                          // 1
    virtual void ReleaseAll() = 0;                       // 2
    virtual int32_t PreferredFormat(Texture* texture) = 0;  // 3
    virtual int32_t Create(Texture* texture) = 0;        // 4: 0 on failure
    virtual void Release(Texture* texture) = 0;          // 5
    virtual int32_t Load(Texture* texture) = 0;          // 6: above 0 on success
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;                                   // 0
    virtual void Reserved1() {}                                          // 1
    virtual int32_t Open(int32_t width, int32_t height) = 0;             // 2
    virtual void Close() = 0;                                            // 3
    virtual Image* GrabScreen(int32_t bytesPerPixel) = 0;                // 4
    virtual void ReleaseScreen(Image* image) = 0;                        // 5
    virtual void SetClearColour(const Vector3* colour) = 0;              // 6
    virtual void Reserved7() {}                                          // 7
    virtual void Reserved8() {}                                          // 8
    virtual void Reserved9() {}                                          // 9
    virtual void Clear(int32_t mask) = 0;                                // 10
    virtual void Reserved11() {}                                         // 11
    virtual void Reserved12() {}                                         // 12
    virtual void Reserved13() {}                                         // 13
    virtual void Reserved14() {}                                         // 14
    virtual void Reserved15() {}                                         // 15
    virtual void Reserved16() {}                                         // 16
    virtual void Reserved17() {}                                         // 17
    virtual void Frame(int32_t phase) = 0;                               // 18
    virtual void SetState(uint32_t state, int32_t on) = 0;               // 19
    virtual void SetFog(const FogSettings* fog) = 0;                     // 20
    virtual void SetMaterial(Material* material) = 0;                    // 21
    virtual void SetViewport(const DeviceRect* rect) = 0;                // 22
    virtual void DrawMesh(Mesh* mesh) = 0;                               // 23
    virtual void SetWorldMatrix(const Matrix4* matrix) = 0;              // 24
    virtual void SetViewMatrix(const Matrix4* matrix) = 0;               // 25
    virtual void SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) = 0;  // 26
    virtual void SetOrtho(float left, float bound3, float right, float bound4, float nearPlane,
                          float farPlane) = 0;                          // 27
    virtual void Project(Vector3* out, const Vector3* in) = 0;           // 28
    virtual void ClearLights() = 0;                                      // 29
    virtual void AddLight(LightNode* light) = 0;                         // 30
    virtual void Reserved31() {}                                         // 31
    virtual void DrawLines(::Vertex* vertices, int32_t count) = 0;      // 32
    virtual void Reserved33() {}                                         // 33
    virtual void Reserved34() {}                                         // 34
    virtual void Reserved35() {}                                         // 35
    virtual void Reserved36() {}                                         // 36
    virtual void DrawPolygon(::Vertex* vertices, int32_t count) = 0;    // 37
    virtual void Begin(int32_t primitive) = 0;                           // 38
    virtual void Vertex(const ::Vertex* vertex) = 0;                     // 39: null ends the primitive
    virtual void Reserved40() {}                                         // 40
    virtual void Reserved41() {}                                         // 41
    virtual void DrawRect(ScreenRect* rect) = 0;                         // 42

    // Helpers of the program's own, not operations of the plug-in.
    void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewport(DeviceRect* out) const;
    void ClearAll();
    uint32_t TestState(uint32_t mask) const { return stateBits & mask; }

    // Data read and written by the program.
    int32_t polygonsDrawn = 0;
    int32_t polygonsRejected = 0;
    Vector3 ambient;
    DeviceRect viewport;
    uint32_t stateBits = 0;
    TextureManager* textureManager = nullptr;
};

// The four exports of a plug-in.
extern "C" {
using GetIDevicesFn = RenderDevice** (*)(int32_t request);
using GetIVersionFn = float (*)();
using GetIDriverNameFn = const char* (*)();
using GetILogoFn = void* (*)();
}
