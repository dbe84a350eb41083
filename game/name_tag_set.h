// The eight name tags of a match and the one 256 x 256 texture they share, one strip of 32
// texel rows per player slot.
#pragma once
#include <cstdint>

#include "engine/material.h"
#include "game/name_tag.h"

class Font;
class RenderDevice;
class Texture;

constexpr int32_t NAME_TAG_SLOTS = 8;
constexpr int32_t NAME_TAG_STRIP_ROWS = 32;

struct NameTagColour {
    float r, g, b;
};
// The players' tags: red for the red team (and the local player), blue for the blue.
constexpr NameTagColour NAME_TAG_RED{0.9f, 0.4f, 0.4f};
constexpr NameTagColour NAME_TAG_BLUE{0.4f, 0.4f, 0.9f};

class NameTagSet {
public:
    NameTagSet();
    ~NameTagSet();
    NameTagSet(const NameTagSet&) = delete;
    NameTagSet& operator=(const NameTagSet&) = delete;

    // The first call uploads the texture and remembers the device; later calls do nothing.
    void RegisterTexture(RenderDevice* device);
    // Redraws the slot's strip with the text, centred, tinted with `colour` when given, and
    // re-sends the texture when registered. Nothing for a missing text or font or a slot
    // outside 0-7.
    void SetName(int32_t slot, const char* text, Font* font, const NameTagColour* colour);
    // The tag node of slot 0-7, null otherwise.
    SceneNode* GetTag(int32_t slot);

    Texture* texture = nullptr;
    Material materials[NAME_TAG_SLOTS];
    NameTagSprite sprites[NAME_TAG_SLOTS];
    NameTag* tags[NAME_TAG_SLOTS] = {};
    uint8_t registered = 0;
    RenderDevice* device = nullptr;
};
