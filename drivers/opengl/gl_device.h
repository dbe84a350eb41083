// The render device on OpenGL: the application window's GL context, two frame buffers
// drawn in turn, GLSL programs for lit, unlit and immediate drawing, a table of textures
// and a queue that draws transparent polygons back to front at each flush.
#pragma once
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "drivers/opengl/device_math.h"
#include "drivers/opengl/device_vertex.h"
#include "drivers/opengl/draw_setup.h"
#include "drivers/opengl/frame_buffers.h"
#include "drivers/opengl/gl_texture_manager.h"
#include "drivers/opengl/material_state.h"
#include "drivers/opengl/shader_cache.h"
#include "drivers/opengl/stream_buffer.h"
#include "drivers/opengl/texture_table.h"
#include "drivers/opengl/transparent_queue.h"
#include "engine/mesh.h"
#include "engine/render_device.h"

struct SDL_Window;

namespace gldriver {

class GlDevice : public RenderDevice {
public:
    GlDevice();
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    int32_t Open(int32_t width, int32_t height) override;
    void Close() override;
    Image* GrabScreen(int32_t bytesPerPixel) override;
    void ReleaseScreen(Image* image) override;
    void SetClearColour(const Vector3* colour) override;
    void Clear(int32_t mask) override;
    void Frame(int32_t phase) override;
    void SetState(uint32_t state, int32_t on) override;
    void SetFog(const FogSettings* fog) override;
    void SetMaterial(Material* material) override;
    void SetViewport(const DeviceRect* rect) override;
    void DrawMesh(Mesh* mesh) override;
    void SetWorldMatrix(const Matrix4* matrix) override;
    void SetViewMatrix(const Matrix4* matrix) override;
    void SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) override;
    void SetOrtho(float left, float bound3, float right, float bound4, float nearPlane, float farPlane) override;
    void Project(Vector3* out, const Vector3* in) override;
    void ClearLights() override;
    void AddLight(LightNode* light) override;
    void DrawLines(::Vertex* vertices, int32_t count) override;
    void DrawPolygon(::Vertex* vertices, int32_t count) override;
    void Begin(int32_t primitive) override;
    void Vertex(const ::Vertex* vertex) override;
    void DrawRect(ScreenRect* rect) override;

    bool IsOpen() const { return open; }
    TextureTable& Textures() { return textures; }
    // After texture uploads, which bind textures behind the draw state's back.
    void ForgetTextureBindings();

private:
    struct GlStateCache {
        GLuint program = 0;
        int blend = -1;
        GLenum srcBlend = 0, dstBlend = 0;
        int depthTest = -1, depthWrite = -1;
        GLuint textures[2] = {0, 0};
        bool texturesKnown = false;
        int32_t viewport[4] = {-1, -1, -1, -1};
        int layout = -1;  // 0 DeviceVertex, 1 CompactVertex
    };

    // The polygons of one material in a DrawMesh.
    struct MeshGroup {
        const Material* material;
        MaterialState state;
        bool faceNormals;
        int32_t vertexCount;
        int32_t first;   // opaque groups: first vertex in the mapped buffer
        int32_t filled;  // opaque groups: vertices written so far
        int32_t batch;   // transparent groups: the queue's batch
    };

    // A mesh's opaque triangles as the stream would get them (grouped by material), kept in
    // a buffer of their own once the mesh was drawn unchanged in two frames, and drawn from
    // there while its serial, change count, arrays and what its groups take from their
    // materials stand. Transparent polygons are still queued every frame. (kept_meshes.cpp)
    struct KeptGroup {
        const Material* material;
        bool transparent, faceNormals, texture2;
        int32_t vertexCount;
        int32_t first;  // opaque groups: first vertex in the kept buffer
    };
    struct KeptMesh {
        uint32_t changes = 0;
        const MeshVertex* vertices = nullptr;
        const Polygon* polygons = nullptr;
        int32_t vertexCount = 0, polygonCount = 0;
        std::vector<KeptGroup> groups;
        bool transparent = false;           // some of the polygons go to the queue
        int32_t accepted = 0;               // polygons drawn but for those outside
        uint64_t since = 0, lastDrawn = 0;  // frame numbers
        uint64_t retryFrom = 0;             // after a buffer GL could not make or fill, the next frame to try
        GLuint buffer = 0;
        size_t bytes = 0;
        bool compact = false;
        int32_t outside = 0;                 // polygons not drawn for a corner outside the mesh
        std::vector<unsigned char> records;  // the buffer's bytes, kept only while checking

