// Runs the built OpenGL plug-in (build/run/direct3d.so) headless and gives tests small
// helpers for vertices, meshes and grabbed frames.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/render_device.h"
#include "engine/scene_node.h"
#include "golden_frame.h"

// The plug-in, loaded once for the test program.
RenderDevice* DriverDevice();

Vertex MakeVertex(float x, float y, float z, float r, float g, float b, float a = 1, float u = 0, float v = 0);
// The corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) at depth z in one colour, a fan for
// DrawPolygon.
std::array<Vertex, 4> QuadVertices(float x0, float y0, float x1, float y1, float z, float r, float g, float b,
                                   float a = 1);

// A quad facing the camera (normal -z) at depth z, from (x0, y0) to (x1, y1), as a mesh of
// one four-corner polygon, texture corners (0, 0) to (1, 1).
std::unique_ptr<Mesh> QuadMesh(float x0, float y0, float x1, float y1, float z, Material* material);
// A grid of n x n quads (two triangles each) in the plane z, normals -z.
std::unique_ptr<Mesh> GridMesh(float x0, float y0, float x1, float y1, float z, int n, Material* material);

// Expected byte of a 0..1 value.
inline int Byte(float v) { return int(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }

class DriverTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 96, H = 72;

    void SetUp() override;
    void TearDown() override;

    // Frame(FRAME_BEGIN) and ClearAll in the colour given.
    void BeginFrame(float r = 0, float g = 0, float b = 0);
    void EndFrame();
    // The last finished frame as blue-green-red rows.
    Frame Grab();
    // A camera at the origin looking along +z with the field-of-view value 1.
    void LookForward(float fov = 1.0f, float nearPlane = 1.0f, float farPlane = 100.0f);
    // Red, green and blue of a pixel, for messages.
    static std::string PixelText(const Frame& f, int x, int y);
    // Every channel of pixel (x, y) within `tolerance` of the expected 0..1 colour.
    static ::testing::AssertionResult PixelNear(const Frame& f, int x, int y, float r, float g, float b,
                                                int tolerance = 2);

    RenderDevice* device = nullptr;
};
