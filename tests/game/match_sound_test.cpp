// A match's course is the same whatever its sounds do: with a sound driver the sounds end
// as the clock steps, with none they never play, and a real device ends them when it will.
// The sounds' picks draw on no sequence the match draws on.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene_node.h"
#include "engine/timer.h"
#include "frontend/sound_bank.h"
#include "game/player.h"
#include "match_fixture.h"
#include "platform/sound.h"

namespace {

struct Course {
    uint32_t randomSeed = 0;
    std::vector<Vector3> places;
    int32_t redScore = 0, blueScore = 0;
};

// Bots alone in Capture The Flag for two simulated minutes; `cutSounds` ends every sound
// after each frame, as a device that plays nothing would leave them.
Course Play(bool cutSounds) {
    MatchFixture m;
    Course course;
    EXPECT_TRUE(m.Start(3, GAMETYPE_CTF));
    if (!m.game) return course;
    for (int32_t frame = 0; frame < 2 * 60 * 1000 / 50; ++frame) {
        m.Frame(50);
        if (!cutSounds) continue;
        if (EffectsBank* effects = GetEffectSounds()) effects->StopAll();
        if (GameMusicBank* music = GetGameMusic()) music->StopAll();
    }
    course.randomSeed = random_seed;
    for (int32_t i = 0; i < m.game->numPlayers; ++i)
        if (Player* p = m.game->players[i]; p && p->root) course.places.push_back(p->root->position);
    course.redScore = m.game->redScore;
    course.blueScore = m.game->blueScore;
    return course;
}

TEST(MatchSounds, TheCourseIsTheSameWhenEverySoundIsCutShort) {
    if (!platform::OpenSoundDevice()) GTEST_SKIP() << "no sound output to compare with (SDL_AUDIODRIVER=dummy)";
    const Course played = Play(false);
    const Course cut = Play(true);
    EXPECT_EQ(cut.randomSeed, played.randomSeed) << "the match drew other random numbers";
    ASSERT_EQ(cut.places.size(), played.places.size());
    ASSERT_GE(played.places.size(), 8u);
    for (size_t i = 0; i < played.places.size(); ++i) {
        EXPECT_FLOAT_EQ(cut.places[i].x, played.places[i].x) << "player " << i;
        EXPECT_FLOAT_EQ(cut.places[i].z, played.places[i].z) << "player " << i;
    }
    EXPECT_EQ(cut.redScore, played.redScore);
    EXPECT_EQ(cut.blueScore, played.blueScore);
}

}  // namespace
