// What the menu library's tests share: a recording device that keeps what was drawn and can
// step the clock at every finished frame, a small font of fixed-width glyphs, input through
// platform events and the runtime folder's content.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fake_clock.h"
#include "common/recording_device.h"
#include "common/temp_dir.h"
#include "engine/font.h"
#include "engine/vertex.h"

struct DrawnPolygon {
    std::vector<Vertex> vertices;
    Material* material = nullptr;
};

struct DrawnRect {
    float x0, y0, x1, y1;
};

class CaptureDevice : public RecordingDevice {
public:
    CaptureDevice() { Open(640, 480); }
    void DrawPolygon(::Vertex* vertices, int32_t count) override;
    void Begin(int32_t primitive) override;
    void Vertex(const ::Vertex* vertex) override;
    void DrawRect(ScreenRect* rect) override;
    void Frame(int32_t phase) override;
    void Forget();

    std::vector<DrawnPolygon> polygons;  // DrawPolygon and Begin/Vertex alike
    std::vector<DrawnRect> rects;
    int framesEnded = 0;
    // Each FRAME_END moves this clock on by frameMs, then runs onFrameEnd.
    FakeClock* clock = nullptr;
    int frameMs = 0;
    std::function<void(int frame)> onFrameEnd;

private:
    bool open = false;
};

// Ten-pixel glyphs with no spacing and a five-pixel space, so widths are easy to count.
constexpr const char* TEST_GLYPHS = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!?.,:";
constexpr float TEST_GLYPH_WIDTH = 10;
std::unique_ptr<Font> MakeTestFont();

// Sets the clock to a whole multiple of 1024 ms of hires_timer plus `offset`.
void AlignClock(FakeClock& clock, uint32_t offset = 0);
int32_t NowMs();

// Input as a player makes it: SDL events that the next message fetch hands to the hooks.
void PushMotion(int x, int y);
void PushButton(bool down, int x, int y);
void PushKey(int sdlScancode, bool down);
void FetchInput();

// Runs with the runtime folder (its archives) as the working folder.
struct InRunFolder {
    InRunFolder();
    ScopedWorkingDir dir;
};
