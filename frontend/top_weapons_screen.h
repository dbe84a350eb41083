// The five best weapon records with their type and their three counters.
#pragma once
#include <cstdint>

#include "frontend/top_list_screen.h"

class TopWeaponsScreen : public TopListScreen {
public:
    static constexpr int32_t ROWS = 5;
    void LayOutTable(TextEffect* table, Font* font) override;

protected:
    const char* Title() const override { return "Top 5 Weapons"; }
};
