// The ten best player records, built-in characters and human players alike, with their
// games, points scored for and points scored against.
#pragma once
#include <cstdint>

#include "frontend/top_list_screen.h"

class TopCompetitorsScreen : public TopListScreen {
public:
    static constexpr int32_t ROWS = 10;
    void LayOutTable(TextEffect* table, Font* font) override;

protected:
    const char* Title() const override { return "Top 10 Competitors"; }
};
