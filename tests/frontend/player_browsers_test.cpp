// The character browser and the review of human players on the recording device: paging
// with wrap-around through the records of one kind in score order, the details of a page,
// one page per press, "Back" and the fallbacks, the notice without human players, and the
// pool page given back however the loop ended.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/mesh_object.h"
#include "frontend/character_browser_screen.h"
#include "frontend/game_state.h"
#include "frontend/review_players_screen.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "page_probe.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

constexpr int START = 3000 / ScreenTest::FRAME_MS;
enum Button { NEXT, PREVIOUS, BACK };
// Indexed by Button, so the order here and in the next array must follow the enum: PREVIOUS is 1
// and gives (540, 180).
constexpr int BUTTON_X[3] = {540, 540, 585};
constexpr int BUTTON_Y[3] = {280, 180, 40};

struct PlayerBrowsers : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        // The pool outlives a test. A page still taken from an earlier one would make two with the
        // new page, and PageText then returns an empty string.
        DrainTextEffectPool(clock);
    }
    // Clicks the buttons one after another, 20 frames apart from 3 s on, and reads the page
    // 10 frames after each click (and once before the first). The screen is ended by a quit
    // after the last click unless it leaves by itself.
    Visit Page(MenuScreen& screen, const std::vector<Button>& clicks, std::vector<std::string>* pages,
               std::function<void(int)> extra = nullptr) {
        return RunScreen(screen, [&](int frame) {
            if (extra) extra(frame);
            // k is the click being played and at the frame within its 20: START + 47 gives k 2 and
            // at 7. Before START both can be negative, which is why the check below returns before
            // clicks is indexed.
            const int k = (frame - START) / 20, at = (frame - START) % 20;
            // This read stands before the START check because its frame lies before START; with n
            // clicks carried through, pages ends up with n + 1 entries.
            if (frame == START - 10 && pages) pages->push_back(PageText());
            if (frame < START || k > int(clicks.size())) return;
            // The slot after the last click holds the quit: at START + 40 after two clicks, at
            // START itself when there are none.
            if (k == int(clicks.size())) {
                if (at == 0) platform::PostQuitMessage(0);
                return;
            }
            const Button b = clicks[size_t(k)];
            if (at == 0) Press(BUTTON_X[b], BUTTON_Y[b]);
            if (at == 2) ReleaseButton(BUTTON_X[b], BUTTON_Y[b]);
            if (at == 10 && pages) pages->push_back(PageText());
        });
    }
    // The nickname a page starts with (the nickname is laid out first).
    static std::string Nick(const std::string& page, const std::map<std::string, int>& known) {
        // rfind with position 0 tests just the start of the page. A page that starts with no known
        // name returns "?" and its first 12 characters, so a failed comparison shows what was
        // there.
        for (const auto& [name, unused] : known)
            if (page.rfind(name, 0) == 0) return name;
        return "?" + page.substr(0, 12);
    }
    // Nicks compares against these keys; the values are not read. A test must fill the map before
    // it calls Nicks, or each page comes back with the "?".
    std::map<std::string, int> names;
    std::vector<std::string> Nicks(const std::vector<std::string>& pages) {
        std::vector<std::string> out;
        for (const std::string& p : pages) out.push_back(Nick(p, names));
        return out;
    }
    // Five records, the best first once sorted: humans among the built-in characters, the
    // best of all a human.
    void MixedStore() {
        // Dan is the one record with his details filled in, so his page tests values and the
        // others' pages test bare labels. His score of 30 puts him between Bob's 50 and Eve's 10
        // among the built-in characters.
        PlayerRecord dan = Player("Dan", false, 30, 2);
        dan.age = 27;
        SetRecordText(dan.height, "5ft 11");
        dan.weight = 160;
        SetRecordText(dan.style, "Sniper");
        SetRecordText(dan.shooting, "Good");
        SetRecordText(dan.tactics, "Average");
        SetRecordText(dan.attitude, "Poor");
        SetRecordText(dan.fitness, "Good");
        // Stored out of score order: the screen sorts.
        LoadRecords(GetPlayerStore(), folder.dir, "player.rec",
                    std::vector<PlayerRecord>{Player("Eve", false, 10, 3), dan, Player("Bob", false, 50, 1),
                                              Player("Cid", true, 40), Player("Ace", true, 100)});
        names = {{"Ace", 0}, {"Bob", 0}, {"Cid", 0}, {"Dan", 0}, {"Eve", 0}};
    }
};

