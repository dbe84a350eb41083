/*
 * Loads and frees the assets that menu screens share, and runs the frame loop of one screen. After
 * Start, each turn goes through NextFrame, BeginFrame, the drawing and hit tests, EndFrame and
 * StartLeaving. Choose or the idle limit makes StartLeaving set the leaving flag; EndFrame keeps
 * stepping the fades, and NextFrame ends the loop once fadeA is down to 0. The layers, icons and
 * pointer belong to the screen, while ScreenRun owns only its corner logo texture.
 */
#include "frontend/screen_run.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "engine/vertex.h"
#include "frontend/sound_bank.h"
#include "menulib/flight_curve.h"
#include "menulib/flying_image.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_screen.h"
#include "menulib/mouse_pointer.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "support/message_pump.h"
#include "support/mouse.h"

// The caller owns the result and gives it back through FreeTexture.
Texture* LoadEnvironment() {
    Texture* environment = new Texture(ICON_ENVIRONMENT_FILE, 24, 0);
    if (environment->Failed()) {
        delete environment;
        return nullptr;
    }
    return environment;
}

Icon3D* LoadIcon(const char* model, const char* folder, Texture* environment) {
    Icon3D* icon = new Icon3D(model, folder, environment);
    if (icon->status != 0) {
        delete icon;
        return nullptr;
    }
    return icon;
}

// A failed load is not noticed here; Start refuses a layer whose status is not 0.
void LoadBackgrounds(MenuScreen& screen) {
    screen.layerA = new TiledImage(PickBackground());
    screen.layerB = new TiledImage(PickOtherBackground());
}

void UploadBackgrounds(MenuScreen& screen, RenderDevice* device) {
    if (screen.layerA) screen.layerA->Upload(device);
    if (screen.layerB) screen.layerB->Upload(device);
}

void UploadIcons(RenderDevice* device, std::initializer_list<Icon3D*> icons) {
    for (Icon3D* icon : icons)
        if (icon) icon->Upload(device);
}

// The device's part is released while the object still exists. Clearing the caller's pointer makes
// a second call do nothing.
void FreeIcon(RenderDevice* device, Icon3D*& icon) {
    if (!icon) return;
    icon->Release(device);
    delete icon;
    icon = nullptr;
}

void FreeImage(RenderDevice* device, FlyingImage*& image) {
    if (!image) return;
    image->Release(device);
    delete image;
    image = nullptr;
}

void FreeTexture(Texture*& texture) {
    delete texture;
    texture = nullptr;
}

void FreeBackgrounds(MenuScreen& screen, RenderDevice* device) {
    // Goes through the addresses of the two members, so that the screen's own pointers are cleared
    // and not copies of them.
    for (TiledImage** layer : {&screen.layerA, &screen.layerB}) {
        if (!*layer) continue;
        (*layer)->Release(device);
        delete *layer;
        *layer = nullptr;
    }
}

ScreenRun::ScreenRun(MenuScreen& screen, RenderDevice* device, int32_t idleLimit)
    : screen(screen), device(device), idleLimit(idleLimit) {}

// The pointer is still null when Start failed or was told to go without the logo, and deleting
// null does nothing.
ScreenRun::~ScreenRun() { delete logoTexture; }

int32_t ScreenRun::Milliseconds() { return int32_t(uint32_t(hires_timer.GetMilliseconds())); }

bool ScreenRun::Start(bool withCornerLogo) {
    // Checked before the logo is created, so a refused start allocates nothing.
    if (!device || !screen.layerA || !screen.layerB || screen.layerA->status != 0 || screen.layerB->status != 0)
        return false;
    cornerLogo = withCornerLogo;
    if (cornerLogo) {
        logoTexture = new Texture(CORNER_LOGO_FILE, 24, 0);
        logoTexture->Upload(device);
        logoMaterial.texture = logoTexture;
        logoMaterial.SetColour(1, 1, 1);
        logoMaterial.alpha = 1.0f;
        // Additive blending: black parts of the logo add nothing to the picture behind it.
        logoMaterial.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
        logoMaterial.SetShadeMode(0);
        logoMaterial.SetTransparency(1);
        logoMaterial.flags |= MATERIAL_TWO_SIDED;
    }
    if (screen.pointer) mouse = screen.pointer->mouse;
    // Old and new values start out equal, so the first frame does not take the pointer's position
    // for input.
    mouseX = oldMouseX = Mouse::GetMouseX();
    mouseY = oldMouseY = Mouse::GetMouseY();
    buttons = oldButtons = Mouse::GetMouseButtons();
    now = previous = lastInput = Milliseconds();
    return true;
}

bool ScreenRun::NextFrame() {
    for (;;) {
        // Told to end: the screen ends at once, as on WM_QUIT, and the program shuts down.
        if (QuitSignalled()) return false;
        // fadeA starts at 0, so without the test on leaving the loop would end before its first
        // frame.
        if (leaving && fadeA <= 0) return false;
        // Up to five waiting messages, then the turn starts again; a frame only in a turn
        // in which none waits.
        const int handled = HandleWaitingMessages(5);
        if (handled == 0) return true;
        if (handled < 0) return false;
    }
}

