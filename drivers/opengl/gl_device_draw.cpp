// Drawing: meshes, immediate primitives, rectangles, and the GL state behind them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "drivers/opengl/gl_device.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/screen_rect.h"

namespace gldriver {

namespace {

constexpr int32_t MAX_IMMEDIATE_VERTICES = 4096;
constexpr int32_t MAX_POLYGON_CORNERS = 1024;

// A mesh vertex starts with the fields of a Vertex, which DeviceVertex mirrors; the
// polygon's texture coordinates (and for flat shading its normal) replace the vertex's.
inline void SetVertex(DeviceVertex* out, const MeshVertex& v, const TexCoord& uv, const TexCoord& uv2, bool faceNormal,
                      const Vector3& normal) {
    std::memcpy(static_cast<void*>(out), static_cast<const Vertex*>(&v), sizeof(DeviceVertex));
    if (faceNormal) {
        out->nx = normal.x;
        out->ny = normal.y;
        out->nz = normal.z;
    }
    out->u = uv.u;
    out->v = uv.v;
    out->u2 = uv2.u;
    out->v2 = uv2.v;
}

inline void SetVertex(CompactVertex* out, const MeshVertex& v, const TexCoord& uv, const TexCoord&, bool faceNormal,
                      const Vector3& normal) {
    std::memcpy(static_cast<void*>(out), static_cast<const Vertex*>(&v), 6 * sizeof(float));
    if (faceNormal) {
        out->nx = normal.x;
        out->ny = normal.y;
        out->nz = normal.z;
    }
    out->u = uv.u;
    out->v = uv.v;
}

// How far rows 0-2 are from unit length and right angles: the largest of |r.r - 1| over the
// rows and |r.s| over the pairs; not finite for a matrix that is not.
float RigidError(const Mat4& w) {
    const float* m = w.m;
    auto dot = [m](int a, int b) {
        return m[a * 4] * m[b * 4] + m[a * 4 + 1] * m[b * 4 + 1] + m[a * 4 + 2] * m[b * 4 + 2];
    };
    float e = 0;
    for (float d : {dot(0, 0) - 1, dot(1, 1) - 1, dot(2, 2) - 1, dot(0, 1), dot(0, 2), dot(1, 2)}) {
        if (!std::isfinite(d)) return d;
        e = std::max(e, std::fabs(d));
    }
    return e;
}

// A turn and a move to the float: its inverse turn is its transpose.
constexpr float RIGID = 1e-4f;
// A turn that took up rounding as it was built frame after frame (a player's heading is the
// product of every turn it made): lit in its own space all the same, with the lights moved
// there by its inverse, so that a model does not change its program in the middle of a match
// when the rounding grows past RIGID. Its lighting is off by less than the error (a light's
// distance by half of it). A heading turned the same way every frame gathers about 0.006 in
// 20 minutes at 100 frames a second, and reaches this after more than an hour. Beyond it a
// matrix scales or shears, and the lights stay in the world.
constexpr float NEARLY_RIGID = 0.03f;

// For a rigid world matrix, whose inverse rotation is its transpose.
void ToObjectSpace(const Mat4& w, LightState* l) {
    const float* m = w.m;
    float p[3] = {l->position[0] - m[12], l->position[1] - m[13], l->position[2] - m[14]};
    float d[3] = {l->direction[0], l->direction[1], l->direction[2]};
    for (int r = 0; r < 3; ++r) {
        l->position[r] = p[0] * m[r * 4] + p[1] * m[r * 4 + 1] + p[2] * m[r * 4 + 2];
        l->direction[r] = d[0] * m[r * 4] + d[1] * m[r * 4 + 1] + d[2] * m[r * 4 + 2];
    }
}

// For a nearly rigid one, through its inverse; the direction stays of unit length.
void ToObjectSpaceByInverse(const Mat4& inverse, LightState* l) {
    const float* m = inverse.m;
    const Vec3 p = TransformPoint({l->position[0], l->position[1], l->position[2]}, inverse);
    const float d[3] = {l->direction[0], l->direction[1], l->direction[2]};
    float out[3], length = 0;
    for (int c = 0; c < 3; ++c) {
        out[c] = d[0] * m[c] + d[1] * m[4 + c] + d[2] * m[8 + c];
        length += out[c] * out[c];
    }
    length = std::sqrt(length);
    l->position[0] = p.x;
    l->position[1] = p.y;
    l->position[2] = p.z;
    for (int c = 0; c < 3; ++c) l->direction[c] = length > 0 ? out[c] / length : 0;
}

// The opaque triangles of one group from polygon `i` on, while they are triangles of that
// group with their corners among the mesh's `count` vertices from `lo`, straight into `out`,
// which is moved past them; returns the first polygon not copied. Into CompactVertex records,
// which leave the vertex colours out, the colours' bits go to `colourBits`.
template <bool FACE_NORMALS, class Out> int32_t CopyTriangles(const Polygon* polygons, const int32_t* groupOf,
                                                              int32_t i, int32_t end, int32_t group, uintptr_t lo,
                                                              uint64_t count, Out*& out, uint32_t& colourBits) {
    constexpr bool COMPACT = std::is_same_v<Out, CompactVertex>;
    uint32_t bits = 0;
    Out* o = out;
    for (; i < end && groupOf[i] == group; ++i) {
        const Polygon& p = polygons[i];
        if (p.cornerCount != 3) break;
        MeshVertex* const* pc = p.corners;
        const MeshVertex *a = pc[0], *b = pc[1], *c = pc[2];
        const uintptr_t oa = reinterpret_cast<uintptr_t>(a) - lo, ob = reinterpret_cast<uintptr_t>(b) - lo,
                        oc = reinterpret_cast<uintptr_t>(c) - lo;  // wrap when below
        if (!(IsMeshCorner(oa, count) && IsMeshCorner(ob, count) && IsMeshCorner(oc, count))) break;
        if constexpr (COMPACT) bits |= VertexColourBits(*a) | VertexColourBits(*b) | VertexColourBits(*c);
        const TexCoord *uv = p.uv, *uv2 = p.uv2;
        SetVertex(o, *a, uv[0], uv2[0], FACE_NORMALS, p.normal);
        SetVertex(o + 1, *b, uv[1], uv2[1], FACE_NORMALS, p.normal);
        SetVertex(o + 2, *c, uv[2], uv2[2], FACE_NORMALS, p.normal);
        o += 3;
    }
    out = o;
    colourBits |= bits;
    return i;
}

float Depth(const DeviceVertex& v, const float row[4]) { return v.x * row[0] + v.y * row[1] + v.z * row[2] + row[3]; }

uint32_t ColourModeOf(const MaterialState& m) { return m.shadeMode == 0 ? COLOUR_UNLIT : COLOUR_LIT; }

}  // namespace

GLenum BlendFactor(int32_t code, GLenum fallback) {
    switch (code) {
        case BLEND_ZERO: return GL_ZERO;
        case BLEND_ONE: return GL_ONE;
        case BLEND_SRC_COLOUR: return GL_SRC_COLOR;
        case BLEND_INV_SRC_COLOUR: return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
        case BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DEST_ALPHA: return GL_DST_ALPHA;
        case BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DEST_COLOUR: return GL_DST_COLOR;
        case BLEND_INV_DEST_COLOUR: return GL_ONE_MINUS_DST_COLOR;
        default: return fallback;
    }
}

void GlDevice::TakeMaterial(DrawSetup* s, const MaterialState& m) const {
    s->srcBlend = BlendFactor(m.srcBlend, GL_ONE);
    s->dstBlend = BlendFactor(m.dstBlend, GL_ZERO);
    s->blend = !(s->srcBlend == GL_ONE && s->dstBlend == GL_ZERO);
    s->texture1 = m.texture1;
    s->texture2 = m.texture2;
    s->chrome = m.textureMode == 2;
}

DrawSetup GlDevice::Setup3D(const MaterialState& m, uint32_t colourMode) {
    DrawSetup s;
    s.colourMode = colourMode;
    TakeMaterial(&s, m);
    bool depth = (stateBits & STATE_DEPTH) && (stateBits & STATE_BACKDROP);
    s.depthTest = depth;
    s.depthWrite = depth && !m.Transparent();
    s.clip = ViewMatrix3D();
    s.depthRow[0] = worldToCamera.m[2];
    s.depthRow[1] = worldToCamera.m[6];
    s.depthRow[2] = worldToCamera.m[10];
    s.depthRow[3] = worldToCamera.m[14];
    s.material[0] = m.r;
    s.material[1] = m.g;
    s.material[2] = m.b;
    s.material[3] = m.alpha;
    s.ambient[0] = ambient.x;
    s.ambient[1] = ambient.y;
    s.ambient[2] = ambient.z;
    if (colourMode == COLOUR_LIT) {
        s.lightCount = lightCount;
        for (int32_t i = 0; i < lightCount; ++i) s.lights[i] = lights[i];
        // A rotation and translation keeps distances and angles: light the mesh in its own
        // space, with the lights moved there, and spare the shader two transforms.
        // (A comparison with a matrix that is not finite is false: it lights in the world.)
        const float error = RigidError(world);
        Mat4 inverse;
        if (error < RIGID) {
            for (int32_t i = 0; i < lightCount; ++i) ToObjectSpace(world, &s.lights[i]);
        } else if (error < NEARLY_RIGID && InvertAffine(world, &inverse)) {
            for (int32_t i = 0; i < lightCount; ++i) ToObjectSpaceByInverse(inverse, &s.lights[i]);
        } else {
            s.worldLighting = true;
            s.world = world;
            NormalMatrix(world, s.normalMatrix);
        }
    }
    s.fog = fog.enabled;
    if (s.fog) {
        std::memcpy(s.fogColour, fog.colour, sizeof s.fogColour);
        s.fogRange[0] = fog.start * projection.farPlane;
        s.fogRange[1] = fog.end * projection.farPlane;
    }
    s.viewport[0] = viewport.x;
    s.viewport[1] = height - (viewport.y + viewport.height);
    s.viewport[2] = viewport.width;
    s.viewport[3] = viewport.height;
    return s;
}

DrawSetup GlDevice::SetupOverlay(const MaterialState& m) const {
    DrawSetup s;
    s.colourMode = COLOUR_VERTEX;
    TakeMaterial(&s, m);
    for (float& v : s.clip.m) v = 0;
    // Window pixels, y down, to clip space.
    s.clip.m[0] = 2.0f / float(width);
    s.clip.m[5] = -2.0f / float(height);
    s.clip.m[12] = -1;
    s.clip.m[13] = 1;
    s.clip.m[15] = 1;
    s.viewport[2] = width;
    s.viewport[3] = height;
    return s;
}

void GlDevice::BindVertexLayout(bool compact) {
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    if (compact) {
        const GLsizei stride = sizeof(CompactVertex);
        glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(CompactVertex, x)));
        glVertexAttribPointer(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(CompactVertex, nx)));
        glVertexAttribPointer(ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(CompactVertex, u)));
        glDisableVertexAttribArray(ATTRIB_COLOUR);
        glDisableVertexAttribArray(ATTRIB_UV2);
        // Every program adds the vertex colour: a mesh without one adds this zero.
        glVertexAttrib4f(ATTRIB_COLOUR, 0, 0, 0, 0);
        glVertexAttrib2f(ATTRIB_UV2, 0, 0);
    } else {
        const GLsizei stride = sizeof(DeviceVertex);
        glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, x)));
        glVertexAttribPointer(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, nx)));
        glVertexAttribPointer(ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, u)));
        glVertexAttribPointer(ATTRIB_COLOUR, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, r)));
        glVertexAttribPointer(ATTRIB_UV2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, u2)));
        glEnableVertexAttribArray(ATTRIB_COLOUR);
        glEnableVertexAttribArray(ATTRIB_UV2);
    }
    gl.layout = compact ? 1 : 0;
}

