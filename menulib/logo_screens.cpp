/*
 * Plays two logo screens with one shared implementation, steered by a set of asset paths and a
 * flag. Setup loads the model and its chrome texture and leaves the logo pointer null on failure.
 * Run tests that pointer, builds the scene, draws frames until the fade ends, a time limit passes
 * or the message handling asks to stop, and then clears the scene away. Release frees what Setup
 * made, so a screen goes through Setup, Run and Release in that order.
 */
#include "menulib/logo_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "engine/vertex.h"
#include "menulib/icon_3d.h"
#include "menulib/mouse_pointer.h"
#include "support/message_pump.h"

namespace {

struct LogoAssets {
    const char* model;
    const char* folder;
    const char* chrome;
    const char* logoPlate;
    const char* plate;
    const char* shadow;
};

constexpr LogoAssets BRENWICK_ASSETS = {"menufx.dat/brenlogo/brenwick.3ds", "menufx.dat/brenlogo/",
                                        "menufx.dat/brenlogo/chrome.jpg",   "menufx.dat/brenlogo/logodown.jpg",
                                        "menufx.dat/brenlogo/ormwood.bmp",  "menufx.dat/brenlogo/shadow.tga"};
constexpr LogoAssets ORMWOOD_ASSETS = {"menufx.dat/ormdlogo/3dlogo.3ds",  "menufx.dat/ormdlogo/",
                                       "menufx.dat/ormdlogo/chrome.jpg",  "menufx.dat/ormdlogo/logodown.jpg",
                                       "menufx.dat/ormdlogo/ormwood.bmp", "menufx.dat/ormdlogo/shadow.tga"};

// Overwrites the screen's pointers without freeing them, so Release must come before a second
// Setup. Each failure return leaves screen.logo null, which makes CanRun refuse the screen.
void SetupLogo(OrmwoodLogoScreen& screen, const LogoAssets& assets, bool ormwood) {
    screen.logo = nullptr;
    screen.model = new ObjectSet3DS(assets.model, assets.folder);
    if (screen.model->loadError) return;
    screen.chrome = new Texture(assets.chrome, 16, 3);
    if (screen.chrome->Failed()) return;
    screen.logo = screen.model->GetMeshObject(0);
    // Without a mesh there is nothing to chrome or weld; Run then refuses the screen.
    if (!screen.logo || !screen.logo->mesh) {
        std::puts("no carmesh");
        screen.logo = nullptr;
        return;
    }
    Mesh& mesh = *screen.logo->mesh;
    if (Material** materials = mesh.CollectMaterials()) {
        for (Material** m = materials; *m; ++m) {
            Material* mat = *m;
            if (!mat->texture) continue;
            mat->texture2 = screen.chrome;
            mat->textureMode = 2;
            mat->flags &= ~uint32_t(MATERIAL_TWO_SIDED);
            mat->alpha = 1;
            mat->SetShadeMode(2);
            mat->SetTransparency(0);
            mat->SetBlend(BLEND_ONE, BLEND_ZERO);
            mat->SetColour(1, 1, 1);
        }
        delete[] materials;
    }
    mesh.Weld(0.001f);
    if (!ormwood) return;
    // Tripling the coordinates repeats the model's own texture three times as often. The
    // reflection in the second set is not touched, as RunLogo writes it anew each frame.
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        Polygon& poly = mesh.polygons[p];
        for (int32_t c = 0; c < poly.cornerCount; ++c) {
            poly.uv[c].u *= 3;
            poly.uv[c].v *= 3;
        }
    }
    mesh.Changed();
}

Vertex MakeVertex(float x, float y, float z, float r, float g, float b, float a, float u, float v) {
    Vertex out;
    out.position = {x, y, z};
    out.SetColour(r, g, b, a);
    out.uv = {u, v};
    return out;
}

// T counts tenths of a second. The Brenwick logo is full from 25 to 50 and gone at 70, so T = 60
// gives 1 - 0.05 * 10 = 0.5; the Ormwood logo holds up to 100 and is gone at 140, so T = 120 gives
// 1 - 0.025 * 20 = 0.5.
float LogoFade(bool ormwood, float t) {
    float f;
    if (!ormwood) {
        if (t < 25)
            f = 0.04f * t;
        else if (t <= 50)
            f = 1;
        else
            f = 1 - 0.05f * std::min(t - 50, 20.0f);
    } else {
        if (t < 85)
            f = 0.04f * (t - 65);
        else if (t <= 100)
            f = 1;
        else
            f = 1 - 0.025f * std::min(t - 100, 40.0f);
    }
    // RunLogo waits for a value of 0 or less before it ends, and a negative one would reach the
    // lights and vertex colours, so the result is cut at 0.
    return f < 0 ? 0 : f;
}

