// The meshes drawn unchanged frame after frame, whose opaque triangles the device keeps in
// buffers of their own (KeptMesh, gl_device.h): when a mesh is kept, what tells that it
// changed, the check that compares a kept buffer with the mesh as it stands, and the
// buffers given back. A buffer GL cannot make or fill leaves the mesh drawn from the stream
// until it is tried again KEPT_FRAMES later.
#include <cstdio>
#include <vector>

#include "drivers/opengl/gl_device.h"
#include "engine/material.h"
#include "engine/mesh.h"

namespace gldriver {

GlDevice::KeptMesh* GlDevice::KeptFor(const Mesh& mesh, const std::vector<MeshGroup>& groups, int32_t opaqueVertices,
                                      bool* keepNow) {
    *keepNow = false;
    auto found = keptMeshes.find(mesh.serial);
    if (found == keptMeshes.end()) found = keptMeshes.emplace(mesh.serial, KeptMesh()).first;
    KeptMesh& k = found->second;
    bool same = k.Holds(mesh) && k.groups.size() == groups.size();
    for (size_t i = 0; same && i < groups.size(); ++i) {
        const KeptGroup& a = k.groups[i];
        const MeshGroup& b = groups[i];
        same = a.material == b.material && a.transparent == b.state.Transparent() && a.faceNormals == b.faceNormals &&
               a.texture2 == (b.state.texture2 != 0) && a.vertexCount == b.vertexCount;
    }
    if (!same) {
        // Unchanged by its mark, yet grouped otherwise: a polygon's material changed unmarked.
        if (keptAsIs && k.buffer) ReportStaleKept(mesh);
        ForgetKept(k);
        k.changes = mesh.changes;
        k.vertices = mesh.vertices;
        k.polygons = mesh.polygons;
        k.vertexCount = mesh.vertexCount;
        k.polygonCount = mesh.polygonCount;
        k.groups.clear();
        k.transparent = false;
        for (const MeshGroup& g : groups) {
            k.groups.push_back(
                {g.material, g.state.Transparent(), g.faceNormals, g.state.texture2 != 0, g.vertexCount, g.first});
            k.transparent |= g.state.Transparent();
        }
        k.since = frameNumber;
    }
    k.lastDrawn = frameNumber;
    if (k.buffer) return &k;
    // Kept from its second frame unchanged on, while there is room for it at its largest; a
    // mesh GL could not keep is tried again KEPT_FRAMES later.
    if (!same || frameNumber == k.since || frameNumber < k.retryFrom ||
        keptBytes + size_t(opaqueVertices) * sizeof(DeviceVertex) > MAX_KEPT_BYTES)
        return nullptr;
    *keepNow = true;
    return &k;
}

void GlDevice::DrawKept(const Mesh& mesh, KeptMesh& k, std::vector<MeshGroup>& groups, int32_t opaqueVertices,
                        bool made) {
    if (!made) {
        // The groups are those the buffer was made with (KeptFor), transparent ones among them.
        if (k.transparent) {
            // Queued as the stream's fill queues them; it counts every corner outside.
            FillMesh<DeviceVertex>(mesh, groups, nullptr, true);
        } else {
            polygonsDrawn -= k.outside;
            polygonsRejected += k.outside;
        }
        if (checkKept) {
            const bool compact = FillOpaque(mesh, groups, opaqueVertices, false, &keptStaging, nullptr);
            if (compact != k.compact || keptStaging != k.records) {
                ReportStaleKept(mesh);
                k.compact = compact;
                if (!UploadKept(k)) {
                    DrawFromStream(groups, keptStaging, compact);
                    return;
                }
            }
        }
    }
    DrawKeptGroups(k, groups);
}

void GlDevice::ReportStaleKept(const Mesh& mesh) {
    ++staleKept;
    std::fprintf(
        stderr,
        "OpenGL driver: a kept mesh of %d vertices and %d polygons differs from the mesh as it stands (%lld so "
        "far)\n",
        mesh.vertexCount, mesh.polygonCount, static_cast<long long>(staleKept));
}

bool GlDevice::DrawKeptAsIs(const Mesh& mesh) {
    keptAsIs = false;
    auto found = keptMeshes.find(mesh.serial);
    if (found == keptMeshes.end()) return false;
    KeptMesh& k = found->second;
    if (!k.buffer || k.transparent || !k.Holds(mesh)) return false;
    std::vector<MeshGroup>& groups = meshGroups;
    groups.clear();
    for (const KeptGroup& kg : k.groups) {
        const MaterialState state = SnapshotMaterial(*kg.material);
        if (state.Transparent() || (state.shadeMode == 1) != kg.faceNormals || (state.texture2 != 0) != kg.texture2)
            return false;
        groups.push_back({kg.material, state, kg.faceNormals, kg.vertexCount, kg.first, 0, -1});
    }
    if (checkKept) {
        // Grouped and filled as from the stream all the same, and compared.
        keptAsIs = true;
        return false;
    }
    k.lastDrawn = frameNumber;
    polygonsDrawn += k.accepted - k.outside;
    polygonsRejected += mesh.polygonCount - k.accepted + k.outside;
    ViewMatrix3D();
    DrawKeptGroups(k, groups);
    return true;
}

void GlDevice::DrawKeptGroups(const KeptMesh& k, const std::vector<MeshGroup>& groups) {
    glBindBuffer(GL_ARRAY_BUFFER, k.buffer);
    BindVertexLayout(k.compact);
    DrawOpaqueGroups(groups, 0, k.compact);
    stream.Bind();
}

bool GlDevice::UploadKept(KeptMesh& k) {
    if (!k.buffer) glGenBuffers(1, &k.buffer);
    if (!k.buffer) {
        k.retryFrom = frameNumber + KEPT_FRAMES;
        return false;
    }
    // The error read after the upload is its own, not one an earlier call left.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
    glBindBuffer(GL_ARRAY_BUFFER, k.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(keptStaging.size()), keptStaging.data(), GL_STATIC_DRAW);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        ForgetKept(k);
        stream.Bind();
        k.retryFrom = frameNumber + KEPT_FRAMES;
        return false;
    }
    keptBytes += keptStaging.size() - k.bytes;
    k.bytes = keptStaging.size();
    if (checkKept) k.records = keptStaging;
    return true;
}

void GlDevice::ForgetKept(KeptMesh& k) {
    if (k.buffer) glDeleteBuffers(1, &k.buffer);
    keptBytes -= k.bytes;
    k.buffer = 0;
    k.bytes = 0;
    k.records.clear();
}

void GlDevice::SweepKept() {
    for (auto i = keptMeshes.begin(); i != keptMeshes.end();) {
        if (frameNumber - i->second.lastDrawn > KEPT_FRAMES) {
            ForgetKept(i->second);
            i = keptMeshes.erase(i);
        } else {
            ++i;
        }
    }
}

}  // namespace gldriver
