/*
 * Turns a running time value into the look of a menu frame: sine waves of slightly different rates
 * drive the colours, edges and wobble of two background layers, the drift of the screen centre and
 * the movement of icons. Both layer functions fill a plan that one routine draws, and the five
 * public icon animations pass a Spin to one shared routine. A ScreenMotion has to be updated
 * before the widgets that follow it are animated, since a fading widget copies its centre from it.
 * Only the remembered background index and the highlight material are kept here between calls.
 */
#include "menulib/menu_screen.h"

#include <cmath>

#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/render_device.h"
#include "engine/timer.h"
#include "engine/vertex.h"
#include "menulib/flying_image.h"
#include "menulib/icon_3d.h"
#include "menulib/tiled_image.h"
#include "support/mouse.h"

const char menu_backgrounds[MENU_BACKGROUND_COUNT][48] = {
    "menu.dat/men1.jpg",  "menu.dat/men2.jpg",  "menu.dat/men3.jpg",  "menu.dat/men4.jpg",  "menu.dat/men5.jpg",
    "menu.dat/men6.jpg",  "menu.dat/img03.jpg", "menu.dat/img04.jpg", "menu.dat/img05.jpg", "menu.dat/img06.jpg",
    "menu.dat/img10.jpg", "menu.dat/img12.jpg", "menu.dat/img14.jpg", "menu.dat/img15.jpg", "menu.dat/img16.jpg",
};

namespace {
// Index behind the last PickBackground result. It starts at 0, so PickOtherBackground leaves out
// entry 0 when it is called first.
int32_t last_background = 0;
}  // namespace

const char* PickBackground() {
    last_background = Random() % MENU_BACKGROUND_COUNT;
    return menu_backgrounds[last_background];
}

// Draws again until the index differs from the remembered one, so the table needs at least two
// entries for the loop to end. The result is not remembered, and two calls in a row can give the
// same picture.
const char* PickOtherBackground() {
    int32_t index = Random() % MENU_BACKGROUND_COUNT;
    while (index == last_background) index = Random() % MENU_BACKGROUND_COUNT;
    return menu_backgrounds[index];
}

void SetAdditiveBlend(TiledImage* layer) {
    if (!layer) return;
    Material model;
    model.SetShadeMode(2);
    model.SetTransparency(0);
    // One-plus-one blending adds the layer to what is already on the screen, so its black parts
    // leave the picture below unchanged.
    model.SetBlend(BLEND_ONE, BLEND_ONE);
    layer->SetBlend(&model);
}

namespace {

// The values in which the two layers differ. Only two corner colours are free: DrawLayer makes the
// top-left corner grey at the given brightness and the bottom-right one black, which shades the
// picture diagonally.
struct LayerPlan {
    float depth;
    Vector3 topRight, bottomLeft;
    float wobbleX, wobbleY;
    TileRect rect;
};

void DrawLayer(RenderDevice* device, TiledImage* layer, float brightness, const LayerPlan& plan) {
    if (!device || !layer) return;
    device->SetState(STATE_DEPTH, 0);
    TileCorner corners[4];
    for (TileCorner& c : corners) {
        c.depth = plan.depth;
        c.alpha = 1.0f;
    }
    corners[CORNER_TOP_LEFT].colour = {brightness, brightness, brightness};
    corners[CORNER_TOP_RIGHT].colour = plan.topRight;
    corners[CORNER_BOTTOM_LEFT].colour = plan.bottomLeft;
    corners[CORNER_BOTTOM_RIGHT].colour = {0, 0, 0};
    layer->wobbleX = plan.wobbleX;
    layer->wobbleY = plan.wobbleY;
    layer->Render(device, plan.rect, corners);
    // Flushed while the depth state is still off; whatever the device had held back would
    // otherwise be drawn under the restored state.
    device->Frame(FRAME_FLUSH);
    device->SetState(STATE_DEPTH, 1);
}

}  // namespace

