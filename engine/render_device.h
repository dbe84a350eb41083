// The drawing interface that a render-driver plug-in implements. Operations stand in the
// slot order the program was written against; the slots it never calls are kept as
// placeholders so that the order stays. The program also reads and writes the data fields
// below directly.
//
// Geometry conventions every device keeps (the engine's culling relies on them):
// - Row vectors: a vertex v of a mesh is drawn at v x world; the view matrix is the
//   camera's world matrix, so a world point p is at camera-space c = (p - view row 3) x
//   inverse(view rows 0-2). The camera looks along +z, +x is right and +y is up.
// - SetPerspective(fov, aspect, near, far): fov is the cotangent of half the viewing angle,
//   measured on the viewport's height; pixels are square (the program passes aspect 1.0,
//   a pixel aspect). Normalised x = fov / aspect x (height / width) x c.x / c.z and
//   y = fov x c.y / c.z; the viewport maps -1..1 onto its full width and height, y down on
//   screen: screen x = viewport x + (1 + nx) x width / 2, screen y = viewport y + (1 - ny)
//   x height / 2. So one unit at depth z spans fov x height / 2 / z pixels both ways.
//   A near plane below far / 65536 (0 included) is raised to it, which keeps the depth
//   buffer usable; fov <= 0, far <= 0 or values that are not finite are ignored.
// - SetOrtho(left, bound3, right, bound4, near, far): nx = 2 (c.x - left) / (right - left)
//   - 1, ny = 2 (c.y - bound4) / (bound3 - bound4) - 1 (bound3 is the top), then as above.
//   A zero-width range on any axis is ignored.
// - Project(out, in): `in` is a point of the current world matrix's space; out x, y are
//   screen pixels as above and out z the camera-space depth c.z (negative behind the eye,
//   where x and y come out mirrored through the viewport's centre). A pixel (i, j) covers
//   i <= x < i + 1, j <= y < j + 1, so the projected point lands in pixel (floor x, floor y).
// - SetViewport takes effect for 3D drawing; a width or height of 0 or less is refused and
//   the previous viewport stays (and reads back). Open sets (0, 0, width, height).
//
// What the device draws (the rules the plug-in keeps):
// - Frames: Frame(FRAME_BEGIN) zeroes polygonsDrawn and polygonsRejected; FRAME_FLUSH draws
//   the queued transparent polygons (see below); FRAME_END flushes, drops an immediate
//   primitive still open, shows the frame (with vertical sync) and keeps it for GrabScreen.
//   Frames alternate between two buffers as a flip chain does, so CLEAR_KEEP_COLOUR leaves
//   the frame before last in the colour buffer. The frame is drawn at the size given to
//   Open and shown scaled to the window when that has another size (on SDL's offscreen
//   and dummy video drivers, which display nothing, it is only kept).
// - Clear(mask): CLEAR_COLOUR (1) the colour buffer with the clear colour, CLEAR_DEPTH (2) the depth
//   buffer; other bits mean nothing. The whole frame is cleared, whatever the viewport.
//   Queued transparent polygons are drawn first.
// - States: STATE_DEPTH on is depth testing and writing for 3D drawing; off, immediate
//   primitives (DrawLines, DrawPolygon, Begin/Vertex) are window pixels: x right, y down
//   from the frame's top-left corner, z ignored, no depth test, no fog, no matrices.
//   STATE_BACKDROP off draws 3D without depth test or writes (the sky, in the order drawn).
//   After Open both are on (stateBits 10); other bits are stored and mean nothing.
// - DrawRect is always drawn like a depth-off primitive: the rectangle corner0 (top-left)
//   to corner1 (bottom-right) in window pixels, texture corners from their uv, in white
//   with the material's alpha. Its material is the rectangle's own, else the current one.
//   The trailing float and word of a ScreenRect are not read.
// - Immediate primitives take colour and alpha from their vertices only (the material
//   gives textures and blending); with the depth state on they are drawn through the world,
//   view and projection like a mesh, and fogged. PRIM_LINES pairs vertices, PRIM_LINE_STRIP
//   joins them, PRIM_POLYGON and DrawPolygon fill a convex fan. Begin while a primitive is
//   open ends the open one first; Vertex without Begin is ignored; a primitive takes at most
//   4096 vertices (more are dropped), a mesh polygon at most 1024 corners.
// - Meshes: each polygon is a convex fan of its corners, drawn with its own material and
//   the texture coordinates of the polygon (uv, uv2), not those of the vertices. There is
//   no back-face culling. Per vertex, with ambient the device field read at every draw:
//   shade mode 0: colour = material colour + vertex colour (unlit); shade mode 1 (face
//   normal) and 2 and any other (vertex normal): colour = material colour x (ambient + the
//   lights) + vertex colour, so a pre-lit level is bright with no lights; alpha = material
//   alpha + vertex alpha; each clamped to 0..1. Polygons without a material, with fewer
//   than three corners or with a corner outside the mesh are not drawn and are counted in
//   polygonsRejected; the others in polygonsDrawn (immediate polygons and rectangles count
//   there too).
// - Kept meshes: a device may keep what it made of a mesh from one frame to the next while
//   the mesh's `serial` and `changes` stand (the OpenGL plug-in keeps the opaque triangles).
//   So whatever writes to a drawn mesh marks it changed (Mesh::Changed; the mesh's own
//   operations mark it themselves): a vertex's position, normal, colour or uv, a polygon's
//   corners, uv, uv2, normal or material, the arrays or their counts. The materials' fields
//   are read at every draw and need no mark.
// - Lights (AddLight copies what it needs, so a light may change or go afterwards; up to 8
//   per draw, LIGHT_OFF and lights beyond 8 are dropped), in world space from the light's
//   `world` matrix: directional adds max(0, d . n) x colour with d = row 2 normalised (the
//   engine's own rule, LightNode::Illuminate); point adds intensity x cos(angle) x (1 -
//   distance / range) x colour where that is positive, with the light at row 3: full at
//   the light, zero at its range. innerRange and the spare float are not read.
// - Fog (SetFog copies the record): when enabled, 3D drawing blends toward the fog colour
//   linearly in camera depth from start x far to end x far of the current projection
//   (the scene's defaults 0.5 and 1.0 fog the second half of the view); density is not read.
// - Materials (SetMaterial copies the record, including the textures' device handles, so
//   set fields before the call; a null material is ignored): blend codes 0 zero, 1 one,
//   2 source colour, 3 inverse source colour, 4 source alpha, 5 inverse source alpha, 6
//   destination alpha, 7 inverse destination alpha, 8 destination colour, 9 inverse
//   destination colour; unknown codes act as 1 (source) and 0 (destination). 1/0 is no
//   blending. A material with TRANSPARENT set writes no depth, and its mesh polygons are
//   queued and drawn back to front (by camera depth) at the next flush, clear or frame end.
//   The first texture multiplies the colour and alpha; the second texture (texture2,
//   sampled at uv2) multiplies the colour too, twice over when the mode word after it is 2
//   (the chrome of the menu icons and logos). A texture that is not on the device (never
//   created or loaded, released, or dropped by ReleaseAll) draws as no texture. The
//   transparency field acts only through TRANSPARENT; the second colour and flag bits
//   other than TRANSPARENT are not read (every polygon is two-sided anyway).
// - Textures: a texture's deviceData is a handle of the device's table (index and
//   generation), never a pointer; the device never keeps Texture pointers, so ReleaseAll and
//   Close touch no Texture object, and a stale handle is simply not found. PreferredFormat
//   is the texture's own format for 9, 10, 14, 15, 16, 17, 24 and 32 and 32 for the others.
//   Create gives a texture a handle (keeping a live one) and Load sends the pixels: all
//   levels of the mip chain when textureFlags bit 1 is set (a square power-of-two side of
//   2^sizeLog2), else one level of width x height. textureFlags bit 0 (1) filters linearly
//   (and between mip levels), without it texels are sampled nearest; bit 2 (4) clamps u and
//   bit 3 (8) clamps v at the edges, else coordinates repeat. Unknown formats, missing
//   pixels and sizes that do not fit the pixel count are refused (Create 0, Load 0).
// - GrabScreen(3) gives a new format-24 Image of the last finished frame (bytes blue,
//   green, red; top row first), GrabScreen(4) a format-32 one with every alpha 255
//   (opaque, whatever blending wrote to the frame's alpha); other sizes give null.
//   ReleaseScreen deletes only images that GrabScreen made.
// - Every operation of a device that is not open is ignored (results 0 or null).
#pragma once
#include <cstdint>
#include "engine/clear_mask.h"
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
enum RenderState : uint32_t { STATE_DEPTH = 2, STATE_BACKDROP = 8 };
enum PrimitiveType : int32_t { PRIM_LINES = 2, PRIM_LINE_STRIP = 3, PRIM_POLYGON = 7 };

// What the program passes to GetIDevices.
constexpr int32_t DEVICE_REQUEST = 11;
// The version of this interface that GetIVersion reports. The driver loader takes a
// plug-in whose version has the same whole number (1.x) and refuses any other: the slot
// order and the data fields above are what the whole number stands for.
constexpr float RENDER_DRIVER_VERSION = 1.0f;

struct DeviceRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// clang-format off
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
    // clang-format on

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
