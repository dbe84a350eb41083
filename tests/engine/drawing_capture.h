// A recording device that also keeps what was drawn: immediate vertices grouped by
// primitive, screen rectangles and polygons, with the material that was current (the
// recording device's last SetMaterial).
#pragma once
#include <vector>

#include "common/recording_device.h"
#include "engine/screen_rect.h"
#include "engine/vertex.h"

struct CapturedRect {
    Material* material = nullptr;
    Vertex corner0, corner1;
};

struct CapturedPrimitive {
    int32_t type = 0;
    Material* material = nullptr;
    std::vector<Vertex> vertices;
};

class DrawingCapture : public RecordingDevice {
public:
    void Begin(int32_t primitive) override {
        RecordingDevice::Begin(primitive);
        primitives.push_back({primitive, material, {}});
    }
    void Vertex(const ::Vertex* v) override {
        RecordingDevice::Vertex(v);
        if (v && !primitives.empty()) primitives.back().vertices.push_back(*v);
    }
    void DrawPolygon(::Vertex* v, int32_t count) override {
        RecordingDevice::DrawPolygon(v, count);
        polygons.push_back({count, material, std::vector<::Vertex>(v, v + count)});
    }
    void DrawRect(ScreenRect* r) override {
        RecordingDevice::DrawRect(r);
        rects.push_back({r->material, r->corner0, r->corner1});
    }

    std::vector<CapturedPrimitive> primitives;
    std::vector<CapturedPrimitive> polygons;
    std::vector<CapturedRect> rects;
};