TEST_F(PlayerBrowsers, TheBrowserPagesThroughTheBuiltInCharactersWithWrapAroundSkippingHumans) {
    MixedStore();
    CharacterBrowserScreen screen;
    std::vector<std::string> pages;
    // Seven clicks give eight pages. The third NEXT wraps from Eve to Bob and the first PREVIOUS
    // wraps back to Eve; the last PREVIOUS wraps once more.
    Visit visit = Page(screen, {NEXT, NEXT, NEXT, PREVIOUS, PREVIOUS, PREVIOUS, PREVIOUS}, &pages);
    EXPECT_EQ(visit.code, GAMESTATE_IDLE) << "ended by the quit, without a choice";
    // Ace and Cid are human; Ace scores best and is still never shown.
    EXPECT_EQ(Nicks(pages), (std::vector<std::string>{"Bob", "Dan", "Eve", "Bob", "Eve", "Dan", "Bob", "Eve"}));
    // Ace was written fifth, so index 0 holds him only after the sort has moved him there.
    EXPECT_EQ(std::string(GetPlayerStore().Get(0)->nickname), "Ace") << "the store itself is left sorted";
}

TEST_F(PlayerBrowsers, ACharacterPageShowsTheRecordsDetails) {
    MixedStore();
    CharacterBrowserScreen screen;
    std::vector<std::string> pages;
    Page(screen, {NEXT, NEXT}, &pages);
    ASSERT_EQ(pages.size(), 3u);
    // The text has no separators: nickname first, then each label followed directly by its value.
    // An empty text leaves its label bare, as in Height:, while a number that was not set reads 0,
    // as in Age:0.
    EXPECT_EQ(pages[0],
              "BobName:Bob FullnameAge:0Height:Weight:0Style:Motto:Paint firstShooting:Tactics:Attitude:"
              "Fitness:Description:About Bob");
    EXPECT_EQ(pages[1],
              "DanName:Dan FullnameAge:27Height:5ft 11Weight:160Style:SniperMotto:Paint first"
              "Shooting:GoodTactics:AverageAttitude:PoorFitness:GoodDescription:About Dan")
        << "the middle record";
    EXPECT_EQ(pages[2].substr(0, 3), "Eve") << "the last record";
}

TEST_F(PlayerBrowsers, OnlyTheShownRecordsModelIsDrawn) {
    MixedStore();
    CharacterBrowserScreen screen;
    std::vector<std::vector<bool>> shown;
    Page(screen, {NEXT}, nullptr, [&](int frame) {
        if (frame != START - 10 && frame != START + 10) return;
        std::vector<bool> visible;
        for (Icon3D* icon : screen.modelIcons) visible.push_back(!(icon->GetObject()->flags & NODEFLAG_HIDDEN));
        shown.push_back(visible);
    });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<bool>{false, true, false, false})) << "Bob's model 1";
    EXPECT_EQ(shown[1], (std::vector<bool>{false, false, true, false})) << "Dan's model 2";
}

TEST_F(PlayerBrowsers, AModelNumberOutsideTheFourShowsNoModel) {
    PlayerRecord odd = Player("Odd", false, 10, 0);
    odd.model = 200;  // a damaged file
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec", std::vector<PlayerRecord>{odd});
    CharacterBrowserScreen screen;
    // Starts at -1 so that the test fails, rather than finding 0, if the frame that counts the
    // models is not reached.
    int visible = -1;
    std::vector<std::string> pages;
    Page(screen, {}, &pages, [&](int frame) {
        if (frame != START - 10) return;
        visible = 0;
        for (Icon3D* icon : screen.modelIcons) visible += (icon->GetObject()->flags & NODEFLAG_HIDDEN) ? 0 : 1;
    });
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(pages.at(0).substr(0, 3), "Odd") << "the page itself is shown";
}