void ScreenRun::BeginFrame() {
    // Compares the readings of the last two frames before taking a new one, so a movement resets
    // the idle clock one frame later. Only the mouse counts as input here.
    if (mouseX != oldMouseX || mouseY != oldMouseY || buttons != oldButtons) lastInput = Milliseconds();
    oldMouseX = mouseX;
    oldMouseY = mouseY;
    oldButtons = buttons;
    mouseX = Mouse::GetMouseX();
    mouseY = Mouse::GetMouseY();
    buttons = Mouse::GetMouseButtons();
    previous = now;
    now = Milliseconds();
    dt = now - previous;
    device->Frame(FRAME_BEGIN);
    const Vector3 clear{0.1f, 0.1f, 0.2f};
    device->SetClearColour(&clear);
    device->ClearAll();
}

// The base layer is flushed before the overlay is drawn, which keeps the two in order.
void ScreenRun::DrawLayers(float tint) {
    DrawBaseLayer(device, screen.layerA, fadeA, tint, t);
    device->Frame(FRAME_FLUSH);
    DrawOverlayLayer(device, screen.layerB, fadeA, tint, t);
    device->Frame(FRAME_FLUSH);
}

void ScreenRun::DrawLayers() { DrawLayers(fadeB); }

// A null icon is never hit, so screens can pass an icon that did not load.
bool ScreenRun::Hit(Icon3D* icon, float top, float left, float bottom, float right) {
    if (!icon || icon->progress < 0 || !icon->flying || MenuNow() - icon->startTime <= 0) return false;
    InflateHitRect(icon, top, left, bottom, right);
    return TestHotSpot(device, mouse, icon, t) != 0;
}

void ScreenRun::DrawCornerLogo() {
    device->Frame(FRAME_FLUSH);
    device->SetState(STATE_DEPTH, 0);
    logoMaterial.alpha = fadeB;
    device->SetMaterial(&logoMaterial);
    // A 128 x 128 square in the corner of the 640 x 480 space: x, y, u, v for each vertex.
    const float corners[4][4] = {{512, 352, 0, 0}, {640, 352, 1, 0}, {640, 480, 1, 1}, {512, 480, 0, 1}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i].position = {corners[i][0], corners[i][1], 0.5f};
        // The vertex nearest the middle of the screen gets 30% of the fade: at fadeB 0.5 its alpha
        // is 0.15, the others' 0.5.
        quad[i].SetColour(1, 1, 1, i == 0 ? 0.3f * fadeB : fadeB);
        quad[i].uv = {corners[i][2], corners[i][3]};
    }
    device->DrawPolygon(quad, 4);
    // Depth was switched off for the logo only; what is drawn next expects it on.
    device->SetState(STATE_DEPTH, 1);
}

void ScreenRun::EndFrame() {
    if (cornerLogo) DrawCornerLogo();
    if (screen.pointer) {
        device->Frame(FRAME_FLUSH);
        screen.pointer->Draw(device);
    }
    StepScreenFades(leaving, fadeA, fadeB, dt);
    // Advances by elapsed time and not by frames: 100 ms add 7. It changes only here, so
    // everything drawn within a frame sees the same t.
    t += float(dt) * 0.07f;
    device->Frame(FRAME_END);
    MenuSoundBank* sounds = GetMenuSounds();
    // Looked at in every frame, so a track that ends is followed by another. With
    // MUSIC_PLAY_THEN_PICK the draw decides the track after the one just started.
    if (sounds && !sounds->IsPlaying(MENU_MUSIC)) {
        if (musicOrder == MUSIC_PICK_THEN_PLAY) sounds->PickRandom(MENU_MUSIC);
        sounds->Play(MENU_MUSIC, false, 1.0f);
        if (musicOrder == MUSIC_PLAY_THEN_PICK) sounds->PickRandom(MENU_MUSIC);
    }
}

bool ScreenRun::StartLeaving(bool due) {
    if (leaving) return false;
    // Strictly greater: with a limit of 120000, exactly 120000 ms without input is not idle yet.
    // Leaving this way keeps chosen at 0, so Result returns its fallback.
    const bool idle = idleLimit != SCREEN_NEVER_IDLE && now - lastInput > idleLimit;
    // Since 0 means no choice, it cannot serve as a code for Choose.
    if (!idle && !due && chosen == 0) return false;
    if (MenuSoundBank* sounds = GetMenuSounds()) sounds->Play(MENU_GUNFIRE, false, 1.0f);
    leaving = 1;
    return true;
}

void ScreenRun::FadeOut(std::initializer_list<TextEffect*> effects, std::initializer_list<Icon3D*> icons,
                        int32_t eventType) {
    // The event goes into every slot of the effect. Unlike the icons, the effects must not be
    // null.
    for (TextEffect* effect : effects)
        for (int i = 0; i < TEXT_EVENT_SLOTS; ++i) effect->QueueEvent(eventType, 1);
    FadeOutIcons(std::span<Icon3D* const>(icons.begin(), icons.size()));
}

void ScreenRun::FadeOutIcons(std::span<Icon3D* const> icons) {
    for (Icon3D* icon : icons)
        if (icon) icon->FadeOut(0, 1);
}

void ScreenRun::FadeOut(FlyingImage* image) {
    if (image) image->FadeOut(0, 1);
}
