// Drawing: meshes, immediate primitives, rectangles, and the GL state behind them.
#include <algorithm>
#include <cstring>

#include "drivers/opengl/gl_device.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/screen_rect.h"

namespace gldriver {

namespace {

constexpr int32_t MAX_IMMEDIATE_VERTICES = 4096;
constexpr int32_t MAX_POLYGON_CORNERS = 1024;

struct MeshGroup {
    const Material* material;
    MaterialState state;
    bool faceNormals;
    int32_t vertexCount;
    int32_t first;   // opaque groups: first vertex in the staging buffer
    int32_t batch;   // transparent groups: the queue's batch
};

void SetVertex(DeviceVertex* out, const MeshVertex& v, const TexCoord& uv, const TexCoord& uv2, const Vector3& normal) {
    out->x = v.position.x;
    out->y = v.position.y;
    out->z = v.position.z;
    out->nx = normal.x;
    out->ny = normal.y;
    out->nz = normal.z;
    out->r = v.r;
    out->g = v.g;
    out->b = v.b;
    out->a = v.alpha;
    out->u = uv.u;
    out->v = uv.v;
    out->u2 = uv2.u;
    out->v2 = uv2.v;
}

bool ValidPolygon(const Polygon& p, const Mesh& mesh) {
    if (!p.material || p.cornerCount < 3 || p.cornerCount > MAX_POLYGON_CORNERS) return false;
    if (!p.corners || !p.uv || !p.uv2) return false;
    uintptr_t lo = reinterpret_cast<uintptr_t>(mesh.vertices);
    uintptr_t hi = reinterpret_cast<uintptr_t>(mesh.vertices + mesh.vertexCount);
    for (int32_t i = 0; i < p.cornerCount; ++i) {
        uintptr_t c = reinterpret_cast<uintptr_t>(p.corners[i]);
        if (c < lo || c >= hi || (c - lo) % sizeof(MeshVertex) != 0) return false;
    }
    return true;
}

float Depth(const DeviceVertex& v, const float row[4]) { return v.x * row[0] + v.y * row[1] + v.z * row[2] + row[3]; }

}  // namespace

GLenum BlendFactor(int32_t code, GLenum fallback) {
    switch (code) {
        case 0: return GL_ZERO;
        case 1: return GL_ONE;
        case 2: return GL_SRC_COLOR;
        case 3: return GL_ONE_MINUS_SRC_COLOR;
        case 4: return GL_SRC_ALPHA;
        case 5: return GL_ONE_MINUS_SRC_ALPHA;
        case 6: return GL_DST_ALPHA;
        case 7: return GL_ONE_MINUS_DST_ALPHA;
        case 8: return GL_DST_COLOR;
        case 9: return GL_ONE_MINUS_DST_COLOR;
        default: return fallback;
    }
}

void GlDevice::ApplyBlend(DrawSetup* s, const MaterialState& m) const {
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
    ApplyBlend(&s, m);
    bool depth = (stateBits & STATE_DEPTH) && (stateBits & STATE_BACKDROP);
    s.depthTest = depth;
    s.depthWrite = depth && !m.Transparent();
    s.clip = ViewMatrix3D();
    s.world = world;
    NormalMatrix(world, s.normalMatrix);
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
    ApplyBlend(&s, m);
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

bool GlDevice::Apply(const DrawSetup& s) {
    GLuint t1 = s.texture1 ? textures.Name(s.texture1) : 0;
    GLuint t2 = s.texture2 ? textures.Name(s.texture2) : 0;
    uint32_t key = s.colourMode;
    if (t1) key |= PROGRAM_TEXTURE1;
    if (t2) key |= PROGRAM_TEXTURE2;
    if (t2 && s.chrome) key |= PROGRAM_CHROME;
    if (s.fog) key |= PROGRAM_FOG;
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
        glUniformMatrix4fv(p->world, 1, GL_FALSE, s.world.m);
        glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, s.normalMatrix);
        glUniform3fv(p->ambient, 1, s.ambient);
        glUniform1i(p->lightCount, s.lightCount);
        if (s.lightCount > 0) {
            float position[MAX_LIGHTS * 4], direction[MAX_LIGHTS * 3], colour[MAX_LIGHTS * 3], params[MAX_LIGHTS * 2];
            for (int32_t i = 0; i < s.lightCount; ++i) {
                const LightState& l = s.lights[i];
                std::memcpy(position + i * 4, l.position, sizeof l.position);
                position[i * 4 + 3] = l.point ? 1.0f : 0.0f;
                std::memcpy(direction + i * 3, l.direction, sizeof l.direction);
                std::memcpy(colour + i * 3, l.colour, sizeof l.colour);
                params[i * 2] = l.intensity;
                params[i * 2 + 1] = l.range;
            }
            glUniform4fv(p->lightPosition, s.lightCount, position);
            glUniform3fv(p->lightDirection, s.lightCount, direction);
            glUniform3fv(p->lightColour, s.lightCount, colour);
            glUniform2fv(p->lightParams, s.lightCount, params);
        }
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

void GlDevice::Upload(const void* vertices, int32_t count) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(sizeof(DeviceVertex)), vertices, GL_STREAM_DRAW);
}