// Each wave has its own rate, so the colours do not pulse together. Before scaling, red runs from
// 0.4 to 1.0 and green and blue from 0.2 to 1.0; with a tint of 1 the top-right red therefore
// stays between 0.2 and 0.5.
void DrawBaseLayer(RenderDevice* device, TiledImage* layer, float brightness, float tint, float time) {
    auto s = [time](float k) { return std::sin(k * time); };
    LayerPlan plan;
    plan.depth = 2000.0f;
    plan.topRight =
        Vector3{0.3f * s(0.019f) + 0.7f, 0.4f * s(0.017f) + 0.6f, 0.4f * s(0.01f) + 0.6f}.Scaled(tint * 0.5f);
    plan.bottomLeft =
        Vector3{0.3f * s(0.018f) + 0.7f, 0.4f * s(0.011f) + 0.6f, 0.4f * s(0.018f) + 0.6f}.Scaled(tint * 0.2f);
    plan.wobbleX = 32 * s(0.0051f);
    plan.wobbleY = 32 * s(0.0058f);
    // Left and top move between -20 and 0, right between 640 and 660, bottom between 480 and 500.
    // The edges thus never come inside a 640x480 screen, whatever the time.
    plan.rect = {10 * s(0.0014f) - 10, 10 * s(0.0017f) - 10, 10 * s(0.0013f) + 650, 10 * s(0.0017f) + 490};
    DrawLayer(device, layer, brightness, plan);
}

// Same scheme as the base layer at other rates. The phase shift on red, wobble and edges keeps the
// two layers from moving in step, even at time 0.
void DrawOverlayLayer(RenderDevice* device, TiledImage* layer, float brightness, float tint, float time) {
    auto s = [time](float k) { return std::sin(k * time); };
    auto p = [time](float k) { return std::sin(k * time + 5); };  // a phase of 5 radians
    LayerPlan plan;
    plan.depth = 0.8f;
    plan.topRight =
        Vector3{0.3f * p(0.011f) + 0.7f, 0.4f * s(0.016f) + 0.6f, 0.4f * s(0.011f) + 0.6f}.Scaled(tint * 0.5f);
    plan.bottomLeft =
        Vector3{0.3f * p(0.013f) + 0.7f, 0.4f * s(0.012f) + 0.6f, 0.4f * s(0.013f) + 0.6f}.Scaled(tint * 0.2f);
    plan.wobbleX = 32 * p(0.0048f);
    plan.wobbleY = 32 * p(0.0061f);
    // The margin is 5 pixels wider than the base layer's: left stays between -25 and -5, right
    // between 645 and 665.
    plan.rect = {10 * p(0.0011f) - 15, 10 * p(0.0013f) - 15, 10 * p(0.0012f) + 655, 10 * p(0.0016f) + 495};
    DrawLayer(device, layer, brightness, plan);
}

// Expects `exit` to be set already and only reads it. The vertical centre drifts between 112 and
// 368 and is not affected by `exit`.
void UpdateMotion(ScreenMotion* m, float t) {
    if (!m) return;
    m->wobbleX = 16 * std::sin(0.0051f * t);
    m->wobbleY = 16 * std::sin(0.0058f * t);
    float s = 128 * std::sin(0.0035f * t);
    // Blends from the drifting centre to a fixed one off the right edge: exit 0 gives 320 + s,
    // exit 0.5 with s = 0 gives 800, and exit 1 gives 1280 whatever s is.
    m->centerX = 320 + s + (960 - s) * m->exit;
    m->centerY = 240 + 128 * std::sin(0.0031f * t);
}

// The else-if chain lets one level move per call, and the part of a step beyond 0 or 1 is dropped
// rather than passed to the other level. With 16 ms per call a step is 0.032, so a stage takes 32
// calls. Turning round halfway works, because the levels themselves are the only state.
void StepScreenFades(int32_t leaving, float& fadeA, float& fadeB, int32_t elapsed) {
    const float step = float(elapsed) * 0.002f;
    if (!leaving) {
        if (fadeA < 1) {
            fadeA += step;
            if (fadeA > 1) fadeA = 1;
        } else if (fadeB < 1) {
            fadeB += step;
            if (fadeB > 1) fadeB = 1;
        }
    } else if (fadeB > 0) {
        fadeB -= step;
        if (fadeB < 0) fadeB = 0;
    } else if (fadeA > 0) {
        fadeA -= step;
        if (fadeA < 0) fadeA = 0;
    }
}

