// The tactical research menu: the character browser, the weapon information and the arena
// descriptions.
#pragma once
#include "frontend/choice_menu_screen.h"

extern const ChoiceMenuLayout tactical_research_layout;

class TacticalResearchScreen : public ChoiceMenuScreen {
public:
    TacticalResearchScreen() : ChoiceMenuScreen(tactical_research_layout) {}
};
