/*
 * Loads a set of pictures into textures and draws one of them, chosen by the clock, at the cursor.
 * The constructor makes the textures and one shared material, Upload hands the textures to the
 * device, and Draw picks the frame and builds the quad. `status` links these steps: it must be 0
 * for Upload and Draw to do their work, and a failure in either loading or uploading keeps it at
 * 1.
 */
#include "menulib/mouse_pointer.h"

#include <new>

#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "engine/vertex.h"
#include "support/image.h"
#include "support/mouse.h"

// In playing order: the index here is also the index into `frames`.
const char pointer_frame_names[POINTER_FRAMES][40] = {
    "menu.dat/menu/pointer/point001.tga", "menu.dat/menu/pointer/point002.tga", "menu.dat/menu/pointer/point003.tga",
    "menu.dat/menu/pointer/point004.tga", "menu.dat/menu/pointer/point005.tga", "menu.dat/menu/pointer/point006.tga",
    "menu.dat/menu/pointer/point007.tga", "menu.dat/menu/pointer/point008.tga", "menu.dat/menu/pointer/point009.tga",
    "menu.dat/menu/pointer/point010.tga", "menu.dat/menu/pointer/point011.tga", "menu.dat/menu/pointer/point012.tga",
    "menu.dat/menu/pointer/point013.tga", "menu.dat/menu/pointer/point014.tga", "menu.dat/menu/pointer/point015.tga",
    "menu.dat/menu/pointer/point016.tga", "menu.dat/menu/pointer/point017.tga", "menu.dat/menu/pointer/point018.tga",
    "menu.dat/menu/pointer/point019.tga", "menu.dat/menu/pointer/point020.tga", "menu.dat/menu/pointer/point021.tga",
    "menu.dat/menu/pointer/point022.tga", "menu.dat/menu/pointer/point023.tga", "menu.dat/menu/pointer/point024.tga",
    "menu.dat/menu/pointer/point025.tga", "menu.dat/menu/pointer/point026.tga", "menu.dat/menu/pointer/point027.tga",
    "menu.dat/menu/pointer/point028.tga", "menu.dat/menu/pointer/point029.tga", "menu.dat/menu/pointer/point030.tga",
    "menu.dat/menu/pointer/point031.tga", "menu.dat/menu/pointer/point032.tga",
};

// An early return leaves `status` at 1 and keeps the textures made so far, which the destructor
// deletes.
MousePointer::MousePointer() {
    for (int32_t i = 0; i < POINTER_FRAMES; ++i) {
        Image* image = new (std::nothrow) Image(pointer_frame_names[i]);
        if (!image || !image->IsUsable() || !image->pixels) {
            delete image;
            return;
        }
        frames[i] = Texture::TextureFromImage(*image, "whatever", image->format, 0);
        // The image is needed only to make the texture, so it goes before the result is checked
        // and no path leaks it.
        delete image;
        if (!frames[i] || frames[i]->Failed()) return;
    }
    material = new (std::nothrow) Material;
    if (!material) return;
    material->SetShadeMode(2);
    material->SetTransparency(0);
    material->flags |= MATERIAL_TWO_SIDED;
    material->texture = frames[0];
    material->SetColour(1, 1, 1);
    material->r2 = material->g2 = material->b2 = 1;
    material->alpha = 1;
    material->SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    status = 0;
}

MousePointer::~MousePointer() {
    for (Texture*& texture : frames) {
        delete texture;
        texture = nullptr;
    }
    delete material;
}

// A failure sets `status` to 1, after which later calls return at once; nothing here sets it back
// to 0.
void MousePointer::Upload(RenderDevice* device) {
    if (status != 0) return;
    for (Texture* texture : frames) {
        if (!texture) {
            status = 1;
            continue;
        }
        if (!texture->Upload(device)) {
            status = 1;
            break;
        }
    }
}

// Does not look at `status`, so textures uploaded before a failure are released too. The Texture
// objects stay in `frames`.
void MousePointer::Release(RenderDevice* device) {
    if (!device || !device->textureManager) return;
    for (Texture* texture : frames)
        if (texture) device->textureManager->Release(texture);
}

void MousePointer::Draw(RenderDevice* device) {
    if (!device || status != 0) return;
    // Without a mouse the pointer stays at its last position, at first (320, 240).
    if (mouse) {
        x = float(Mouse::GetMouseX());
        y = float(Mouse::GetMouseY());
    }
    if (!frames[frame]) return;
    // The shift makes steps of 32 ms and the mask keeps the index in 0..31, so a round takes 1024
    // ms: 1000 ms gives frame 31 and 1024 ms gives frame 0. The mask relies on POINTER_FRAMES
    // being 32.
    frame = int32_t(uint32_t(hires_timer.GetMilliseconds())) >> 5 & 31;
    Texture* current = frames[frame];
    if (!current) return;
    device->SetState(STATE_DEPTH, 0);
    const float w = float(current->width) * scale, h = float(current->height) * scale;
    Vertex quad[4];
    // Corners run clockwise on the screen from the top left. Their colours tint the picture from
    // white there to dark brown at the bottom right.
    quad[0].position = {x, y, 0.8f};
    quad[0].uv = {0, 0};
    quad[0].SetColour(1, 1, 1, 1);
    quad[1].position = {x + w, y, 0.8f};
    quad[1].uv = {1, 0};
    quad[1].SetColour(1, 0.8f, 0.4f, 1);
    quad[2].position = {x + w, y + h, 0.8f};
    quad[2].uv = {1, 1};
    quad[2].SetColour(0.4f, 0.3f, 0.2f, 1);
    quad[3].position = {x, y + h, 0.8f};
    quad[3].uv = {0, 1};
    quad[3].SetColour(1, 0.8f, 0.4f, 1);
    // One material serves all frames, so its texture is exchanged before each draw.
    material->texture = current;
    device->SetMaterial(material);
    device->DrawPolygon(quad, 4);
    device->SetState(STATE_DEPTH, 1);
}
