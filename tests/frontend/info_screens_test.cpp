// The weapon and arena information on the recording device: pages in their order with
// wrap-around and their details, the spoken note of each page cut off by the next and
// stopped at once on leaving, the voice bank freed however the loop ended, the arena
// description wrapped at 200 pixels, model numbers outside the sets, an empty store and the
// ten-minute idle time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/mesh_object.h"
#include "frontend/arena_info_screen.h"
#include "frontend/game_state.h"
#include "frontend/info_pages.h"
#include "frontend/page_browser.h"
#include "frontend/screen_run.h"
#include "frontend/sound_bank.h"
#include "frontend/weapon_info_screen.h"
#include "menulib/icon_3d.h"
#include "page_probe.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

// Frame number three seconds into a visit. Frames are counted, not timed, so the division turns
// milliseconds into a frame at the fixture's own step, and the tests place their clicks and probes
// relative to it.
constexpr int START = 3000 / ScreenTest::FRAME_MS;
// Screen points of the two paging buttons. They share a column and differ only in height, so a
// wrong y pages the other way instead of missing.
constexpr int NEXT_X = 540, NEXT_Y = 280, PREVIOUS_X = 540, PREVIOUS_Y = 180;

struct InfoScreens : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        // Text effects live in a pool reached through free functions, not in the fixture, so what
        // an earlier test left there is cleared before pages are read from it.
        DrainTextEffectPool(clock);
    }
    void TearDown() override {
        // The voice banks are also reached through free functions and outlive a test, so both are
        // freed here, whichever of them the test used.
        FreeWeaponVoices();
        FreeArenaVoices();
        ScreenTest::TearDown();
    }
    // Clicks Next (+1) or Previous (-1) one after another, 20 frames apart from 3 s on,
    // reading the page before the first and 10 frames after each; then a quit.
    Visit Page(MenuScreen& screen, const std::vector<int>& steps, std::vector<std::string>* pages,
               std::function<void(int)> extra = nullptr) {
        // Each step owns a slot of 20 frames: pressed at its start, released 2 frames later, read
        // at 10. With two steps the presses fall on START and START + 20 and the quit on START +
        // 40. A run thus appends one page more than it has steps. The extra callback runs first in
        // every frame, before that frame's click or reading.
        return RunScreen(screen, [&](int frame) {
            if (extra) extra(frame);
            if (frame == START - 10 && pages) pages->push_back(PageText());
            const int k = (frame - START) / 20, at = (frame - START) % 20;
            // Frames before START must stop here: integer division rounds toward zero, so START -
            // 20 gives k = -1, which would index the steps out of range. The second test covers
            // frames that still run after the quit was posted.
            if (frame < START || k > int(steps.size())) return;
            // The slot after the last step only posts the quit, so the last page is read 10 frames
            // before the screen is told to end. Without steps the quit comes at START itself,
            // after the reading at START - 10.
            if (k == int(steps.size())) {
                if (at == 0) platform::PostQuitMessage(0);
                return;
            }
            const int x = steps[size_t(k)] > 0 ? NEXT_X : PREVIOUS_X, y = steps[size_t(k)] > 0 ? NEXT_Y : PREVIOUS_Y;
            if (at == 0) Press(x, y);
            if (at == 2) ReleaseButton(x, y);
            if (at == 10 && pages) pages->push_back(PageText());
        });
    }
};

// The expected text of a weapon page, with labels and values joined without separators. It is
// compared for equality, so the order of the fields here has to match the order in which the
// page's text is read back.
std::string WeaponPage(const WeaponRecord& r) {
    return FieldText(r.designation) + "Type:" + FieldText(r.type) + "Stalk:" + FieldText(r.stalk) +
           "Barrel:" + FieldText(r.barrel) + "Hopper:" + std::to_string(r.hopper) +
           "Accuracy:" + FieldText(r.accuracy) + "Speed:" + FieldText(r.speed) + "Distance:" + FieldText(r.distance);
}

TEST_F(InfoScreens, WeaponsArePagedInTheOrderOfTheirIdsWithWrapAround) {
    WeaponStore& weapons = GetWeaponStore();
    // Fatal on failure, because the loops below dereference records up to index 7.
    ASSERT_EQ(weapons.Count(), 8);
    // Stored in another order: the screen sorts by id.
    weapons.Sort(0);
    WeaponInfoScreen screen;
    std::vector<std::string> pages;
    Visit visit = Page(screen, {-1, +1, +1, +1, +1}, &pages);
    EXPECT_EQ(visit.code, GAMESTATE_IDLE);
    // The screen sorts the shared store itself, not a copy. This has to hold before the pages are
    // compared, since the expected ones are looked up by index after the run and the index stands
    // for the id.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(weapons.Get(i)->weaponId, i) << "left sorted by id";
    // First, last (Previous on the first), first again, then the middle ones.
    const int order[] = {0, 7, 0, 1, 2, 3};
    // Five steps give six pages. A different number would make the loop below read past one of the
    // two lists.
    ASSERT_EQ(pages.size(), std::size(order));
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], WeaponPage(*weapons.Get(order[i]))) << i;
}

