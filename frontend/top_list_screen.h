// The twin tables of the best records: the top ten competitors and the top five weapons.
// The table is laid out once before the loop and flies in row by row, each row 10 pixels
// further left than the one above.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class TextEffect;
class Texture;

class TopListScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2001 for "Back", 2000 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* backIcon = nullptr;

    // Sorts the store and lays out the header and the rows.
    virtual void LayOutTable(TextEffect* table, Font* font) = 0;

protected:
    virtual const char* Title() const = 0;
};
