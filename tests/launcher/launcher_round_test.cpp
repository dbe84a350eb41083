// The whole round as a player meets it, with the generated page and the real setup,
// uninstall and game programs copied into a folder of their own: the launcher starts with
// no installation, Install records it, Play starts the game in its folder, Uninstall
// removes it again.
#include "launcher_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "launcher/launcher_window.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using launcher::Launcher;

class LauncherRound : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        platform::SetProgramStarter(nullptr);  // the real programs run
        const fs::path run = TAVRINEL_RUN_DIR;
        for (const char* file : {"launcher.ini", "setup", "uninstall", "game"})
            fs::copy_file(run / file, dir.path() / file);
        fs::copy(run / "launcher_files", dir.path() / "launcher_files", fs::copy_options::recursive);
    }
    // The page's item of an action, as the generated page places it.
    const launcher::RollOver& Item(int action) {
        for (int i = 0; i < Launcher().numRollovers; ++i)
            if (Launcher().items[i].action == action) return Launcher().items[i];
        ADD_FAILURE() << "no item for action " << action;
        return Launcher().items[0];
    }
    void ClickItem(int action) {
        const launcher::RollOver& item = Item(action);
        ClickAt(item.xpos + item.width / 2, item.ypos + item.height / 2);
    }
    // The started program ends; then the pointer moves, so the launcher gets its next message.
    void WaitForThePrograms() {
        for (int i = 0; i < 20000 && platform::ReapChildren() > 0; ++i) usleep(1000);
        ASSERT_EQ(platform::ReapChildren(), 0) << "the started program did not end";
        MoveTo(5, 5);
    }
    bool Disabled(int action) { return launcher::IsItemDisabled(Item(action)); }
};

TEST_F(LauncherRound, InstallPlayUninstall) {
    OpenLauncher();
    EXPECT_EQ(Launcher().install.installed, 0);
    EXPECT_TRUE(Disabled(launcher::ACTION_PLAY));
    EXPECT_TRUE(Disabled(launcher::ACTION_UNINSTALL));
    EXPECT_FALSE(Disabled(launcher::ACTION_INSTALL));

    ClickItem(launcher::ACTION_INSTALL);
    WaitForThePrograms();
    EXPECT_EQ(Launcher().install.installed, 1);
    std::string folder = fs::canonical(dir.path()).string();
    EXPECT_EQ(std::string(Launcher().install.location), folder);
    EXPECT_EQ(std::string(Launcher().install.executable), folder + "/game");
    EXPECT_FALSE(Disabled(launcher::ACTION_PLAY));
    EXPECT_FALSE(Disabled(launcher::ACTION_UNINSTALL));
    EXPECT_TRUE(Disabled(launcher::ACTION_INSTALL));

    // The game starts in its folder: it writes its record files there as it ends (at once,
    // since none of its data lies beside it).
    ASSERT_FALSE(fs::exists(dir.path() / "player.rec"));
    ClickItem(launcher::ACTION_PLAY);
    WaitForThePrograms();
    EXPECT_TRUE(fs::exists(dir.path() / "player.rec"));
    EXPECT_TRUE(fs::exists(dir.path() / "keyboard.rec"));

    ClickItem(launcher::ACTION_UNINSTALL);
    WaitForThePrograms();
    EXPECT_EQ(Launcher().install.installed, 0);
    EXPECT_STREQ(Launcher().install.location, "none");
    EXPECT_TRUE(Disabled(launcher::ACTION_PLAY));
    EXPECT_FALSE(Disabled(launcher::ACTION_INSTALL));
    platform::RegistryKey key = platform::OpenRegistryKey("SOFTWARE\\Tavrinel");
    EXPECT_EQ(key, nullptr) << "the installation record is gone";
    platform::CloseRegistryKey(key);

    // Quit ends the launcher.
    const launcher::RollOver& quit = Item(launcher::ACTION_EXIT);
    EXPECT_FALSE(ClickAt(quit.xpos + 3, quit.ypos + 3));
}

}  // namespace
