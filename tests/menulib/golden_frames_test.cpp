// Menu widgets drawn by the real plug-in headless, against the expected frames in golden/.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "driver/driver_fixture.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "menulib/menu_fonts.h"
#include "menu_fixture.h"
#include "menulib/icon_3d.h"
#include "menulib/logo_screens.h"
#include "menulib/menu_screen.h"
#include "menulib/mouse_pointer.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "common/stepped_device.h"
#include "platform/messages.h"

namespace {

// Menu widgets are drawn through the real driver into a 640 x 480 frame, which is then compared
// with a stored golden frame of the given name. SetUp opens the device, a widget test uploads its
// textures to it, brings the fake clock to a fixed moment and draws between BeginFrame and
// EndFrame, and Expect grabs the result. The logo screens run their own loop instead, so
// RunLogoFrames steps them and stops them at a chosen frame. Fixed steps of the clock keep the
// pictures repeatable from run to run.
class MenuFrames : public DriverTest {
protected:
    void SetUp() override {
        // RunLogoFrames posts a quit message; one still queued from an earlier test could end the
        // next screen's loop too soon.
        platform::DiscardMessages();
        device = DriverDevice();
        ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
        ASSERT_EQ(device->Open(640, 480), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
    }
    // Call this last: a wrong width returns from this method only, and the test body would go on
    // after it.
    void Expect(const char* name) {
        Frame frame = Grab();
        ASSERT_EQ(frame.width, 640);
        // A frame that differs is kept beside the test programs, not in the runtime folder.
        ScopedWorkingDir out(TAVRINEL_TEST_BIN_DIR);
        EXPECT_EQ(CompareWithGolden(name, frame), "");
    }
    InRunFolder run;
    FakeClock clock;
};

TEST_F(MenuFrames, ATextEffectMidFlight) {
    std::unique_ptr<Font> font(MakeMenuFont(2));
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->atlas->Upload(device));
    TextEffect effect(64);
    AddTextLine(&effect, font.get(), 0, 180, 200, 1.5f, "Play Now");
    AddTextLine(&effect, font.get(), 0, 180, 260, 1.0f, "Statistics");
    for (int i = 0; i < 48; ++i) {
        clock.AdvanceMs(16);
        // With no device the effect only moves on: 48 steps of 16 ms put it 768 ms into its flight
        // before the one frame that is drawn.
        effect.Render(nullptr, font.get());
    }
    UpdateMotion(&effect, 300);
    BeginFrame(0.1f, 0.1f, 0.2f);
    effect.Render(device, font.get());
    EndFrame();
    Expect("text_effect_mid_flight");
}

TEST_F(MenuFrames, ALandedIconWithItsChrome) {
    Texture environment("menu.dat/3dicons/env.jpg", 24, 0);
    ASSERT_TRUE(environment.Upload(device));
    testing::internal::CaptureStdout();
    Icon3D icon("menu.dat/3dicons/start.3ds", "menu.dat/3dicons/", &environment);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(icon.status, 0);
    icon.Upload(device);
    SetIconLight(1.0f);
    LaunchIcon(0, 1.0f, &icon, 320, 240);
    while (icon.progress < 1) {
        clock.AdvanceMs(16);
        icon.Render(device);
    }
    BeginFrame(0.1f, 0.1f, 0.2f);
    icon.SetSpin(0.7f);
    icon.Render(device);
    // Render has only placed the icon in the shared scene; this call draws that scene, so it must
    // follow Render and come before EndFrame.
    RenderIcons(device);
    EndFrame();
    icon.Release(device);
    Expect("icon_landed_chrome");
}

TEST_F(MenuFrames, TwoBackgroundLayers) {
    TiledImage base(menu_backgrounds[0]);
    TiledImage overlay(menu_backgrounds[3]);
    ASSERT_EQ(base.status, 0);
    ASSERT_EQ(overlay.status, 0);
    base.Upload(device);
    overlay.Upload(device);
    SetAdditiveBlend(&overlay);
    BeginFrame(0.1f, 0.1f, 0.2f);
    DrawBaseLayer(device, &base, 1.0f, 1.0f, 700);
    // The base is flushed before the overlay is drawn, because additive blending needs the base's
    // pixels already there to add to.
    device->Frame(FRAME_FLUSH);
    DrawOverlayLayer(device, &overlay, 1.0f, 1.0f, 700);
    device->Frame(FRAME_FLUSH);
    EndFrame();
    Expect("background_two_layers");
}

TEST_F(MenuFrames, ThePointer) {
    MousePointer pointer;
    ASSERT_EQ(pointer.status, 0);
    pointer.Upload(device);
    ASSERT_EQ(pointer.status, 0);
    AlignClock(clock, 5 * 32);
    BeginFrame(0.1f, 0.1f, 0.2f);
    pointer.Draw(device);
    // The same pointer is drawn again, larger and elsewhere, so one golden frame covers both its
    // default and its changed placement.
    pointer.scale = 2;
    pointer.x = 400;
    pointer.y = 100;
    pointer.Draw(device);
    EndFrame();
    Expect("pointer");
}

// Run returns only when the screen ends, so the quit message is posted from the frame hook at the
// wanted frame. The count checked at the end proves that no further frame followed, which leaves
// exactly that frame for the caller's Expect. BrenwickLogoScreen can be passed here because it
// derives from OrmwoodLogoScreen.
void RunLogoFrames(RenderDevice* device, FakeClock& clock, OrmwoodLogoScreen& screen, int frames, int32_t code) {
    SteppedDevice stepped(device);
    stepped.clock = &clock;
    stepped.onFrameEnd = [frames](int frame) {
        if (frame == frames) platform::PostQuitMessage(0);
    };
    screen.Setup(&stepped);
    EXPECT_EQ(screen.Run(&stepped, nullptr, nullptr, nullptr), code);
    screen.Release(&stepped);
    EXPECT_EQ(stepped.frames, frames);
}

TEST_F(MenuFrames, OneFrameOfTheBrenwickLogo) {
    BrenwickLogoScreen screen;
    MousePointer pointer;
    pointer.Upload(device);
    // The screen holds only the address, so the pointer has to outlive the run.
    screen.pointer = &pointer;
    RunLogoFrames(device, clock, screen, 180, 1002);
    Expect("logo_brenwick");
}

TEST_F(MenuFrames, OneFrameOfTheOrmwoodLogo) {
    OrmwoodLogoScreen screen;
    RunLogoFrames(device, clock, screen, 140, 2000);
    Expect("logo_ormwood");
}

}  // namespace
