// What the runs that end the game from outside share (signals, the display going away, a
// file-size limit): the settings file a run must replace, what the end of a run writes,
// and the places a walk takes the game to before it is told to end.
#pragma once
#include <string>
#include <vector>

#include "e2e/game_run.h"
#include "e2e/screen_walk.h"

namespace hostile {
class Running;
}

// A settings file the run reads and must replace: a weapon and an arena saved (every run
// starts them at the first) and bytes past the 32 of the settings, which a save drops.
void WriteSettingsToReplace(const GameCopy& copy);

// The settings and the four record files as the end of a run writes them; `except` names
// record files the run could not write (they are checked to be as they were: missing).
void ExpectWrittenAtTheEnd(const GameCopy& copy, const std::vector<std::string>& except = {});
// The copy's files whose names end in ".new": a save cut short leaves one.
std::vector<std::string> TemporariesLeft(const GameCopy& copy);

// Where the game is when it is told to end.
enum Place {
    PLACE_LOGO,
    PLACE_INTRO,
    PLACE_MAIN_MENU,
    PLACE_TEXT_ENTRY,
    PLACE_MATCH,
    PLACE_JOIN_WAIT,
    PLACE_CONFIG,
};
extern const char* const PLACE_NAMES[];

// The walk to the place; false with the walk's fault when it did not get there. The join
// wait needs `host`, a silent LAN host the game finds and joins.
bool Reach(Place place, ScreenWalk& walk, GameSession& session, DrivenClock& clock, hostile::Running* host);
inline bool Reach(Place place, WalkedGame& run, hostile::Running* host) {
    return Reach(place, run.walk, run.session, run.clock, host);
}
