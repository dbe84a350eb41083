// The three first-person markers: parts that move on their own (pump handle, hopper), the
// vertex animation of reload, fire and (for the pump) cocking, and the gun skins.
#pragma once
#include "tools/lib/content_model.h"
#include "tools/lib/picture.h"
#include "tools/lib/vertex_animation_file.h"

namespace content {

struct GunBuild {
    ContentModel model;             // at 1/14 of the animation's size, as the game scales it up
    VertexAnimationFile animation;  // full size, the file's vertex order
    // The same frames in the gun's own frame (x right, y up, z toward the muzzle), centred.
    std::vector<std::vector<Vector3>> held;
};

// `skinTexture` is the texture name the model's material carries; `hands`: the gloved hands
// and forearms of the first-person view hold it.
GunBuild BuildGun(int gun, const std::string& skinTexture, bool hands = true);
// The gun at menu-icon size, centred, without animation.
ContentModel GunIcon(int gun, const std::string& texture);
// skin 0 "skin1", 1 "skin2", 2 "fskin1", 3 "fskin2".
Picture GunSkin(int gun, int skin);

}  // namespace content
