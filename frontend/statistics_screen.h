// The statistics menu: the review of human players, the top ten competitors and the top
// five weapons. Its icon light of 1.35 stays set for the three screens reached from it.
#pragma once
#include "frontend/choice_menu_screen.h"

constexpr float STATISTICS_ICON_LIGHT = 1.35f;

extern const ChoiceMenuLayout statistics_layout;

class StatisticsScreen : public ChoiceMenuScreen {
public:
    StatisticsScreen() : ChoiceMenuScreen(statistics_layout) {}
};