TEST_F(PlayerBrowsers, AStoreWithoutBuiltInCharactersKeepsItsPageOnPaging) {
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec",
                std::vector<PlayerRecord>{Player("Ace", true, 100), Player("Cid", true, 40)});
    names = {{"Ace", 0}, {"Cid", 0}};
    CharacterBrowserScreen screen;
    std::vector<std::string> pages;
    // The page opens on Ace, the first record, although he is human. Paging finds no built-in
    // character in either direction, so it must come to rest where it was.
    Page(screen, {NEXT, PREVIOUS}, &pages);
    EXPECT_EQ(Nicks(pages), (std::vector<std::string>{"Ace", "Ace", "Ace"}));
}

TEST_F(PlayerBrowsers, HoldingNextPagesOnceUntilTheButtonIsReleased) {
    MixedStore();
    CharacterBrowserScreen screen;
    std::vector<std::string> pages;
    RunScreen(screen, [&](int frame) {
        if (frame == START) Press(540, 280);
        // Thirty frames with the button held have turned one page, Bob to Dan.
        if (frame == START + 30) pages.push_back(PageText());
        if (frame == START + 31) ReleaseButton(540, 280);
        if (frame == START + 33) Press(540, 280);
        if (frame == START + 40) pages.push_back(PageText());
        if (frame == START + 41) MoveTo(400, 280);  // off the icon and back, still held
        if (frame == START + 43) MoveTo(540, 280);
        // Leaving the icon arms it again just as a release does: the return at START + 43 turns
        // Eve to Bob, although the button stayed down since START + 33.
        if (frame == START + 50) pages.push_back(PageText());
        if (frame == START + 51) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(Nicks(pages), (std::vector<std::string>{"Dan", "Eve", "Bob"}));
}

TEST_F(PlayerBrowsers, PagingDuringTheFadeOutWorksAndItsPageGoesBackToThePool) {
    MixedStore();
    CharacterBrowserScreen screen;
    std::string lastPage;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == START) Press(585, 40);
        if (frame == START + 2) ReleaseButton(585, 40);
        // Early in the fade-out, while the shrinking buttons still cover their places.
        if (frame == START + 3) Press(540, 280);
        if (frame == START + 5) ReleaseButton(540, 280);
        // Read while the fade-out still runs; once the visit is over the page has gone back and
        // PageText would return an empty string.
        if (frame == START + 14) lastPage = PageText();
    });
    EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
    EXPECT_EQ(lastPage.substr(0, 3), "Dan") << "paged after Back";
    EXPECT_EQ(TakenPoolEffects(), 0) << "no page left taken for the next screen";
}

TEST_F(PlayerBrowsers, AQuitGivesThePageBackToThePool) {
    MixedStore();
    CharacterBrowserScreen browser;
    // With no clicks the quit comes at START, while a page is up and no choice was made, so the
    // code is the screen's fallback: GAMESTATE_IDLE here, GAMESTATE_MAINMENU for the review.
    EXPECT_EQ(Page(browser, {}, nullptr).code, GAMESTATE_IDLE);
    EXPECT_EQ(TakenPoolEffects(), 0);
    ReviewPlayersScreen review;
    EXPECT_EQ(Page(review, {}, nullptr).code, GAMESTATE_MAINMENU) << "a quit leads to the main menu";
    EXPECT_EQ(TakenPoolEffects(), 0);
}

TEST_F(PlayerBrowsers, IdleScreensLeaveAfter120Seconds) {
    MixedStore();
    CharacterBrowserScreen browser;
    Visit visit = RunScreen(browser);
    EXPECT_EQ(visit.code, GAMESTATE_IDLE);
    EXPECT_GT(visit.FirstFadingFrame() * FRAME_MS, SCREEN_IDLE_MS);
    EXPECT_LE(visit.FirstFadingFrame() * FRAME_MS, SCREEN_IDLE_MS + 6 * FRAME_MS);
    ReviewPlayersScreen review;
    visit = RunScreen(review);
    EXPECT_EQ(visit.code, GAMESTATE_MAINMENU);
    EXPECT_GT(visit.FirstFadingFrame() * FRAME_MS, SCREEN_IDLE_MS);
    EXPECT_EQ(TakenPoolEffects(), 0);
}