void RunLogo(OrmwoodLogoScreen& screen, RenderDevice* device, const LogoAssets& assets, bool ormwood) {
    Texture* logoPlate = new Texture(assets.logoPlate, 24, 0);
    Texture* plate = new Texture(assets.plate, 16, 1);
    Texture* shadow = new Texture(assets.shadow, 32, 3);
    logoPlate->Upload(device);
    plate->Upload(device);
    shadow->Upload(device);

    Material logoPlateMaterial;
    logoPlateMaterial.texture = logoPlate;
    logoPlateMaterial.SetColour(1, 1, 1);
    logoPlateMaterial.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
    logoPlateMaterial.SetShadeMode(0);
    logoPlateMaterial.SetTransparency(1);
    logoPlateMaterial.flags |= MATERIAL_TWO_SIDED;
    Material plateMaterial;
    plateMaterial.texture = plate;
    plateMaterial.SetColour(1, 1, 1);
    plateMaterial.r2 = plateMaterial.g2 = plateMaterial.b2 = 1;
    plateMaterial.alpha = 1;
    plateMaterial.SetBlend(BLEND_ONE, BLEND_ZERO);
    plateMaterial.SetShadeMode(2);
    plateMaterial.SetTransparency(0);
    plateMaterial.flags |= MATERIAL_TWO_SIDED;
    Material shadowMaterial;
    shadowMaterial.texture = shadow;
    shadowMaterial.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    shadowMaterial.SetShadeMode(0);
    shadowMaterial.flags |= MATERIAL_TWO_SIDED;
    if (screen.chrome) screen.chrome->Upload(device);
    if (screen.model->textureLibrary) screen.model->textureLibrary->UploadAll(device);

    CameraNode* camera = new CameraNode;
    camera->SetNear(0);
    camera->SetFar(800);
    Scene* scene = new Scene;
    camera->Attach(scene);
    // Unused entries stay null, so the loop at the end can delete all three for either screen.
    DirectionalLight* lights[3] = {};
    const int lightCount = ormwood ? 3 : 1;
    for (int i = 0; i < lightCount; ++i) {
        lights[i] = new DirectionalLight;
        lights[i]->SetIntensity(1);
        lights[i]->Attach(scene);
    }
    if (!ormwood) {
        lights[0]->position = {0, -890, 0};
        lights[0]->SetLookAtTarget(screen.logo);
    } else {
        for (int i = 1; i < 3; ++i) {
            lights[i]->SetRange(800);
            lights[i]->SetInnerRange(150);
            lights[i]->SetLookAtTarget(screen.logo);
        }
    }
    screen.logo->Attach(scene);
    SceneNode* target = new SceneNode;
    target->Attach(scene);
    target->position = {0, ormwood ? 60.0f : 0.0f, 0};
    camera->SetLookAtTarget(target);

    hires_timer.ResetAverage();
    const int32_t start = hires_timer.GetAverageMilliseconds();
    int32_t previous = start;
    // The Ormwood clock starts at 65, the point where its fade leaves 0.
    float T = ormwood ? 65.0f : 0.0f;
    float plateAlpha[4] = {0, 0, 0, 0};  // the logo plate's of the frame before
    bool endNext = false;
    // A backstop: the fades reach 0 after about 7000 ms for Brenwick and 7500 ms for Ormwood, both
    // before the limit.
    const int32_t limit = ormwood ? ORMWOOD_LOGO_LIMIT_MS : BRENWICK_LOGO_LIMIT_MS;
    // The fade is also 0 at the very start, so the end test counts only once T is past this point.
    const float endAfter = ormwood ? 100.0f : 40.0f;

    for (;;) {
        // A quit signal ends the screen at once; the front end then shuts down.
        if (QuitSignalled()) break;
        // A frame only in a turn in which no message waits.
        const int handled = HandleWaitingMessages(5);
        if (handled < 0) break;
        if (handled > 0) continue;
        const int32_t now = hires_timer.GetAverageMilliseconds();
        // Each millisecond adds 0.01, so a 20 ms frame moves T by 0.2 and the speed of the
        // animation does not depend on the frame rate.
        T += float(now - previous) * 0.01f;
        previous = now;

        device->Frame(FRAME_BEGIN);
        const Vector3 black{0, 0, 0};
        device->SetClearColour(&black);
        device->ClearAll();

        if (!ormwood) {
            // The camera circles at a radius of 80, at heights from 40 to 120. By T = 70 the angle
            // is about 3 radians, so the screen shows nearly half a turn.
            camera->position = {80 * std::sin(0.043f * T), 40 * std::sin(0.051f * T) + 80, 80 * std::cos(0.043f * T)};
        } else {
            lights[1]->position = {15 * std::sin(0.17f * T) - 85, 40 * std::sin(0.12f * T), 50 * std::cos(0.13f * T)};
            lights[2]->position = {15 * std::sin(0.11f * T) + 85, 40 * std::sin(0.13f * T), 50 * std::cos(0.14f * T)};
            target->position = {0, 25 * std::sin(0.025f * T) + 30, 0};
            camera->position = {120 * std::sin(0.033f * T), 20 * std::sin(0.041f * T) + 40,
                                30 * std::sin(0.041f * T) + 55};
        }
        const float f = LogoFade(ormwood, T);

        // The nodes have just been moved, so Update has to run before camera->world is read for
        // the view matrix.
        scene->Update();
        const Matrix4 identity;
        device->SetWorldMatrix(&identity);
        device->SetViewMatrix(&camera->world);

        const float s[4] = {std::sin(0.158f * T), std::sin(0.142f * T), std::sin(0.124f * T), std::sin(0.131f * T)};
        Vertex quad[4];
        // a1 to a4 push the corners of the standing Ormwood plate back by 0 to 24 or 0 to 16
        // units. Its shadow further down uses the same values with -5 in place of -8, which keeps
        // it 3 units in front of the plate at every corner.
        const float a1 = 12 * (std::sin(0.015f * T) + 1), a2 = 8 * (std::sin(0.031f * T) + 1),
                    a3 = 8 * (std::sin(0.052f * T) + 1), a4 = 12 * (std::sin(0.043f * T) + 1);
        if (!ormwood) {
            // The plate is drawn opaque, so it fades by darkening its vertex colours with f; a
            // falling alpha alone would not show.
            const float xs[4] = {-103, -103, 105, 105}, zs[4] = {-108.5f, 99.5f, 99.5f, -108.5f};
            const float us[4] = {0, 0, 3, 3}, vs[4] = {0, 3, 3, 0};
            for (int i = 0; i < 4; ++i)
                quad[i] = MakeVertex(xs[i], -1, zs[i], (0.2f * s[i] + 0.8f) * f, (0.2f * s[i] + 0.6f) * f,
                                     (0.3f * s[i] + 0.7f) * f, plateAlpha[i], us[i], vs[i]);
        } else {
            const float su = 6 * std::sin(0.0013683f * T), sv = 6 * std::sin(0.0017461f * T);
            const float xs[4] = {-104, -104, 104, 104}, ys[4] = {-116, 124, 124, -116};
            const float zs[4] = {-8 - a1, -8 - a2, -8 - a3, -8 - a4};
            const float us[4] = {su, su, su + 3, su + 3}, vs[4] = {sv, sv + 3, sv + 3, sv};
            for (int i = 0; i < 4; ++i) {
                const float grey = (0.3f * s[i] + 0.7f) * f;
                quad[i] = MakeVertex(xs[i], ys[i], zs[i], grey, grey, grey, plateAlpha[i], us[i], vs[i]);
            }
        }
        device->SetMaterial(&plateMaterial);
        device->DrawPolygon(quad, 4);

        if (ormwood) device->Frame(FRAME_FLUSH);
        const float greys[4] = {1, 0.7f, 0.5f, 0.7f};
        const float su[4] = {1, 1, 0, 0}, sv[4] = {1, 0, 0, 1};
        if (!ormwood) {
            // The shadow lies one unit above the plate so that the two do not compete at the same
            // depth.
            const float xs[4] = {-103, -103, 105, 105}, zs[4] = {-108.5f, 99.5f, 99.5f, -108.5f};
            for (int i = 0; i < 4; ++i)
                quad[i] = MakeVertex(xs[i], 0, zs[i], greys[i], greys[i], greys[i], plateAlpha[i], su[i], sv[i]);
        } else {
            const float xs[4] = {-106, -106, 106, 106}, ys[4] = {-116, 124, 124, -116};
            const float zs[4] = {-5 - a1, -5 - a2, -5 - a3, -5 - a4};
            for (int i = 0; i < 4; ++i)
                quad[i] = MakeVertex(xs[i], ys[i], zs[i], greys[i], greys[i], greys[i], plateAlpha[i], su[i], sv[i]);
        }
        // The shadow blends over what is already there, so it has to follow the plate.
        device->SetMaterial(&shadowMaterial);
        device->DrawPolygon(quad, 4);

        if (!ormwood) {
            // The logo's own material is opaque, so scaling the light colours and the ambient by f
            // is what fades it.
            lights[0]->colour = {f, 0.95f * f, 0.95f * f};
        } else {
            lights[0]->colour = {f, f, 0.95f * f};
            lights[1]->colour = {f, 0.9f * f, 0.8f * f};
            lights[2]->colour = {0.8f * f, 0.9f * f, f};
        }
        scene->ambient = {0.08f * f, 0.06f * f, 0.04f * f};

        scene->CollectVisible(camera);
        // The normals come first because ApplyEnvironmentMap reads them, and the moving camera
        // calls for new coordinates each frame.
        ComputeVertexNormals(screen.logo);
        ApplyEnvironmentMap(screen.logo->rotation, screen.logo->position, screen.logo, camera, 1, 0);
        scene->Render(device, camera);

        device->Frame(FRAME_FLUSH);
        if (screen.pointer) {
            device->Frame(FRAME_FLUSH);
            screen.pointer->Draw(device);
        }
        device->Frame(FRAME_FLUSH);
        // With depth off, the flat plate covers whatever the scene left in the bottom-right 128 by
        // 128 pixels of a 640 by 480 screen.
        device->SetState(STATE_DEPTH, 0);

        logoPlateMaterial.alpha = f;
        const float alphas[4] = {0.3f * f, f, f, f};
        quad[0] = MakeVertex(512, 352, 0.5f, 1, 1, 1, alphas[0], 0, 0);
        quad[1] = MakeVertex(640, 352, 0.5f, 1, 1, 1, alphas[1], 1, 0);
        quad[2] = MakeVertex(640, 480, 0.5f, 1, 1, 1, alphas[2], 1, 1);
        quad[3] = MakeVertex(512, 480, 0.5f, 1, 1, 1, alphas[3], 0, 1);
        device->SetMaterial(&logoPlateMaterial);
        device->DrawPolygon(quad, 4);
        // Kept for the next frame, whose plate and shadow are drawn before its own alphas are
        // known.
        for (int i = 0; i < 4; ++i) plateAlpha[i] = alphas[i];
        device->SetState(STATE_DEPTH, 1);
        device->Frame(FRAME_END);

        if (endNext || now - start > limit) break;
        // Ends one frame later: the frame that first finds f at 0 drew its shadow with the
        // previous alphas, while the next draws it with 0.
        if (T > endAfter && f <= 0) endNext = true;
    }

    delete logoPlate;
    delete plate;
    delete shadow;
    // The logo belongs to the model and outlives this scene.
    screen.logo->Detach();
    delete camera;
    delete target;
    for (DirectionalLight* light : lights) delete light;
    delete scene;
}