// The margins are added as signed values, so top and left must be negative to grow the rectangle.
// Each edge is limited on its own side only: a left edge of 10 with a margin of -20 becomes 1.
// Calls add up, as the result is stored in the icon.
void InflateHitRect(Icon3D* icon, float top, float left, float bottom, float right) {
    if (!icon) return;
    HitRect& r = icon->hit;
    r.top += top;
    r.left += left;
    r.bottom += bottom;
    r.right += right;
    if (r.top < 1) r.top = 1;
    if (r.left < 1) r.left = 1;
    if (r.bottom > 479) r.bottom = 479;
    if (r.right > 639) r.right = 639;
}

namespace {
// Built once, on first use, and shared by all hot spots; TestHotSpot sets its alpha anew before
// each draw.
Material& HighlightMaterial() {
    static Material material = [] {
        Material m;
        m.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
        m.texture = nullptr;
        m.texture2 = nullptr;
        m.SetShadeMode(2);
        m.SetTransparency(1);
        m.flags |= MATERIAL_TWO_SIDED;
        m.SetColour(0.6f, 0.6f, 1.0f);
        m.r2 = m.g2 = m.b2 = 1;
        return m;
    }();
    return material;
}
}  // namespace

int32_t TestHotSpot(RenderDevice* device, Mouse* mouse, Icon3D* icon, float time) {
    if (!device || !mouse || !icon) return 0;
    const float x = float(Mouse::GetMouseX()), y = float(Mouse::GetMouseY());
    const HitRect& r = icon->hit;
    if (!(r.left <= x && x <= r.right && r.top <= y && y <= r.bottom)) return 0;
    // The highlight's strength swings between 0.2 and 0.6. It scales the vertex colours as well as
    // the alpha.
    const float a = 0.4f + 0.2f * std::sin(0.16f * time);
    Material& material = HighlightMaterial();
    material.alpha = a;
    device->SetMaterial(&material);
    device->SetState(STATE_DEPTH, 0);
    device->Begin(PRIM_POLYGON);
    const float corners[4][2] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (const auto& c : corners) {
        Vertex v;
        v.position = {c[0], c[1], 0.5f};
        v.SetColour(0.7f * a, 0.7f * a, a, a);
        device->Vertex(&v);
    }
    device->Vertex(nullptr);
    device->SetState(STATE_DEPTH, 1);
    return int32_t(Mouse::GetMouseButtons() & MOUSE_LEFT);
}

// Starts the icon left of the screen at double size, so it shrinks or grows to `scale` on the way.
// The scales are set before StartFlight is called.
void LaunchIcon(int32_t delay, float scale, Icon3D* icon, int32_t x, int32_t y) {
    if (!icon) return;
    icon->startScale = 2.0f;
    icon->endScale = scale;
    icon->StartFlight(delay, {-150, 280, 0.1f}, {float(x), float(y), 0.8f});
}

// Unlike an icon, a picture starts at a tenth of its size.
void LaunchFlyingImage(int32_t delay, float scale, FlyingImage* image, int32_t x, int32_t y) {
    if (!image) return;
    image->startScale = 0.1f;
    image->endScale = scale;
    image->StartFlight(delay, {-100, 280, 0.1f}, {float(x), float(y), 0.8f});
}