        bool Holds(const Mesh& mesh) const {
            return lastDrawn != 0 && changes == mesh.changes && vertices == mesh.vertices &&
                   polygons == mesh.polygons && vertexCount == mesh.vertexCount && polygonCount == mesh.polygonCount;
        }
    };

    void ResetDrawingState();
    // The kept triangles of `mesh` grouped as `groups`, made afresh when anything they were
    // made from changed; null when it has none to draw from.
    KeptMesh* KeptFor(const Mesh& mesh, const std::vector<MeshGroup>& groups, int32_t opaqueVertices, bool* keepNow);
    // Draws the kept triangles; unless they were `made` in this draw, queues the transparent
    // polygons and counts the polygons not drawn first (and when checking compares).
    void DrawKept(const Mesh& mesh, KeptMesh& kept, std::vector<MeshGroup>& groups, int32_t opaqueVertices, bool made);
    // A kept mesh of opaque polygons alone, unchanged, whose materials are still of the kinds
    // it was kept with: drawn without grouping its polygons again. False when it is not one;
    // while checking, false always, with `keptAsIs` set when it is one (the draw that follows
    // groups and fills it as from the stream and compares).
    bool DrawKeptAsIs(const Mesh& mesh);
    void ReportStaleKept(const Mesh& mesh);
    void DrawKeptGroups(const KeptMesh& kept, const std::vector<MeshGroup>& groups);
    // Makes or fills the kept buffer from keptStaging; false (the buffer given back) when GL
    // gives no buffer or has no memory for it, and then not tried again for KEPT_FRAMES frames.
    bool UploadKept(KeptMesh& kept);
    // Writes the opaque triangles where `place(stride)` says (memory for all of them in records
    // of that stride, or null), with FillMesh's `first`: CompactVertex records, or DeviceVertex
    // ones once an opaque group has a second texture or a drawn corner carries a vertex colour
    // (then written again). Returns whether they are CompactVertex records.
    template <class Place>
    bool FillOpaqueRecords(const Mesh& mesh, std::vector<MeshGroup>& groups, bool first, Place&& place);
    // The same into `out`, sized for `vertices`; gives the polygons the fill found outside.
    bool FillOpaque(const Mesh& mesh, std::vector<MeshGroup>& groups, int32_t vertices, bool first,
                    std::vector<unsigned char>* out, int32_t* outside);
    // Draws the opaque groups from vertex `first` of the bound buffer.
    void DrawOpaqueGroups(const std::vector<MeshGroup>& groups, int32_t first, bool compact);
    // Draws the opaque groups from records filled for a kept buffer, through the stream.
    void DrawFromStream(const std::vector<MeshGroup>& groups, const std::vector<unsigned char>& records, bool compact);
    void ForgetKept(KeptMesh& kept);
    // Gives back the buffers of meshes not drawn for a while.
    void SweepKept();
    // Writes the opaque triangles of a mesh into `opaque` (grouped as counted) and, when
    // `first` (the mesh's first pass), queues the transparent ones and counts the polygons
    // rejected for a corner outside the mesh. Returns the bits of the vertex colours written
    // as CompactVertex records, which leave them out (0 when there were none to leave).
    template <class Out> uint32_t FillMesh(const Mesh& mesh, std::vector<MeshGroup>& groups, Out* opaque, bool first);
    void DestroyGl();
    // The setups of the three kinds of drawing.
    DrawSetup Setup3D(const MaterialState& material, uint32_t colourMode);
    DrawSetup SetupOverlay(const MaterialState& material) const;
    void TakeMaterial(DrawSetup* setup, const MaterialState& material) const;
    const Mat4& ViewMatrix3D();
    // The attribute layout of DeviceVertex in the bound stream buffer.
    void BindVertexLayout(bool compact);
    // Binds the program and state of a setup; false when it cannot be drawn. A lit setup
    // takes the program of the smallest slot size that holds its lights, or of
    // `lightSlotsKey` (program key bits) when one is given.
    bool Apply(const DrawSetup& setup, int64_t lightSlotsKey = -1);
    // Apply and glDrawArrays of triangles in the bound stream buffer.
    void DrawTriangles(const DrawSetup& setup, int32_t first, int32_t count);
    // The software renderer builds a program's code for each state it is first drawn in.
    // The first time a lit program is drawn in a state, its other slot sizes draw a
    // triangle there too, where nothing reaches the frame, so that a later frame whose mesh
    // meets more or fewer lights waits for nothing.
    void WarmLightSlots(const DrawSetup& setup, int32_t first);
    // Draws vertices right away, with the current material.
    void DrawImmediate(GLenum primitive, const void* vertices, int32_t count);
    void FlushQueue();

