// Into a match and out again as a player goes, for the runs that play: the main menu's Play
// Now, a mode on the Play Now screen, Escape back to it; and what a run is watched by while
// it plays (the head-up display's clock box on the frame, the game's resident memory).
#pragma once
#include <chrono>
#include <cstdint>

#include "e2e/game_run.h"

// Whether the frame shows the match clock's box: its green border at the bottom right, which
// only a match draws there and which looks the same whatever the level, the gun or the mode.
bool MatchClockShown(const Frame& frame);

// Into a match of play mode `mode` (PLAYMODE_*, one that goes straight into a match: Arcade
// or Multiplayer) from the Play Now screen, or from the main menu (its icons at rest) when
// `fromMainMenu`: Play Now once, then the mode pressed until the clock box shows or the time
// is up.
bool EnterMatch(GameSession& session, unsigned long display, int32_t mode, bool fromMainMenu,
                std::chrono::milliseconds limit);
// Whether the clock box shows within the time (nothing pressed meanwhile).
bool WaitForMatchClock(GameSession& session, unsigned long display, std::chrono::milliseconds limit);
// Play Now pressed on the main menu (its icons at rest), then the time the Play Now screen's
// icons take to fly to rest.
void OpenPlayNow(GameSession& session, unsigned long display);
// Escape (skips the intro and the logo screens), then the time the main menu's icons take to
// fly to rest.
void GoToMainMenu(GameSession& session, unsigned long display);
// Escape, until the clock box has gone (the game is back on the Play Now screen).
bool LeaveMatch(GameSession& session, unsigned long display, std::chrono::milliseconds limit);
// A few seconds of play: forward, a turn, and the trigger pulled at the aiming mark.
void PlayABit(GameSession& session, unsigned long display);
// F5 twice: the player gives up the round and rises again at a spawn point after the countdown.
void GiveUpTheRound(GameSession& session, unsigned long display);

// The resident memory of a process in kB (VmRSS), or -1.
int64_t ResidentKb(int pid);