TEST_F(InfoScreens, EachWeaponPageSpeaksItsNoteAndLeavingStopsItAtOnce) {
    WeaponInfoScreen screen;
    std::map<int, std::vector<bool>> playing;  // frame: is the group of id 0, of id 1 playing
    WeaponVoiceBank* bank = nullptr;
    auto Probe = [&](int frame) {
        // The pointer is kept for the marking at START + 40. Asking for the bank again at that
        // point could return a new one if the old had been freed already, and the mark would then
        // prove nothing.
        bank = GetWeaponVoices();
        playing[frame] = {bank->IsPlaying(0), bank->IsPlaying(1)};
    };
    Visit visit = RunScreen(screen, [&](int frame) {
        // The probes at +31 and +32 bracket the stop: the Back click is made at +30, the note
        // still plays one frame later and is silent in the next.
        if (frame == START - 10 || frame == START + 10 || frame == START + 31 || frame == START + 32) Probe(frame);
        if (frame == START) Press(NEXT_X, NEXT_Y);
        if (frame == START + 2) ReleaseButton(NEXT_X, NEXT_Y);
        if (frame == START + 30) Press(585, 40);
        if (frame == START + 40) bank->groups[SOUND_BANK_GROUPS - 1].current = 5;  // marks this bank
    });
    EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
    EXPECT_EQ(playing[START - 10], (std::vector<bool>{true, false})) << "the first page speaks";
    EXPECT_EQ(playing[START + 10], (std::vector<bool>{false, true})) << "the next page cuts it off";
    EXPECT_EQ(playing[START + 31], (std::vector<bool>{false, true})) << "still speaking in the frame of the click";
    EXPECT_EQ(playing[START + 32], (std::vector<bool>{false, false})) << "stopped as the leaving starts";
    // The mark of 5 was put on the bank in use during the visit. Reading 0 now shows that this is
    // not the same bank.
    EXPECT_EQ(GetWeaponVoices()->groups[SOUND_BANK_GROUPS - 1].current, 0) << "a new bank: the old one was freed";
}

// As the screen leaves, every model and button it made starts to fade in the same frame.
TEST_F(InfoScreens, EveryModelAndButtonFadesOutAsTheScreenLeaves) {
    WeaponInfoScreen screen;
    // A value of -1 means that no fading frame has been seen yet, which keeps it apart from a
    // count of icons.
    int present = 0, fadingAtFirst = -1;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == START) Press(585, 40);
        std::vector<Icon3D*> icons = {screen.emblemIcon, screen.backIcon, screen.plusIcon, screen.minusIcon};
        icons.insert(icons.end(), std::begin(screen.modelIcons), std::end(screen.modelIcons));
        int made = 0, fading = 0;
        for (const Icon3D* icon : icons)
            if (icon) ++made, fading += icon->fadeOutTime != 0;
        // Only the first frame with a fading icon is kept. Were the fades spread over two frames,
        // the count taken here would be smaller than the number of icons present, while a later
        // frame would hide the difference.
        if (fading > 0 && fadingAtFirst < 0) present = made, fadingAtFirst = fading;
    });
    EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
    // Icons that are null enter neither count, so without this check a screen that failed to make
    // some of them would still pass the comparison below.
    EXPECT_EQ(present, 4 + GUN_MODELS) << "every icon was made";
    EXPECT_EQ(fadingAtFirst, present);
}

