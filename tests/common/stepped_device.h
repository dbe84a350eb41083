// A render device for driving a screen's own loop on the real plug-in, or for timing it.
#pragma once
#include <chrono>
#include <functional>
#include <type_traits>

#include "common/fake_clock.h"
#include "engine/render_device.h"

// Passes every operation on to the plug-in and keeps the data fields the program reads and
// writes in step with it; a finished frame steps the clock and may run a hook, so a screen's
// own loop can be driven frame by frame.
class SteppedDevice : public RenderDevice {
private:
    // Only these two fields travel down to the plug-in. The others that Pull copies are
    // overwritten by it, so a value written to them here does not last.
    void Push() {
        inner->ambient = ambient;
        inner->stateBits = stateBits;
    }
    void Pull() {
        textureManager = inner->textureManager;
        viewport = inner->viewport;
        stateBits = inner->stateBits;
        ambient = inner->ambient;
        polygonsDrawn = inner->polygonsDrawn;
        polygonsRejected = inner->polygonsRejected;
    }
    // Runs one operation between Push and Pull. Push must come first: otherwise Pull would put the
    // plug-in's old ambient and stateBits over what the program has just written. With timing on,
    // the copying both ways is counted too.
    template <typename Call> auto Pass(Call call) {
        auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        Push();
        // A void result cannot be held in a variable, so that case has its own branch. The call
        // inside decltype is not evaluated, so the operation runs once.
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            Pull();
            if (timed) inside += std::chrono::steady_clock::now() - start;
        } else {
            // The result is held back until Pull is done, so the caller finds the fields already
            // up to date.
            auto result = call();
            Pull();
            if (timed) inside += std::chrono::steady_clock::now() - start;
            return result;
        }
    }

public:
    // Pull reads through inner at once, so the device must exist already; its fields are then
    // visible before the first operation.
    explicit SteppedDevice(RenderDevice* inner) : inner(inner) { Pull(); }
    int32_t Open(int32_t w, int32_t h) override {
        return Pass([&] { return inner->Open(w, h); });
    }
    // Close and the two screen calls go straight through: the fields keep their last values and no
    // time is added.
    void Close() override { inner->Close(); }
    Image* GrabScreen(int32_t bpp) override { return inner->GrabScreen(bpp); }
    void ReleaseScreen(Image* image) override { inner->ReleaseScreen(image); }
    void SetClearColour(const Vector3* c) override {
        Pass([&] { inner->SetClearColour(c); });
    }
    void Clear(int32_t mask) override {
        Pass([&] { inner->Clear(mask); });
    }
    void Frame(int32_t phase) override {
        Pass([&] { inner->Frame(phase); });
        // Other phases are passed on but neither count as a frame nor move the clock.
        if (phase != FRAME_END) return;
        ++frames;
        // The clock moves before the hook runs, so the hook sees the next frame's time. At 20 ms a
        // frame, 50 frames make one second. The hook runs outside Pass, so its own work is not in
        // the timed total, though device operations it calls are.
        if (clock) clock->AdvanceMs(uint64_t(frameMs));
        if (onFrameEnd) onFrameEnd(frames);
    }
    void SetState(uint32_t state, int32_t on) override {
        Pass([&] { inner->SetState(state, on); });
    }
    void SetFog(const FogSettings* fog) override {
        Pass([&] { inner->SetFog(fog); });
    }
    void SetMaterial(Material* m) override {
        Pass([&] { inner->SetMaterial(m); });
    }
    void SetViewport(const DeviceRect* r) override {
        Pass([&] { inner->SetViewport(r); });
    }
    void DrawMesh(Mesh* mesh) override {
        Pass([&] { inner->DrawMesh(mesh); });
    }
    void SetWorldMatrix(const Matrix4* m) override {
        Pass([&] { inner->SetWorldMatrix(m); });
    }
    void SetViewMatrix(const Matrix4* m) override {
        Pass([&] { inner->SetViewMatrix(m); });
    }
    void SetPerspective(float fov, float a, float n, float f) override {
        Pass([&] { inner->SetPerspective(fov, a, n, f); });
    }
    void SetOrtho(float l, float b3, float r, float b4, float n, float f) override {
        Pass([&] { inner->SetOrtho(l, b3, r, b4, n, f); });
    }
    void Project(Vector3* out, const Vector3* in) override {
        Pass([&] { inner->Project(out, in); });
    }
    void ClearLights() override {
        Pass([&] { inner->ClearLights(); });
    }
    void AddLight(LightNode* light) override {
        Pass([&] { inner->AddLight(light); });
    }
    void DrawLines(::Vertex* v, int32_t n) override {
        Pass([&] { inner->DrawLines(v, n); });
    }
    void DrawPolygon(::Vertex* v, int32_t n) override {
        Pass([&] { inner->DrawPolygon(v, n); });
    }
    void Begin(int32_t p) override {
        Pass([&] { inner->Begin(p); });
    }
    void Vertex(const ::Vertex* v) override {
        Pass([&] { inner->Vertex(v); });
    }
    void DrawRect(ScreenRect* r) override {
        Pass([&] { inner->DrawRect(r); });
    }

    // Not deleted here; it must outlive this device's last call.
    RenderDevice* inner;
    FakeClock* clock = nullptr;
    // Must not be negative, as it is cast to an unsigned number.
    int frameMs = 20;
    int frames = 0;
    // Gets the number of frames finished so far, 1 at the first call.
    std::function<void(int)> onFrameEnd;
    // With `timed` set, the time spent inside the plug-in's operations adds up here.
    bool timed = false;
    std::chrono::steady_clock::duration inside{};
};