    bool open = false;
    SDL_Window* window = nullptr;
    bool windowShows = true;  // false on video drivers that display nothing
    void* context = nullptr;
    int32_t width = 0, height = 0;
    FrameBuffers frames;
    ShaderCache shaders;
    TextureTable textures;
    GlTextureManager manager;
    StreamBuffer stream;
    GlStateCache gl;
    // The states lit programs have been drawn in with all their slot sizes: the program
    // key without its slot size, the blend, depth and layout bits, and the textures.
    struct WarmedState {
        uint32_t program, state;
        GLuint texture1, texture2;
        bool operator<(const WarmedState& o) const {
            if (program != o.program) return program < o.program;
            if (state != o.state) return state < o.state;
            if (texture1 != o.texture1) return texture1 < o.texture1;
            return texture2 < o.texture2;
        }
    };
    std::set<WarmedState> warmedLitStates;

    float clearColour[3] = {0, 0, 0};
    FogState fog;
    MaterialState material;
    Mat4 world, view, viewInverse, worldToCamera, clip3D;
    bool matricesDirty = true;
    Projection projection;
    int32_t lightCount = 0;
    LightState lights[MAX_LIGHTS];

    int32_t primitive = 0;  // open immediate primitive, 0 for none
    std::vector<DeviceVertex> immediate;
    std::vector<DeviceVertex> staging;
    std::vector<int32_t> polygonGroups;
    std::vector<MeshGroup> meshGroups;
    std::vector<DeviceVertex> fanCorners;  // a transparent polygon on its way to the queue
    TransparentQueue queue;
    std::vector<TransparentQueue::Run> queueRuns;
    std::vector<Image*> grabbed;

    // 64 MB holds about 2 million kept triangles of CompactVertex records; a mesh not drawn
    // for 300 frames (a few seconds) gives its buffer back.
    static constexpr size_t MAX_KEPT_BYTES = size_t(64) << 20;
    static constexpr uint64_t KEPT_FRAMES = 300;
    std::unordered_map<uint64_t, KeptMesh> keptMeshes;  // by mesh serial
    size_t keptBytes = 0;
    uint64_t frameNumber = 0;
    std::vector<unsigned char> keptStaging;
    // TAVRINEL_GL_CHECK_MESHES=1: every draw from a kept buffer is also made as from the
    // stream and compared; a difference (a mesh changed without Changed) is reported.
    bool checkKept = false;
    bool keptAsIs = false;
    int64_t staleKept = 0;
};

}  // namespace gldriver