TEST_F(InfoScreens, TheVoiceBanksAreFreedAlsoWhenAQuitEndsTheLoop) {
    WeaponInfoScreen weapons;
    RunScreen(weapons, [&](int frame) {
        // The bank is marked one frame before the quit. If it survived the loop, the mark would
        // still be found after the run.
        if (frame == 20) GetWeaponVoices()->groups[SOUND_BANK_GROUPS - 1].current = 5;
        if (frame == 21) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(GetWeaponVoices()->groups[SOUND_BANK_GROUPS - 1].current, 0);
    ArenaInfoScreen arenas;
    RunScreen(arenas, [&](int frame) {
        if (frame == 20) GetArenaVoices()->groups[SOUND_BANK_GROUPS - 1].current = 5;
        if (frame == 21) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(GetArenaVoices()->groups[SOUND_BANK_GROUPS - 1].current, 0);
}

// Only the heading of the page. The description is compared apart from it, because wrapping it
// into lines may change its spaces.
std::string ArenaPageStart(const ArenaRecord& r) { return FieldText(r.name) + "Size:" + FieldText(r.size); }

TEST_F(InfoScreens, ArenasArePagedInStoreOrderWithWrapAroundAndSpeak) {
    ArenaStore& arenas = GetArenaStore();
    ASSERT_EQ(arenas.Count(), 5);
    ArenaInfoScreen screen;
    std::vector<std::string> pages;
    std::vector<bool> speaking;
    Visit visit = Page(screen, {-1, +1, +1, +1}, &pages, [&](int frame) {
        // Ten frames after the first click, which went back from the first arena to the last,
        // index 4.
        if (frame == START + 10) speaking = {GetArenaVoices()->IsPlaying(0), GetArenaVoices()->IsPlaying(4)};
    });
    EXPECT_EQ(visit.code, GAMESTATE_IDLE);
    const int order[] = {0, 4, 0, 1, 2};
    ASSERT_EQ(pages.size(), std::size(order));
    for (size_t i = 0; i < pages.size(); ++i) {
        const ArenaRecord& r = *arenas.Get(order[i]);
        EXPECT_EQ(pages[i].substr(0, ArenaPageStart(r).size()), ArenaPageStart(r)) << i;
        std::string words = FieldText(r.description);
        // Spaces are taken out of both sides, so the comparison covers every word and its order
        // but not where the lines were broken.
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
        std::string rest = pages[i].substr(ArenaPageStart(r).size());
        rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
        EXPECT_EQ(rest, words) << "the whole description, " << i;
    }
    EXPECT_EQ(speaking, (std::vector<bool>{false, true})) << "the fifth arena's note, the first one's cut off";
}

TEST_F(InfoScreens, TheArenaDescriptionWrapsAt200PixelsIn14PixelAnd100MsSteps) {
    // A copy of a stored record, so that only its description differs from a normal one.
    ArenaRecord arena = *GetArenaStore().Get(0);
    SetRecordText(arena.description,
                  "Narrow trenches wind between sandbag walls and a squat concrete bunker where defenders can hold "
                  "out for a long time against a patient attacking team");
    LoadRecords(GetArenaStore(), folder.dir, "arena.rec", std::vector<ArenaRecord>{arena});
    ArenaInfoScreen screen;
    std::map<int, std::pair<std::string, int32_t>> lines;  // y: text, first letter's start time
    // The map is ordered by y, so going through it later visits the lines from top to bottom. With
    // no steps the page is read once, shortly before the quit.
    Page(screen, {}, nullptr, [&](int frame) {
        if (frame != START - 10) return;
        for (int slot = 0; slot < TEXT_EFFECT_POOL_SIZE; ++slot) {
            if (!TextEffectTaken(slot)) continue;
            const TextEffect* page = PoolTextEffect(slot);
            for (int i = 0; i < page->capacity; ++i) {
                const EffectLetter& l = page->letters[i];
                // Leaves out letters with negative progress and everything above y 250, where the
                // description starts; the name and size are not part of the wrapped text.
                if (l.progress < 0 || l.path[2].y < 250) continue;
                auto& line = lines[int(l.path[2].y)];
                // Letters are taken in index order, so the first to reach a line gives the line's
                // start time and the rest rebuild its text.
                if (line.first.empty()) line.second = l.startTime;
                line.first += char(l.character);
            }
        }
    });
    // Three lines give at least two steps in height and time to check, and a filled map is needed
    // for the begin() that follows.
    ASSERT_GE(lines.size(), 3u);
    int k = 0;
    int32_t firstStart = lines.begin()->second.second;
    for (const auto& [y, line] : lines) {
        SCOPED_TRACE(line.first);
        // The lines lie at 250, 264, 278 and so on, and start 0, 100, 200 ms after the first one.
        EXPECT_EQ(y, 250 + 14 * k);
        EXPECT_EQ(line.second - firstStart, 100 * k);
        // The scale is set anew before each measurement, so neither width depends on what the font
        // was left with.
        fontA->scale = 0.6f;
        const std::string& text = line.first;
        // The last line ends with the text and not at a break, so it may well be narrower than 200
        // pixels and is left out.
        if (k + 1 < int(lines.size())) {
            // A line breaks at the first space past 200 pixels: with its last word it is
            // wider, without it it fits.
            EXPECT_GT(fontA->GetTextWidth(text.c_str()), 200);
            fontA->scale = 0.6f;
            EXPECT_LE(fontA->GetTextWidth(text.substr(0, text.rfind(' ')).c_str()), 200);
        }
        ++k;
    }
    EXPECT_EQ(lines.begin()->second.first.substr(0, 16), "Narrow trenches ");
}

// The gun and arena models shown in a frame, as flags over each set.
template <size_t N> std::vector<bool> Visible(Icon3D* const (&icons)[N]) {
    std::vector<bool> out;
    for (Icon3D* icon : icons) out.push_back(!(icon->GetObject()->flags & NODEFLAG_HIDDEN));
    return out;
}

TEST_F(InfoScreens, ModelNumbersOutsideTheSetsShowNoModel) {
    WeaponRecord gun = *GetWeaponStore().Get(0);
    // There are three gun models, numbered 0 to 2, so 3 is the first number outside the set. The
    // second record uses 2, the last valid one, which shows that the screen still displays models
    // after a bad record.
    gun.gunModel = 3;
    WeaponRecord good = *GetWeaponStore().Get(1);
    good.gunModel = 2;
    LoadRecords(GetWeaponStore(), folder.dir, "weapon.rec", std::vector<WeaponRecord>{gun, good});
    ArenaRecord arena = *GetArenaStore().Get(0);
    // One past the last of the five arena models, 0 to 4.
    arena.model = 5;
    LoadRecords(GetArenaStore(), folder.dir, "arena.rec", std::vector<ArenaRecord>{arena});
    WeaponInfoScreen weapons;
    std::vector<std::vector<bool>> guns;
    Page(weapons, {+1}, nullptr, [&](int frame) {
        if (frame == START - 10 || frame == START + 10) guns.push_back(Visible(weapons.modelIcons));
    });
    EXPECT_EQ(guns, (std::vector<std::vector<bool>>{{false, false, false}, {false, false, true}}));
    ArenaInfoScreen arenas;
    std::vector<bool> shown;
    Page(arenas, {}, nullptr, [&](int frame) {
        if (frame == START - 10) shown = Visible(arenas.modelIcons);
    });
    EXPECT_EQ(shown, std::vector<bool>(5, false));
}

TEST_F(InfoScreens, AnEmptyStoreShowsEmptyPages) {
    LoadRecords(GetWeaponStore(), folder.dir, "weapon.rec", std::vector<WeaponRecord>{});
    LoadRecords(GetArenaStore(), folder.dir, "arena.rec", std::vector<ArenaRecord>{});
    WeaponInfoScreen weapons;
    std::vector<std::string> pages;
    // Steps in both directions make the wrap-around work with a count of zero. Three steps give
    // four pages, each without even the labels.
    EXPECT_EQ(Page(weapons, {+1, -1, -1}, &pages).code, GAMESTATE_IDLE);
    EXPECT_EQ(pages, std::vector<std::string>(4, ""));
    ArenaInfoScreen arenas;
    // Page appends to the list it is given, so the weapon pages have to go first.
    pages.clear();
    EXPECT_EQ(Page(arenas, {-1, +1}, &pages).code, GAMESTATE_IDLE);
    EXPECT_EQ(pages, std::vector<std::string>(3, ""));
}

TEST_F(InfoScreens, BackReturnsToTheResearchMenu) {
    for (bool weapon : {true, false}) {
        WeaponInfoScreen weapons;
        ArenaInfoScreen arenas;
        // The cast gives both branches the type of the common base; the two screen classes do not
        // convert to each other. The result refers to the object itself and copies nothing.
        MenuScreen& screen = weapon ? static_cast<MenuScreen&>(weapons) : arenas;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == START) Press(585, 40);
        });
        EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
        // Every text effect the screen took from the pool has been given back by the time the
        // visit is over.
        EXPECT_EQ(TakenPoolEffects(), 0);
    }
}

TEST_F(InfoScreens, BothStayOpenForTenMinutesWithoutAMouseChange) {
    // Half a second per frame brings ten minutes down to 1200 frames.
    device.frameMs = 500;
    for (bool weapon : {true, false}) {
        SCOPED_TRACE(weapon ? "weapons" : "arenas");
        WeaponInfoScreen weapons;
        ArenaInfoScreen arenas;
        MenuScreen& screen = weapon ? static_cast<MenuScreen&>(weapons) : arenas;
        // No per-frame function is passed, so no click or mouse move restarts the idle time.
        Visit visit = RunScreen(screen);
        EXPECT_EQ(visit.code, GAMESTATE_IDLE);
        const int32_t leftAt = visit.FirstFadingFrame() * 500;
        // Ten minutes, written out: the screens leave just after 600 000 ms and not before.
        EXPECT_GT(leftAt, 600000);
        // With 500 ms frames, fading has to begin in one of the frames 1201 to 1204.
        EXPECT_LE(leftAt, 600000 + 4 * 500);
    }
}

}  // namespace
