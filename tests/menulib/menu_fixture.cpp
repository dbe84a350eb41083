/*
 * Records what the menu code draws, drives the fake clock and feeds input for the menu tests.
 * CaptureDevice passes each call to RecordingDevice first and then keeps its own copy of the
 * geometry. A finished frame moves the clock on and then calls the test's hook, so a screen's own
 * loop can be followed frame by frame. Input goes into SDL's queue and takes effect only once
 * messages are fetched, by FetchInput or by the screen's loop.
 */
#include "menu_fixture.h"

#include <SDL.h>

#include <cstring>

#include "engine/screen_rect.h"
#include "engine/timer.h"
#include "platform/messages.h"
#include "support/image.h"

void CaptureDevice::DrawPolygon(::Vertex* v, int32_t count) {
    RecordingDevice::DrawPolygon(v, count);
    polygons.push_back({std::vector<::Vertex>(v, v + count), material});
}

void CaptureDevice::Begin(int32_t primitive) {
    RecordingDevice::Begin(primitive);
    // The polygon starts empty with the material current at Begin. Vertex fills it until a null
    // vertex closes it.
    polygons.push_back({{}, material});
    open = true;
}

void CaptureDevice::Vertex(const ::Vertex* v) {
    RecordingDevice::Vertex(v);
    if (!open) return;
    if (v)
        polygons.back().vertices.push_back(*v);
    else
        open = false;
}

void CaptureDevice::DrawRect(ScreenRect* r) {
    RecordingDevice::DrawRect(r);
    rects.push_back({r->corner0.position.x, r->corner0.position.y, r->corner1.position.x, r->corner1.position.y});
}

void CaptureDevice::Frame(int32_t phase) {
    RecordingDevice::Frame(phase);
    if (phase != FRAME_END) return;
    // Counted before the hook runs, so the first frame is number 1, and the hook already sees the
    // advanced time.
    ++framesEnded;
    if (clock && frameMs) clock->AdvanceMs(uint64_t(frameMs));
    if (onFrameEnd) onFrameEnd(framesEnded);
}

void CaptureDevice::Forget() {
    polygons.clear();
    rects.clear();
    log.clear();
}

std::unique_ptr<Font> MakeTestFont() {
    const size_t count = std::strlen(TEST_GLYPHS);
    const int32_t w = int32_t(count) * 11 + 1, h = 16;
    Image image(w, h, PIXEL_ARGB8888);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.pixels + size_t(y) * image.pitch + size_t(x) * 4;
            p[0] = p[1] = p[2] = 255;
            // Every eleventh column is transparent and separates the glyphs: 68 glyphs give 68 *
            // 11 + 1 = 749 columns, the last one closing the final glyph.
            p[3] = x % 11 == 0 ? 0 : 255;
        }
    auto font = std::make_unique<Font>();
    testing::internal::CaptureStdout();
    font->Build(&image, TEST_GLYPHS, 5, 0);
    testing::internal::GetCapturedStdout();
    return font;
}

int32_t NowMs() { return int32_t(uint32_t(hires_timer.GetMilliseconds())); }

void AlignClock(FakeClock& clock, uint32_t offset) {
    uint32_t now = uint32_t(hires_timer.GetMilliseconds());
    // With now % 1024 at 1000 this adds 24 ms. The outer remainder turns a full 1024 into 0 when
    // the time is already aligned.
    clock.AdvanceMs((1024 - now % 1024) % 1024 + offset);
}

void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushKey(int scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void FetchInput() { platform::WaitingMessage(); }

InRunFolder::InRunFolder() : dir(TAVRINEL_RUN_DIR) {}
