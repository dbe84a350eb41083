// The five arenas. Each returns its finished design: geometry, lights, obstacles, bases and
// the bots' graph, ready for LevelDesign::Finish.
#pragma once
#include "tools/content/level_design.h"

namespace content {

LevelDesign BuildBunkerHill();
LevelDesign BuildGloomyWoods();
LevelDesign BuildIrishForest();
LevelDesign BuildHilltopVillage();
LevelDesign BuildGhettoville();

LevelDesign BuildArena(int arena);  // by position in the arena table
// The test fixture built in place of every arena with --meeting-ground, in the arena's own
// textures (arena_meeting.cpp).
LevelDesign BuildMeetingGround(int arena);

}  // namespace content
