// The four characters: low-poly figures on a skeleton, each part rigidly bound to one bone,
// holding a marker. Posed at rest for the model and, frame by frame, for the vertex animation
// that covers every entry of the character frame table.
#pragma once
#include <vector>

#include "tools/lib/content_model.h"
#include "tools/lib/picture.h"
#include "tools/lib/vertex_animation_file.h"

namespace content {

struct CharacterBuild {
    ContentModel model;             // one mesh, one material, rest pose, in model space
    VertexAnimationFile animation;  // the welded mesh's vertices, every frame
};

// `index` is the character's position in the resource index (0 male1 ... 3 female2). The
// third character faces +z in its own space, as the game turns that model a quarter round
// when it places it; the others face -x.
CharacterBuild BuildCharacter(int index);

// The skin picture for a character's texture atlas. team: 0 red, 1 blue, 2 neutral; index
// SHARED_SKIN: the skins of the shared folder, fitting every character.
constexpr int SHARED_SKIN = -1;
Picture CharacterSkin(int index, int team);

}  // namespace content
