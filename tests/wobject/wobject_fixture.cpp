/*
 * Gives the tests a real window whose procedure logs each message in a map keyed by window before
 * answering it, so a test can act, pump and then read what arrived. A TestWindow registers the
 * shared class if need be, then creates its window and pumps, so the messages from its creation
 * are already logged when the test starts. The application object is built once, on first request.
 * The colour pictures are written blue, green, red with no padding between rows.
 */
#include "wobject_fixture.h"

#include <cstdlib>
#include <map>

namespace {

// A static inside the function is built on first use, so the map exists whenever the first message
// arrives.
std::map<platform::Window, std::vector<platform::Message>>& Inbox() {
    static std::map<platform::Window, std::vector<platform::Message>> inbox;
    return inbox;
}

intptr_t TestWindowProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Inbox()[window].push_back(platform::Message{window, message, wParam, lParam, 0});
    if (message == platform::WM_PAINT) {
        // Answers the paint request without drawing, so pixels a test has put in the window are
        // left alone.
        platform::EndPaint(window, platform::BeginPaint(window));
        return 0;
    }
    // Returning 1 reports the background as erased, which keeps the default handling from painting
    // over it.
    if (message == platform::WM_ERASEBKGND) return 1;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

constexpr const char* TEST_WINDOW_CLASS = "WObjectTestWindow";

}  // namespace

WObjectApp* TestApp() {
    // Only the address matters: it serves as a non-null handle unique to this process.
    static int handle_marker;
    // Without the single-instance flag: the tests of this program run side by side as
    // separate processes, and only the single-instance tests claim the name.
    static WObjectApp* app = new WObjectApp(&handle_marker, 0);
    return app;
}

namespace {
// The library is set up before any test runs, as the game sets it up first thing; a copy
// started as a refused second copy must not set it up first.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("WOBJECT_TEST_SECOND_COPY")) return;
        ASSERT_TRUE(TestApp()->IsOk());
    }
};
// Initialised before main, so the environment is registered by the time the tests run. GoogleTest
// owns and deletes it.
const auto* library_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
}  // namespace

std::unique_ptr<Image> MakeImage24(int w, int h, const std::function<Bgr(int, int)>& rule) {
    auto image = std::make_unique<Image>(w, h, PIXEL_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Bgr c = rule(x, y);
            // Widening to size_t before multiplying keeps large pictures from overflowing int.
            // With w = 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
            uint8_t* p = image->pixels + (size_t(y) * size_t(w) + size_t(x)) * 3;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return image;
}

std::unique_ptr<Image> SolidImage24(int w, int h, Bgr colour) {
    return MakeImage24(w, h, [colour](int, int) { return colour; });
}

std::unique_ptr<Image> SolidImage32(int w, int h, Bgr colour, uint8_t fourth) {
    auto image = std::make_unique<Image>(w, h, PIXEL_ARGB8888);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = image->pixels + size_t(i) * 4;
        p[0] = colour.b;
        p[1] = colour.g;
        p[2] = colour.r;
        p[3] = fourth;
    }
    return image;
}

std::unique_ptr<Image> GreyImage(int w, int h, const std::function<uint8_t(int, int)>& rule) {
    auto image = std::make_unique<Image>(w, h, PIXEL_GRAY8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->pixels[size_t(y) * size_t(w) + size_t(x)] = rule(x, y);
    return image;
}

TestWindow::TestWindow(int x, int y, int w, int h) {
    if (!platform::IsWindowClassRegistered(TEST_WINDOW_CLASS))
        platform::RegisterWindowClass(TEST_WINDOW_CLASS, TestWindowProc);
    platform::WindowDesc desc;
    desc.className = TEST_WINDOW_CLASS;
    desc.style = platform::WS_POPUP | platform::WS_VISIBLE;
    desc.x = x;
    desc.y = y;
    desc.width = w;
    desc.height = h;
    window = platform::CreateWindow(desc);
    PumpMessages();
}

TestWindow::~TestWindow() {
    platform::DestroyWindow(window);
    // Erased after the destruction, because a message logged during it would otherwise create the
    // entry again.
    Inbox().erase(window);
    platform::DiscardMessages();
}

platform::Colour TestWindow::Pixel(int x, int y) const {
    return platform::GetBitmapPixel(platform::GetWindowSurface(window), x, y);
}

void TestWindow::Fill(platform::Colour colour) {
    platform::DeviceContext dc = platform::GetWindowDC(window);
    int w, h;
    platform::GetClientSize(window, &w, &h);
    platform::FillRect(dc, 0, 0, w, h, colour);
    platform::ReleaseDC(window, dc);
}

std::vector<std::pair<uintptr_t, intptr_t>> TestWindow::Received(uint32_t id) const {
    std::vector<std::pair<uintptr_t, intptr_t>> out;
    // Keeps arrival order; a window with nothing logged gives an empty result.
    for (const platform::Message& m : Inbox()[window])
        if (m.id == id) out.emplace_back(m.wParam, m.lParam);
    return out;
}

void TestWindow::ClearReceived() { Inbox()[window].clear(); }

void PumpMessages() {
    platform::Message m;
    // Bounded: a window that kept asking for paints would otherwise hang the test.
    for (int i = 0; i < 100000 && platform::PeekMessage(&m); ++i) platform::DispatchMessage(m);
}

void Mouse(uint32_t message, int x, int y) {
    platform::SendMouseInput(message, x, y);
    PumpMessages();
}
