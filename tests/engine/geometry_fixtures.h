// Small meshes the ray, lighting and division tests build their scenes from.
#pragma once
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_object.h"

// A mesh of the given polygons (each a list of corner positions), every corner its own
// vertex; normals computed.
inline Mesh* MakePolygonMesh(const std::vector<std::vector<Vector3>>& polygons) {
    int32_t vertices = 0;
    for (const auto& p : polygons) vertices += int32_t(p.size());
    Mesh* mesh = new Mesh(vertices, int32_t(polygons.size()));
    int32_t next = 0;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Polygon& polygon = mesh->polygons[i];
        if (polygon.cornerCount != int32_t(polygons[i].size())) polygon.Resize(int32_t(polygons[i].size()));
        for (size_t k = 0; k < polygons[i].size(); ++k) {
            MeshVertex& v = mesh->vertices[next++];
            v.position = polygons[i][k];
            polygon.corners[k] = &v;
            polygon.uv[k] = {float(k), float(i)};
            polygon.uv2[k] = {0, 0};
        }
    }
    mesh->ComputeNormals();
    mesh->ComputeBounds();
    return mesh;
}

inline MeshObject* MakeObject(Mesh* mesh) {
    MeshObject* object = new MeshObject;
    delete object->mesh;
    object->mesh = mesh;
    object->Update();
    return object;
}

// A square grid of quads in the plane y = height, facing up (+y) or down, cut into
// triangles unless `quads`.
inline std::vector<std::vector<Vector3>> GridPolygons(float x0, float z0, float x1, float z1, int cells, float height,
                                                      bool up = true, bool quads = false) {
    std::vector<std::vector<Vector3>> out;
    float dx = (x1 - x0) / float(cells), dz = (z1 - z0) / float(cells);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            Vector3 a(x0 + dx * float(i), height, z0 + dz * float(j));
            Vector3 b(a.x + dx, height, a.z);
            Vector3 c(a.x + dx, height, a.z + dz);
            Vector3 d(a.x, height, a.z + dz);
            // (d - a) x (b - a) points up for these corners.
            if (quads) {
                out.push_back(up ? std::vector<Vector3>{a, d, c, b} : std::vector<Vector3>{a, b, c, d});
            } else if (up) {
                out.push_back({a, d, c});
                out.push_back({a, c, b});
            } else {
                out.push_back({a, c, d});
                out.push_back({a, b, c});
            }
        }
    return out;
}