bool GlDevice::Apply(const DrawSetup& s, int64_t lightSlotsKey) {
    if (stream.Rebound() || gl.layout != int(s.compact)) BindVertexLayout(s.compact);
    GLuint t1 = s.texture1 ? textures.Name(s.texture1) : 0;
    GLuint t2 = s.texture2 ? textures.Name(s.texture2) : 0;
    uint32_t key = s.colourMode;
    if (t1) key |= PROGRAM_TEXTURE1;
    if (t2) key |= PROGRAM_TEXTURE2;
    if (t2 && s.chrome) key |= PROGRAM_CHROME;
    if (s.fog) key |= PROGRAM_FOG;
    // Unused slots: black lights, and a point light's range of 1 so that its term is 0.
    float direction[MAX_LIGHTS * 3] = {}, dirColour[MAX_LIGHTS * 3] = {};
    float position[MAX_LIGHTS * 3] = {}, pointColour[MAX_LIGHTS * 3] = {}, params[MAX_LIGHTS * 2];
    int nd = 0, np = 0;
    if (s.colourMode == COLOUR_LIT) {
        if (s.worldLighting) key |= PROGRAM_WORLD_LIGHTING;
        for (int i = 0; i < MAX_LIGHTS; ++i) {
            params[i * 2] = 0;
            params[i * 2 + 1] = 1;
        }
        for (int32_t i = 0; i < s.lightCount; ++i) {
            const LightState& l = s.lights[i];
            if (l.point) {
                std::memcpy(position + np * 3, l.position, sizeof l.position);
                std::memcpy(pointColour + np * 3, l.colour, sizeof l.colour);
                params[np * 2] = l.intensity;
                params[np * 2 + 1] = l.range;
                ++np;
            } else {
                std::memcpy(direction + nd * 3, l.direction, sizeof l.direction);
                std::memcpy(dirColour + nd * 3, l.colour, sizeof l.colour);
                ++nd;
            }
        }
        key |= lightSlotsKey >= 0 ? uint32_t(lightSlotsKey) : LightSlotsKey(std::max(nd, np));
    }
    const Program* p = shaders.Get(key);
    if (!p) return false;
    if (gl.program != p->id) {
        glUseProgram(p->id);
        gl.program = p->id;
    }
    glUniformMatrix4fv(p->clip, 1, GL_FALSE, s.clip.m);
    if (p->depthRow >= 0) glUniform4fv(p->depthRow, 1, s.depthRow);
    if (p->material >= 0) glUniform4fv(p->material, 1, s.material);
    if (s.colourMode == COLOUR_LIT) {
        if (s.worldLighting) {
            glUniformMatrix4fv(p->world, 1, GL_FALSE, s.world.m);
            glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, s.normalMatrix);
        }
        glUniform3fv(p->ambient, 1, s.ambient);
        // A program given fewer slots than lights (only while warming) lights what it holds.
        const int slots = p->lightSlots;
        glUniform3fv(p->directionalDirection, slots, direction);
        glUniform3fv(p->directionalColour, slots, dirColour);
        glUniform3fv(p->pointPosition, slots, position);
        glUniform3fv(p->pointColour, slots, pointColour);
        glUniform2fv(p->pointParams, slots, params);
    }
    if (s.fog) {
        glUniform3fv(p->fogColour, 1, s.fogColour);
        glUniform2fv(p->fogRange, 1, s.fogRange);
    }
    if (!gl.texturesKnown || gl.textures[1] != t2) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t2);
        gl.textures[1] = t2;
    }
    if (!gl.texturesKnown || gl.textures[0] != t1) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t1);
        gl.textures[0] = t1;
    }
    if (!gl.texturesKnown) glActiveTexture(GL_TEXTURE0);
    gl.texturesKnown = true;
    if (gl.blend != int(s.blend)) {
        if (s.blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        gl.blend = s.blend;
    }
    if (s.blend && (gl.srcBlend != s.srcBlend || gl.dstBlend != s.dstBlend)) {
        glBlendFunc(s.srcBlend, s.dstBlend);
        gl.srcBlend = s.srcBlend;
        gl.dstBlend = s.dstBlend;
    }
    if (gl.depthTest != int(s.depthTest)) {
        if (s.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        gl.depthTest = s.depthTest;
    }
    if (gl.depthWrite != int(s.depthWrite)) {
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        gl.depthWrite = s.depthWrite;
    }
    if (std::memcmp(gl.viewport, s.viewport, sizeof gl.viewport) != 0) {
        glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        std::memcpy(gl.viewport, s.viewport, sizeof gl.viewport);
    }
    return true;
}

void GlDevice::DrawImmediate(GLenum mode, const void* vertices, int32_t count) {
    DrawSetup s = (stateBits & STATE_DEPTH) ? Setup3D(material, COLOUR_VERTEX) : SetupOverlay(material);
    if (!Apply(s)) return;
    int32_t first = stream.Write(vertices, count);
    if (first >= 0) glDrawArrays(mode, first, count);
}

void GlDevice::DrawMesh(Mesh* mesh) {
    if (!open || !mesh || mesh->polygonCount <= 0 || !mesh->polygons) return;
    const int32_t polygonCount = mesh->polygonCount;
    if (!mesh->vertices || mesh->vertexCount <= 0) {
        polygonsRejected += polygonCount;
        return;
    }
    if (DrawKeptAsIs(*mesh)) return;

    // Group the polygons by material: one GL draw for each, transparent ones to the queue.
    // The corners are checked while they are copied, below.
    std::vector<MeshGroup>& groups = meshGroups;
    groups.clear();
    polygonGroups.resize(size_t(polygonCount));
    int32_t* groupOf = polygonGroups.data();
    const Polygon* polygons = mesh->polygons;
    // The group of the polygons before, its material and the vertices counted for it since
    // it was last looked up, kept here while the polygons that follow share it.
    int32_t last = -1, accepted = 0, lastVertices = 0;
    const Material* lastMaterial = nullptr;
    for (int32_t i = 0; i < polygonCount; ++i) {
        const Polygon& p = polygons[i];
        const int32_t n = p.cornerCount;
        if (!p.material || n < 3 || n > MAX_POLYGON_CORNERS || !p.corners || !p.uv || !p.uv2) {
            groupOf[i] = -1;
            continue;
        }
        if (p.material != lastMaterial) {
            if (last >= 0) groups[size_t(last)].vertexCount += lastVertices;
            lastVertices = 0;
            lastMaterial = p.material;
            last = -1;
            for (size_t g = 0; g < groups.size(); ++g)
                if (groups[g].material == p.material) {
                    last = int32_t(g);
                    break;
                }
            if (last < 0) {
                MaterialState state = SnapshotMaterial(*p.material);
                groups.push_back({p.material, state, state.shadeMode == 1, 0, 0, 0, -1});
                last = int32_t(groups.size() - 1);
            }
        }
        groupOf[i] = last;
        lastVertices += (n - 2) * 3;
        ++accepted;
    }
    if (last >= 0) groups[size_t(last)].vertexCount += lastVertices;
    polygonsDrawn += accepted;
    polygonsRejected += polygonCount - accepted;
    if (groups.empty()) return;

    int32_t opaqueVertices = 0;
    for (MeshGroup& g : groups) {
        if (g.state.Transparent()) {
            g.batch = queue.AddBatch(Setup3D(g.state, ColourModeOf(g.state)));
        } else {
            g.first = opaqueVertices;
            opaqueVertices += g.vertexCount;
        }
    }
    ViewMatrix3D();
    bool keepNow = false;
    if (KeptMesh* kept = opaqueVertices > 0 ? KeptFor(*mesh, groups, opaqueVertices, &keepNow) : nullptr) {
        if (keepNow) {
            // The first pass of the fill queues the transparent polygons as the stream's does.
            kept->compact = FillOpaque(*mesh, groups, opaqueVertices, true, &keptStaging, &kept->outside);
            kept->accepted = accepted;
            if (!UploadKept(*kept)) {
                DrawFromStream(groups, keptStaging, kept->compact);
                return;
            }
        }
        DrawKept(*mesh, *kept, groups, opaqueVertices, keepNow);
        return;
    }
    int32_t firstVertex = 0;
    void* opaque = nullptr;
    const bool compact = FillOpaqueRecords(*mesh, groups, true, [&](size_t stride) {
        opaque = opaqueVertices > 0 ? stream.Map(opaqueVertices, stride, &firstVertex) : nullptr;
        return opaque;
    });
    if (!opaque) return;
    stream.Unmap();
    DrawOpaqueGroups(groups, firstVertex, compact);
}

template <class Place>
bool GlDevice::FillOpaqueRecords(const Mesh& mesh, std::vector<MeshGroup>& groups, bool first, Place&& place) {
    // Without vertex colours and second textures the opaque polygons go as CompactVertex.
    // Most meshes carry no vertex colour: the compact records are written first, and a mesh
    // whose drawn corners turn out to have one is written again in full.
    bool compact = true;
    for (const MeshGroup& g : groups)
        if (g.batch < 0 && g.state.texture2) compact = false;
    for (MeshGroup& g : groups) g.filled = 0;
    if (!compact) {
        FillMesh(mesh, groups, static_cast<DeviceVertex*>(place(sizeof(DeviceVertex))), first);
        return false;
    }
    auto* records = static_cast<CompactVertex*>(place(sizeof(CompactVertex)));
    const uint32_t colourBits = FillMesh(mesh, groups, records, first);
    if (!records || !ColourBitsShowAColour(colourBits)) return true;
    for (MeshGroup& g : groups) g.filled = 0;
    FillMesh(mesh, groups, static_cast<DeviceVertex*>(place(sizeof(DeviceVertex))), false);
    return false;
}

bool GlDevice::FillOpaque(const Mesh& mesh, std::vector<MeshGroup>& groups, int32_t vertices, bool first,
                          std::vector<unsigned char>* out, int32_t* outside) {
    const int64_t rejected = polygonsRejected;
    const bool compact = FillOpaqueRecords(mesh, groups, first, [&](size_t stride) {
        out->resize(size_t(vertices) * stride);
        return static_cast<void*>(out->data());
    });
    if (outside) *outside = int32_t(polygonsRejected - rejected);
    return compact;
}

void GlDevice::DrawOpaqueGroups(const std::vector<MeshGroup>& groups, int32_t first, bool compact) {
    for (const MeshGroup& g : groups) {
        if (g.batch >= 0 || g.vertexCount == 0) continue;
        DrawSetup setup = Setup3D(g.state, ColourModeOf(g.state));
        setup.compact = compact;
        DrawTriangles(setup, first + g.first, g.vertexCount);
    }
}

void GlDevice::DrawFromStream(const std::vector<MeshGroup>& groups, const std::vector<unsigned char>& records,
                              bool compact) {
    const size_t stride = compact ? sizeof(CompactVertex) : sizeof(DeviceVertex);
    int32_t first = 0;
    void* to = records.empty() ? nullptr : stream.Map(int32_t(records.size() / stride), stride, &first);
    if (!to) return;
    std::memcpy(to, records.data(), records.size());
    stream.Unmap();
    DrawOpaqueGroups(groups, first, compact);
}

void GlDevice::DrawTriangles(const DrawSetup& s, int32_t first, int32_t count) {
    if (s.colourMode == COLOUR_LIT) WarmLightSlots(s, first);
    if (Apply(s)) glDrawArrays(GL_TRIANGLES, first, count);
}

void GlDevice::WarmLightSlots(const DrawSetup& s, int32_t first) {
    // What the renderer's code depends on: the program but for its slot size, the blend,
    // depth and vertex layout, and the textures' formats and filters (here: the textures).
    uint32_t program = 0;
    if (s.texture1) program |= PROGRAM_TEXTURE1;
    if (s.texture2) program |= PROGRAM_TEXTURE2;
    if (s.chrome) program |= PROGRAM_CHROME;
    if (s.fog) program |= PROGRAM_FOG;
    if (s.worldLighting) program |= PROGRAM_WORLD_LIGHTING;
    // Blend factors are GL enums below 0x1000.
    uint32_t state = (s.blend ? 1u : 0u) | (s.depthTest ? 2u : 0u) | (s.depthWrite ? 4u : 0u) | (s.compact ? 8u : 0u);
    if (s.blend) state |= (uint32_t(s.srcBlend) & 0xFFF) << 4 | (uint32_t(s.dstBlend) & 0xFFF) << 16;
    GLuint t1 = s.texture1 ? textures.Name(s.texture1) : 0;
    GLuint t2 = s.texture2 ? textures.Name(s.texture2) : 0;
    if (!warmedLitStates.insert({program, state, t1, t2}).second) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    for (uint32_t size = 0; size < LIGHT_SLOT_CLASSES; ++size)
        if (Apply(s, int64_t(size) << PROGRAM_LIGHT_SLOTS_SHIFT)) glDrawArrays(GL_TRIANGLES, first, 3);
    glDisable(GL_SCISSOR_TEST);
}

template <class Out>
uint32_t GlDevice::FillMesh(const Mesh& mesh, std::vector<MeshGroup>& groups, Out* opaque, bool first) {
    constexpr bool COMPACT = std::is_same_v<Out, CompactVertex>;
    const float row[4] = {worldToCamera.m[2], worldToCamera.m[6], worldToCamera.m[10], worldToCamera.m[14]};
    const uintptr_t lo = reinterpret_cast<uintptr_t>(mesh.vertices);
    const uint64_t count = uint64_t(mesh.vertexCount);
    const int32_t* groupOf = polygonGroups.data();
    const Polygon* polygons = mesh.polygons;
    const int32_t polygonCount = mesh.polygonCount;
    uint32_t colourBits = 0;
    int32_t outside = 0;

    std::vector<DeviceVertex>& corners = fanCorners;
    for (int32_t i = 0; i < polygonCount;) {
        const int32_t gi = groupOf[i];
        if (gi < 0) {
            ++i;
            continue;
        }
        MeshGroup& g = groups[size_t(gi)];
        if (g.batch < 0 && opaque) {
            // Opaque triangles, nearly all of them, straight into the buffer.
            Out* start = opaque + g.first + g.filled;
            Out* run = start;
            const int32_t next =
                g.faceNormals
                    ? CopyTriangles<true>(polygons, groupOf, i, polygonCount, gi, lo, count, run, colourBits)
                    : CopyTriangles<false>(polygons, groupOf, i, polygonCount, gi, lo, count, run, colourBits);
            if (next > i) {
                g.filled += int32_t(run - start);
                i = next;
                continue;
            }
        }
        const Polygon& p = polygons[i++];
        if (g.batch >= 0 && !first) continue;
        const int32_t n = p.cornerCount;
        MeshVertex* const* pc = p.corners;
        Out* out = (g.batch < 0 && opaque) ? opaque + g.first + g.filled : nullptr;
        bool inside = true;
        for (int32_t k = 0; k < n; ++k) {
            inside &= IsMeshCorner(reinterpret_cast<uintptr_t>(pc[k]) - lo, count);  // wraps when below
        }
        const int32_t triangleVertices = (n - 2) * 3;
        if (!inside) {
            // A corner outside this mesh: not drawn. Its room in the buffer gets nothing
            // that covers a pixel.
            ++outside;
            if (out) {
                std::memset(static_cast<void*>(out), 0, size_t(triangleVertices) * sizeof(Out));
                g.filled += triangleVertices;
            }
            continue;
        }
        if (COMPACT && out)
            for (int32_t k = 0; k < n; ++k) colourBits |= VertexColourBits(*pc[k]);
        if (g.batch >= 0) {
            corners.resize(size_t(n));
            DeviceVertex* c = corners.data();
            for (int32_t k = 0; k < n; ++k) SetVertex(&c[k], *pc[k], p.uv[k], p.uv2[k], g.faceNormals, p.normal);
            for (int32_t k = 1; k + 1 < n; ++k) {
                float depth = (Depth(c[0], row) + Depth(c[k], row) + Depth(c[k + 1], row)) / 3.0f;
                queue.AddTriangle(g.batch, c[0], c[k], c[k + 1], depth);
            }
        } else if (out) {
            for (int32_t k = 1; k + 1 < n; ++k) {
                SetVertex(out++, *pc[0], p.uv[0], p.uv2[0], g.faceNormals, p.normal);
                SetVertex(out++, *pc[k], p.uv[k], p.uv2[k], g.faceNormals, p.normal);
                SetVertex(out++, *pc[k + 1], p.uv[k + 1], p.uv2[k + 1], g.faceNormals, p.normal);
            }
            g.filled += triangleVertices;
        }
    }
    if (first) {
        polygonsDrawn -= outside;
        polygonsRejected += outside;
    }
    return colourBits;
}

// The kept meshes queue transparent polygons through it (kept_meshes.cpp).
template uint32_t GlDevice::FillMesh<DeviceVertex>(const Mesh&, std::vector<MeshGroup>&, DeviceVertex*, bool);

void GlDevice::FlushQueue() {
    if (!open || queue.Empty()) return;
    queue.Sort(&staging, &queueRuns);
    int32_t first = stream.Write(staging.data(), int32_t(staging.size()));
    if (first >= 0)
        for (const TransparentQueue::Run& run : queueRuns)
            DrawTriangles(queue.Batch(run.batch), first + run.firstVertex, run.vertexCount);
    queue.Clear();
}

void GlDevice::DrawLines(::Vertex* vertices, int32_t count) {
    if (!open || !vertices || count < 2) return;
    count = std::min(count, MAX_IMMEDIATE_VERTICES) & ~1;
    DrawImmediate(GL_LINES, vertices, count);
}

void GlDevice::DrawPolygon(::Vertex* vertices, int32_t count) {
    if (!open || !vertices || count < 3) return;
    count = std::min(count, MAX_IMMEDIATE_VERTICES);
    DrawImmediate(GL_TRIANGLE_FAN, vertices, count);
    ++polygonsDrawn;
}

void GlDevice::Begin(int32_t type) {
    if (!open) return;
    if (primitive) Vertex(nullptr);
    immediate.clear();
    primitive = (type == PRIM_LINES || type == PRIM_LINE_STRIP || type == PRIM_POLYGON) ? type : 0;
}

void GlDevice::Vertex(const ::Vertex* vertex) {
    if (!open || !primitive) return;
    if (vertex) {
        if (int32_t(immediate.size()) < MAX_IMMEDIATE_VERTICES) {
            DeviceVertex v;
            std::memcpy(&v, vertex, sizeof v);
            immediate.push_back(v);
        }
        return;
    }
    int32_t count = int32_t(immediate.size());
    int32_t type = primitive;
    primitive = 0;
    if (type == PRIM_LINES && count >= 2) {
        DrawImmediate(GL_LINES, immediate.data(), count & ~1);
    } else if (type == PRIM_LINE_STRIP && count >= 2) {
        DrawImmediate(GL_LINE_STRIP, immediate.data(), count);
    } else if (type == PRIM_POLYGON && count >= 3) {
        DrawImmediate(GL_TRIANGLE_FAN, immediate.data(), count);
        ++polygonsDrawn;
    }
    immediate.clear();
}

void GlDevice::DrawRect(ScreenRect* rect) {
    if (!open || !rect) return;
    MaterialState m = rect->material ? SnapshotMaterial(*rect->material) : material;
    const ::Vertex& a = rect->corner0;
    const ::Vertex& b = rect->corner1;
    DeviceVertex quad[4];
    const float xs[4] = {a.position.x, b.position.x, b.position.x, a.position.x};
    const float ys[4] = {a.position.y, a.position.y, b.position.y, b.position.y};
    const float us[4] = {a.uv.u, b.uv.u, b.uv.u, a.uv.u};
    const float vs[4] = {a.uv.v, a.uv.v, b.uv.v, b.uv.v};
    for (int i = 0; i < 4; ++i) quad[i] = {xs[i], ys[i], 0, 0, 0, 0, 1, 1, 1, m.alpha, us[i], vs[i], 0, 0};
    if (!Apply(SetupOverlay(m))) return;
    int32_t first = stream.Write(quad, 4);
    if (first >= 0) glDrawArrays(GL_TRIANGLE_FAN, first, 4);
    ++polygonsDrawn;
}

}  // namespace gldriver
