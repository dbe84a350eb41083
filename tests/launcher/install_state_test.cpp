// The installation state: the registry values behind the key the page names, the disable
// flags they set, and what a click on each action starts or says.
#include <sys/stat.h>

#include "launcher_fixture.h"

#include "launcher/launcher_window.h"

namespace {

using launcher::Launcher;
using Args = std::vector<std::string>;

// Chooses which of the install, play and uninstall items get off.bmp as their inactive picture.
// The tests need the three cases because the disable flags depend on which items have a picture,
// not on the registry alone.
enum class Inactive { All, InstallOnly, None };

// Install, play, uninstall in a column, an action-7 item and a page switch beside them.
std::string Page(const std::string& registry, Inactive inactive, const std::string& next = "none") {
    // The argument says whether the item is the install item: under InstallOnly, off(true) gives
    // "off.bmp" and off(false) gives "", while All gives "off.bmp" to both.
    auto off = [&](bool install) {
        return inactive == Inactive::All || (inactive == Inactive::InstallOnly && install) ? "off.bmp" : "";
    };
    // The order matters, since Disabled takes an index into it: 0 install (action 1), 1 play
    // (action 2), 2 uninstall (action 8), then action 7 and the page switch.
    return PageText(registry,
                    {{0, 0, 20, 10, 1, "hi.bmp", off(true), "none", "", "click.wav"},
                     {0, 12, 20, 10, 2, "hi.bmp", off(false), "none", "", "click.wav"},
                     {0, 24, 20, 10, 8, "hi.bmp", off(false), "none", "", "click.wav"},
                     {30, 0, 20, 10, 7, "hi.bmp", "", "none", "", "click.wav"},
                     {30, 12, 20, 10, 5, "hi.bmp", "", next, "", ""}},
                    "bin/setup");
}
// The middles of the three rows, which start at 0, 12 and 24 and are 10 high. Any x from 0 to 19
// hits them, and the tests use 5.
constexpr int INSTALL_Y = 5, PLAY_Y = 17, UNINSTALL_Y = 29;

class InstallState : public LauncherTest {
protected:
    // The three files are executable so that the paths named by the page and the registry lead to
    // something that could be started. RecordStart takes the starts, so none of them runs.
    void SetUp() override {
        LauncherTest::SetUp();
        WritePagePictures();
        std::filesystem::create_directories(dir.path() / "bin");
        for (const char* program : {"bin/setup", "bin/game", "bin/uninstall"}) {
            Write(program, "#!/bin/false\n");
            chmod(File(program).c_str(), 0755);
        }
    }
    // Takes the "installed" line, so the caller picks that value, and appends the others. In the
    // file the parameters carry escaped quotes and read back as -arena "Big Top" $HOME;rm x. The
    // quotes, the dollar sign and the semicolon show whether the text is split into arguments
    // without a shell touching it.
    std::string Installed(const std::string& installed) const {
        return installed + "\"location\"=\"" + File("bin") + "\"\n\"executable\"=\"" + File("bin/game") +
               "\"\n\"parameters\"=\"-arena \\\"Big Top\\\" $HOME;rm x\"\n\"uninstall\"=\"" + File("bin/uninstall") +
               "\"\n\"uninstall_parameters\"=\"/quiet\"\n";
    }
    // The click's message box, as written beside the box.
    std::string Click(int x, int y) {
        // The capture spans this one click, so text written to stderr while the page was opened
        // cannot be taken for its message box.
        testing::internal::CaptureStderr();
        ClickAt(x, y);
        return testing::internal::GetCapturedStderr();
    }
    bool Disabled(int item) const { return launcher::IsItemDisabled(Launcher().items[item]); }
};

TEST_F(InstallState, EveryStateRowSetsTheFlags) {
    struct Row {
        const char* name;
        const char* registry;  // the page's key; "" names none
        std::string values;    // in the key
        Inactive inactive;
        // The order here is play, install, uninstall, not the page's order, so a new row must
        // follow the fields and not the item indexes checked below.
        bool installed, play, install, uninstall;  // the state read and the three disabled items
    } rows[] = {
        {"no registry key", "", "\"installed\"=dword:00000001\n", Inactive::All, false, true, false, true},
        {"no registry key, no inactive pictures", "", "", Inactive::None, false, false, false, false},
        {"key that does not exist", "SOFTWARE\\Missing", "", Inactive::All, false, true, false, true},
        {"installed as REG_SZ", "SOFTWARE\\Test", "\"installed\"=\"1\"\n", Inactive::All, false, true, false, true},
        {"installed 0", "SOFTWARE\\Test", "\"installed\"=dword:00000000\n", Inactive::All, false, true, false, true},
        {"installed", "SOFTWARE\\Test", "\"installed\"=dword:00000001\n", Inactive::All, true, false, true, false},
        {"installed, any non-zero", "SOFTWARE\\Test", "\"installed\"=dword:ffffffff\n", Inactive::All, true, false,
         true, false},
        {"installed, only install has a picture", "SOFTWARE\\Test", "\"installed\"=dword:00000001\n",
         Inactive::InstallOnly, true, false, false, false},
        {"not installed, only install has a picture", "SOFTWARE\\Test", "", Inactive::InstallOnly, false, true, false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Flags from the row before must go first: a page without inactive pictures leaves them as
        // they are, so the Inactive::None row would otherwise inherit them.
        launcher::ResetLauncher();
        // The values land under SOFTWARE\Test whatever key the row names. That is why the first
        // row, whose page names no key, must read as not installed although the file says
        // installed is 1.
        WriteRegistry(row.values);
        Write("launcher.ini", Page(row.registry, row.inactive));
        OpenLauncher();
        EXPECT_EQ(Launcher().install.installed != 0, row.installed);
        EXPECT_EQ(Disabled(0), row.install);
        EXPECT_EQ(Disabled(1), row.play);
        EXPECT_EQ(Disabled(2), row.uninstall);
        // TearDown destroys only the window held at the end of the test, so each row closes its
        // own and drops the messages left for it.
        platform::DestroyWindow(Launcher().window);
        platform::DiscardMessages();
    }
}

// The page has no inactive pictures, so no item is disabled and each click reaches its action.
// What happens then depends on the installed value alone.
TEST_F(InstallState, ClicksDoWhatTheStateAllows) {
    struct Row {
        const char* name;
        bool installed;
        int y;
        Args argv;  // empty: nothing started
        std::string folder;
        const char* box;
    } rows[] = {
        {"install, not installed", false, INSTALL_Y, {File("bin/setup")}, "", nullptr},
        {"play, not installed", false, PLAY_Y, {}, "", "Not Installed: Please Install the game"},
        {"uninstall, not installed", false, UNINSTALL_Y, {}, "", "Not Installed: Please Install the game"},
        {"install, installed", true, INSTALL_Y, {}, "", "Already Installed: The game is already installed."},
        {"play, installed",
         true,
         PLAY_Y,
         {File("bin/game"), "-arena", "Big Top", "$HOME;rm", "x"},
         File("bin"),
         nullptr},
        {"uninstall, installed", true, UNINSTALL_Y, {File("bin/uninstall"), "/quiet"}, "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        launcher::ResetLauncher();
        started_programs.clear();
        sounds.clear();
        WriteRegistry(row.installed ? Installed("\"installed\"=dword:00000001\n") : "");
        Write("launcher.ini", Page("SOFTWARE\\Test", Inactive::None));
        OpenLauncher();
        std::string err = Click(5, row.y);
        // The sound is expected in every row, also when the action is refused with a message box.
        EXPECT_EQ(sounds, Args{"click.wav"});
        if (row.argv.empty()) {
            EXPECT_TRUE(started_programs.empty());
        } else {
            // An assertion and not an expectation, because the next lines read element 0.
            ASSERT_EQ(started_programs.size(), 1u);
            EXPECT_EQ(started_programs[0].argv, row.argv);
            EXPECT_EQ(started_programs[0].folder, row.folder);
        }
        if (row.box) {
            EXPECT_NE(err.find(row.box), std::string::npos) << err;
        } else {
            // Both refusals contain "Installed", so one search rules out either box.
            EXPECT_EQ(err.find("Installed"), std::string::npos) << err;
        }
        platform::DestroyWindow(Launcher().window);
        platform::DiscardMessages();
    }
}

TEST_F(InstallState, ActionSevenOnlyPlaysItsSound) {
    WriteRegistry(Installed("\"installed\"=dword:00000001\n"));
    Write("launcher.ini", Page("SOFTWARE\\Test", Inactive::All));
    OpenLauncher();
    // The point lies in the action-7 item, which covers x 30 to 49 and y 0 to 9.
    std::string err = Click(35, 5);
    EXPECT_EQ(sounds, Args{"click.wav"});
    EXPECT_TRUE(started_programs.empty());
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_TRUE(platform::IsWindow(Launcher().window));
}

TEST_F(InstallState, OnlyAnInstallPictureKeepsPlayDisabledAfterTheInstallation) {
    WriteRegistry("");
    Write("launcher.ini", Page("SOFTWARE\\Test", Inactive::InstallOnly));
    OpenLauncher();
    // The install item's picture is enough to have play and uninstall disabled while nothing is
    // installed, though neither has a picture of its own.
    EXPECT_TRUE(Disabled(1));
    EXPECT_TRUE(Disabled(2));
    // The installer writes its values; the next message reads them.
    WriteRegistry(Installed("\"installed\"=dword:00000001\n"));
    // The point is outside all items, which end before x 50 and y 34, so the move changes no hover
    // and serves only as the message that makes the launcher read the registry again.
    MoveTo(60, 40);
    EXPECT_EQ(Launcher().install.installed, 1);
    EXPECT_TRUE(Disabled(1)) << "no play item with a picture resets the flags";
    EXPECT_FALSE(Disabled(0));
    // Install is not disabled, so its click still answers with a box. Play stays disabled, so its
    // click below is silent and starts nothing.
    EXPECT_NE(Click(5, INSTALL_Y).find("Already Installed: The game is already installed."), std::string::npos);
    EXPECT_TRUE(Click(5, PLAY_Y).empty());
    EXPECT_TRUE(started_programs.empty());
}

TEST_F(InstallState, TheFlagsSurviveAPageSwitch) {
    WriteRegistry("");
    Write("launcher.ini", Page("SOFTWARE\\Test", Inactive::All, "second.ini"));
    // Both pages share one layout, so item 1 is play before and after the switch and the same
    // click positions hold.
    Write("second.ini", Page("SOFTWARE\\Test", Inactive::None));
    OpenLauncher();
    EXPECT_TRUE(Disabled(1));
    ClickAt(35, 17);  // the page switch
    ASSERT_STREQ(Launcher().pagePath, "second.ini");
    EXPECT_STREQ(Launcher().items[1].inactive, "");
    EXPECT_TRUE(Disabled(1)) << "the new page has no pictures to change them";
    sounds.clear();
    EXPECT_TRUE(Click(5, PLAY_Y).empty()) << "a disabled item ignores the click";
    EXPECT_TRUE(sounds.empty());
}

}  // namespace
