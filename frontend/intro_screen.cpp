/*
 * Plays a short animated opening that ends by itself or is skipped by the user. Setup loads the
 * pictures and the model, Run animates them against a text effect that carries motion but no text,
 * and Release frees them and restores the icon light. The result depends on whether a skip was
 * registered before the time ran out.
 */
#include "frontend/intro_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "menulib/flying_image.h"
#include "menulib/icon_3d.h"
#include "menulib/mouse_pointer.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "platform/scan_code.h"
#include "support/keyboard.h"

void IntroScreen::Setup(RenderDevice* device) {
    // Dims the icon light for this screen; Release sets it back to 1.0 for the screens that
    // follow.
    SetIconLight(0.3f);
    environment = LoadEnvironment();
    layerA = new TiledImage("menu.dat/img01.jpg");
    layerB = new TiledImage("menu.dat/img11.jpg");
    packageIcon = LoadIcon("menu.dat/publish/package.3ds", "menu.dat/publish/", environment);
    publisherMark = new FlyingImage("bitmaps.dat/bitmaps/bw.tga");
    // A mark with a nonzero status is dropped here, and the null pointer then keeps Upload and
    // LaunchFlyingImage from being called on it.
    if (publisherMark->status != 0) {
        delete publisherMark;
        publisherMark = nullptr;
    }
    UploadBackgrounds(*this, device);
    if (publisherMark) publisherMark->Upload(device);
    UploadIcons(device, {packageIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t IntroScreen::Run(RenderDevice* device, Font*, Font* fontB, Keyboard* keyboard) {
    ScreenRun run(*this, device, SCREEN_NEVER_IDLE);
    if (!run.Start(false)) return GAMESTATE_QUIT;
    // Holds no text: only the motion the widgets follow.
    TextEffect motion(SCREEN_TEXT_CAPACITY);
    LaunchIcon(500, 10.0f, packageIcon, 320, 240);
    if (publisherMark) LaunchFlyingImage(1000, 0.8f, publisherMark, 218, 268);
    // The intro's length counts from here, after the launches: with start at 1200 it begins to
    // leave in the first frame whose clock is past 9200.
    const int32_t start = run.now;
    while (run.NextFrame()) {
        run.BeginFrame();
        // A mouse button counts wherever the pointer is, as no icon is hit-tested. Both the
        // keyboard and its key table may be null.
        if ((keyboard && keyboard->keys && keyboard->keys[SCAN_ESCAPE]) || run.buttons != 0)
            run.Choose(GAMESTATE_MAINMENU);
        UpdateMotion(&motion, run.t);
        run.DrawLayers(0);
        AnimateIconTumble(device, 1, 0.008f, &motion, run.t + 700, packageIcon);
        AnimateFlyingImage(device, 1, 0, &motion, run.t, publisherMark);
        RenderIcons(device);
        motion.Render(device, fontB);
        run.EndFrame();
        // The intro leaves on its own clock, not on the idle time-out.
        if (run.StartLeaving(run.now - start > INTRO_LENGTH_MS)) {
            run.FadeOut({&motion}, {packageIcon});
            run.FadeOut(publisherMark);
        }
    }
    return run.Result(GAMESTATE_BRENWICK_LOGO);
}

void IntroScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeImage(device, publisherMark);
    FreeIcon(device, packageIcon);
    // Freed after the package icon, which was loaded with this texture.
    FreeTexture(environment);
    SetIconLight(1.0f);
}