TEST_F(PlayerBrowsers, BackReturnsToEachMenu) {
    MixedStore();
    CharacterBrowserScreen browser;
    // Page posts its quit 20 frames after the press. Should the fade-out still be running then,
    // the code already chosen by Back stands.
    EXPECT_EQ(Page(browser, {BACK}, nullptr).code, GAMESTATE_RESEARCH);
    ReviewPlayersScreen review;
    EXPECT_EQ(Page(review, {BACK}, nullptr).code, GAMESTATE_STATISTICS);
}

TEST_F(PlayerBrowsers, TheReviewPagesThroughTheHumanPlayersInScoreOrder) {
    MixedStore();
    ReviewPlayersScreen screen;
    std::vector<std::string> pages;
    // With two humans each paging step swaps them: the second NEXT wraps from Cid to Ace, and
    // PREVIOUS wraps from Ace back to Cid.
    Page(screen, {NEXT, NEXT, PREVIOUS}, &pages);
    EXPECT_EQ(Nicks(pages), (std::vector<std::string>{"Ace", "Cid", "Ace", "Cid"}));
    EXPECT_EQ(pages[0], "AceName:Ace FullnameMotto:Paint firstGames Played:3Scored For:100Scored Against:1");
}

TEST_F(PlayerBrowsers, TheReviewWithOneHumanShowsThemAgainOnPaging) {
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec",
                std::vector<PlayerRecord>{Player("Bob", false, 50), Player("Cid", true, 4, 3)});
    names = {{"Bob", 0}, {"Cid", 0}};
    ReviewPlayersScreen screen;
    std::vector<std::string> pages;
    std::vector<bool> female2;
    Page(screen, {NEXT, PREVIOUS}, &pages, [&](int frame) {
        // Read ten frames after the first NEXT, so it shows that model 3 is still visible once
        // paging has come round to the same record.
        if (frame == START + 10) female2.push_back(!(screen.modelIcons[3]->GetObject()->flags & NODEFLAG_HIDDEN));
    });
    EXPECT_EQ(Nicks(pages), (std::vector<std::string>{"Cid", "Cid", "Cid"}));
    EXPECT_EQ(female2, std::vector<bool>{true});
}

TEST_F(PlayerBrowsers, TheReviewWithoutHumansShowsTheNoticeAndNoModelOrPaging) {
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec",
                std::vector<PlayerRecord>{Player("Bob", false, 50), Player("Dan", false, 30)});
    ReviewPlayersScreen screen;
    std::vector<std::string> pages;
    int visibleModels = -1;
    bool pagingLaunched = true;
    Visit visit = Page(screen, {NEXT, PREVIOUS, BACK}, &pages, [&](int frame) {
        if (frame != START - 10) return;
        visibleModels = 0;
        for (Icon3D* icon : screen.modelIcons) visibleModels += (icon->GetObject()->flags & NODEFLAG_HIDDEN) ? 0 : 1;
        // A negative progress means the icon is idle, so false needs both paging icons to be idle
        // ten frames before the first click.
        pagingLaunched = screen.plusIcon->progress >= 0 || screen.minusIcon->progress >= 0;
    });
    EXPECT_EQ(visit.code, GAMESTATE_STATISTICS) << "Back still works";
    EXPECT_EQ(pages.at(0), "Register emptyNo human players have been created yet");
    // Entry 2 is read at START + 30, after both NEXT and PREVIOUS have been pressed.
    EXPECT_EQ(pages.at(2), pages.at(0)) << "Next and Previous do nothing";
    EXPECT_EQ(visibleModels, 0);
    EXPECT_FALSE(pagingLaunched);
}

}  // namespace