// The logo pointer stays set only when the chrome texture loaded and a mesh was found, so it
// vouches for both; RunLogo uses the logo without a further test.
bool CanRun(const OrmwoodLogoScreen& screen, RenderDevice* device) {
    return device && screen.model && !screen.model->loadError && screen.logo;
}

}  // namespace

void OrmwoodLogoScreen::Setup(RenderDevice*) { SetupLogo(*this, ORMWOOD_ASSETS, true); }

int32_t OrmwoodLogoScreen::Run(RenderDevice* device, Font*, Font*, Keyboard*) {
    if (!CanRun(*this, device)) return LOGO_SCREEN_FAILED;
    RunLogo(*this, device, ORMWOOD_ASSETS, true);
    return ORMWOOD_LOGO_NEXT;
}

// The logo pointer is just cleared, since the model owns the object. Nulling all three lets a
// second Release pass without effect.
void OrmwoodLogoScreen::Release(RenderDevice*) {
    delete chrome;
    chrome = nullptr;
    if (model) {
        model->DeleteContents();
        delete model;
    }
    model = nullptr;
    logo = nullptr;
}

void BrenwickLogoScreen::Setup(RenderDevice*) { SetupLogo(*this, BRENWICK_ASSETS, false); }

int32_t BrenwickLogoScreen::Run(RenderDevice* device, Font*, Font*, Keyboard*) {
    if (!CanRun(*this, device)) return LOGO_SCREEN_FAILED;
    RunLogo(*this, device, BRENWICK_ASSETS, false);
    return BRENWICK_LOGO_NEXT;
}