namespace {

enum class Spin { Turn, SwayPlus, SwayMinus, TumblePulse, Tumble };

// Works for icons and flying images alike, as both have `fade` and a centre. A fully visible
// widget with wobble keeps a fixed centre, and one without wobble has its centre drift instead.
// While fading without a motion it keeps its last centre.
template <typename Widget> void PlaceCentre(Widget* w, int32_t wobble, const ScreenMotion* motion, float time) {
    if (w->fade == 1.0f) {
        if (wobble) {
            w->centreX = 320;
            w->centreY = 240;
        } else {
            // Same drift as in UpdateMotion with `exit` at 0, so a widget going over to the
            // motion's centre does not jump if both use the same time.
            w->centreX = 320 + 128 * std::sin(0.0035f * time);
            w->centreY = 240 + 128 * std::sin(0.0031f * time);
        }
    } else if (motion) {
        // A leaving widget slides away with the screen.
        w->centreX = motion->centerX;
        w->centreY = motion->centerY;
    }
}

// Writes zeros when wobble is off, so that no offset from an earlier frame remains.
template <typename Widget> void SetWobble(Widget* w, int32_t wobble, float time) {
    w->wobbleX = wobble ? 16 * std::sin(0.0051f * time) : 0;
    w->wobbleY = wobble ? 16 * std::sin(0.0058f * time) : 0;
}

void AnimateIcon(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time, Icon3D* icon,
                 Spin spin) {
    if (!icon) return;
    SetWobble(icon, wobble, time);
    // A speed of 0 leaves the orientation and pulse as they were; it does not reset them.
    if (speed != 0) {
        const float a = speed * time;
        switch (spin) {
            case Spin::Turn: icon->SetSpin(a); break;
            // The sways swing about an off-centre angle: this one from -0.5 to 0.9, the next from
            // -0.9 to 0.5.
            case Spin::SwayPlus: icon->SetSpin(0.7f * std::sin(a) + 0.2f); break;
            case Spin::SwayMinus: icon->SetSpin(0.7f * std::sin(a) - 0.2f); break;
            case Spin::TumblePulse:
            case Spin::Tumble:
                // A tumble writes to the mesh object itself, so it needs a model, status 0 and an
                // object; otherwise the icon is still placed and rendered.
                if (icon->model && icon->status == 0)
                    if (MeshObject* object = icon->GetObject()) {
                        object->rotation = RotationMatrix(0.7277552f * a, a, 0.8477759f * a);
                        // The strong pulse runs from 0.8 to 1.8, the weak one from 0.9 to 1.1.
                        icon->pulse = spin == Spin::TumblePulse ? 0.5f * std::sin(1.3255554f * a) + 1.3f
                                                                : 0.1f * std::sin(1.3255554f * a) + 1.0f;
                    }
                break;
        }
    }
    PlaceCentre(icon, wobble, motion, time);
    icon->Render(device);
}

}  // namespace

void AnimateIconSpin(RenderDevice* d, int32_t w, float s, ScreenMotion* m, float t, Icon3D* i) {
    AnimateIcon(d, w, s, m, t, i, Spin::Turn);
}
void AnimateIconSwayPlus(RenderDevice* d, int32_t w, float s, ScreenMotion* m, float t, Icon3D* i) {
    AnimateIcon(d, w, s, m, t, i, Spin::SwayPlus);
}
void AnimateIconSwayMinus(RenderDevice* d, int32_t w, float s, ScreenMotion* m, float t, Icon3D* i) {
    AnimateIcon(d, w, s, m, t, i, Spin::SwayMinus);
}
void AnimateIconTumblePulse(RenderDevice* d, int32_t w, float s, ScreenMotion* m, float t, Icon3D* i) {
    AnimateIcon(d, w, s, m, t, i, Spin::TumblePulse);
}
void AnimateIconTumble(RenderDevice* d, int32_t w, float s, ScreenMotion* m, float t, Icon3D* i) {
    AnimateIcon(d, w, s, m, t, i, Spin::Tumble);
}

// Follows the icon routine's order: wobble, rotation and centre are set before Render, so the
// picture is drawn with this frame's values.
void AnimateFlyingImage(RenderDevice* device, int32_t wobble, float spinSpeed, ScreenMotion* motion, float time,
                        FlyingImage* image) {
    if (!image) return;
    SetWobble(image, wobble, time);
    if (spinSpeed != 0) image->SetRotation(spinSpeed * time);
    PlaceCentre(image, wobble, motion, time);
    image->Render(device);
}
