// Helpers that find places on a real arena for the match scenarios.
#pragma once
#include "engine/vector.h"

class Map;
struct Player;
struct Pellet;

// A horizontal direction from `from` (at `lift` above it) with nothing within `clear` units.
bool OpenDirection(Map& map, const Vector3& from, float lift, float clear, Vector3& out);
// The nearest wall hit among sixteen horizontal directions from `from`, between `nearest` and
// `farthest` units away, with the wall's horizontal normal (pointing out of the wall).
bool NearbyWall(Map& map, const Vector3& from, float nearest, float farthest, Vector3& hit, Vector3& normal);
int PelletsInFlight(const Pellet* pool);
