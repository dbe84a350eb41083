// The match's small models: the team flag with its waving animation, the paint pellet and
// the splat plane; and the menu models: chrome icons, arena dioramas, the package and the two
// logos.
#pragma once
#include <string>

#include "tools/lib/content_model.h"
#include "tools/lib/picture.h"
#include "tools/lib/vertex_animation_file.h"

namespace content {

struct FlagBuild {
    ContentModel model;
    VertexAnimationFile animation;
};
FlagBuild BuildFlag();
Picture FlagCloth(bool red);

ContentModel BuildPellet();
ContentModel BuildSplatPlane();

// name: "config", "a-right", "a-left", "plus", "minus", "start", "stats", "research", "x".
ContentModel BuildMenuIcon(const std::string& name);
// arena: position in the arena table.
ContentModel BuildArenaIcon(int arena);
Picture ArenaIconTexture(int arena);
ContentModel BuildPackage();
ContentModel BuildBrenwickLogo();
ContentModel BuildOrmwoodLogo();

}  // namespace content