void GlDevice::DrawImmediate(GLenum mode, const void* vertices, int32_t count) {
    DrawSetup s = (stateBits & STATE_DEPTH) ? Setup3D(material, COLOUR_VERTEX) : SetupOverlay(material);
    if (!Apply(s)) return;
    Upload(vertices, count);
    glDrawArrays(mode, 0, count);
}

void GlDevice::DrawMesh(Mesh* mesh) {
    if (!open || !mesh || mesh->polygonCount <= 0 || !mesh->polygons) return;
    const int32_t polygonCount = mesh->polygonCount;
    if (!mesh->vertices || mesh->vertexCount <= 0) {
        polygonsRejected += polygonCount;
        return;
    }

    // Group the polygons by material: one GL draw for each, transparent ones to the queue.
    std::vector<MeshGroup> groups;
    polygonGroups.resize(size_t(polygonCount));
    int32_t last = -1;
    for (int32_t i = 0; i < polygonCount; ++i) {
        const Polygon& p = mesh->polygons[i];
        if (!ValidPolygon(p, *mesh)) {
            polygonGroups[size_t(i)] = -1;
            ++polygonsRejected;
            continue;
        }
        if (last < 0 || groups[size_t(last)].material != p.material) {
            last = -1;
            for (size_t g = 0; g < groups.size(); ++g)
                if (groups[g].material == p.material) {
                    last = int32_t(g);
                    break;
                }
            if (last < 0) {
                MaterialState state = SnapshotMaterial(*p.material);
                groups.push_back({p.material, state, state.shadeMode == 1, 0, 0, -1});
                last = int32_t(groups.size() - 1);
            }
        }
        polygonGroups[size_t(i)] = last;
        groups[size_t(last)].vertexCount += (p.cornerCount - 2) * 3;
        ++polygonsDrawn;
    }
    if (groups.empty()) return;

    int32_t opaqueVertices = 0;
    for (MeshGroup& g : groups) {
        uint32_t mode = g.state.shadeMode == 0 ? COLOUR_UNLIT : COLOUR_LIT;
        if (g.state.Transparent()) {
            g.batch = queue.AddBatch(Setup3D(g.state, mode));
        } else {
            g.first = opaqueVertices;
            opaqueVertices += g.vertexCount;
        }
    }
    staging.resize(size_t(opaqueVertices));
    std::vector<int32_t> cursor(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) cursor[g] = groups[g].first;
    ViewMatrix3D();
    float row[4] = {worldToCamera.m[2], worldToCamera.m[6], worldToCamera.m[10], worldToCamera.m[14]};

    DeviceVertex corners[16];
    std::vector<DeviceVertex> bigCorners;
    for (int32_t i = 0; i < polygonCount; ++i) {
        int32_t gi = polygonGroups[size_t(i)];
        if (gi < 0) continue;
        const Polygon& p = mesh->polygons[i];
        const MeshGroup& g = groups[size_t(gi)];
        DeviceVertex* c = corners;
        if (p.cornerCount > 16) {
            bigCorners.resize(size_t(p.cornerCount));
            c = bigCorners.data();
        }
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const MeshVertex& v = *p.corners[k];
            SetVertex(&c[k], v, p.uv[k], p.uv2[k], g.faceNormals ? p.normal : v.normal);
        }
        if (g.batch >= 0) {
            for (int32_t k = 1; k + 1 < p.cornerCount; ++k) {
                float depth = (Depth(c[0], row) + Depth(c[k], row) + Depth(c[k + 1], row)) / 3.0f;
                queue.AddTriangle(g.batch, c[0], c[k], c[k + 1], depth);
            }
        } else {
            DeviceVertex* out = staging.data() + cursor[size_t(gi)];
            for (int32_t k = 1; k + 1 < p.cornerCount; ++k) {
                *out++ = c[0];
                *out++ = c[k];
                *out++ = c[k + 1];
            }
            cursor[size_t(gi)] = int32_t(out - staging.data());
        }
    }
    if (opaqueVertices == 0) return;
    Upload(staging.data(), opaqueVertices);
    for (const MeshGroup& g : groups) {
        if (g.batch >= 0 || g.vertexCount == 0) continue;
        if (Apply(Setup3D(g.state, g.state.shadeMode == 0 ? COLOUR_UNLIT : COLOUR_LIT)))
            glDrawArrays(GL_TRIANGLES, g.first, g.vertexCount);
    }
}

void GlDevice::FlushQueue() {
    if (!open || queue.Empty()) return;
    std::vector<TransparentQueue::Run> runs;
    queue.Sort(&staging, &runs);
    Upload(staging.data(), int32_t(staging.size()));
    for (const TransparentQueue::Run& run : runs)
        if (Apply(queue.Batch(run.batch))) glDrawArrays(GL_TRIANGLES, run.firstVertex, run.vertexCount);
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
    for (int i = 0; i < 4; ++i)
        quad[i] = {xs[i], ys[i], 0, 0, 0, 0, 1, 1, 1, m.alpha, us[i], vs[i], 0, 0};
    if (!Apply(SetupOverlay(m))) return;
    Upload(quad, 4);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++polygonsDrawn;
}

}  // namespace gldriver
