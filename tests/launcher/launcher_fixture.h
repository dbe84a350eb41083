// Pages, pictures and sounds for the launcher tests, written into a fresh folder that is the
// working folder while a test runs, with the registry file kept there too. Program starts
// are recorded instead of made unless a test asks for real ones.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "launcher/launcher_page.h"
#include "platform/process.h"
#include "tools/lib/picture.h"

struct PageItem {
    int x = 0, y = 0, w = 0, h = 0;
    int action = 0;
    std::string image, inactive, actionString, over, click;
};

// A page file's text: BaseInfo with the given registry key ("" leaves the key out) and
// items, then their sections.
std::string PageText(const std::string& registry, const std::vector<PageItem>& items, const std::string& setup = "none",
                     const std::string& background = "back.bmp");

void WriteSolidBmp(const std::string& path, int width, int height, content::Rgba colour);
void WriteBlip(const std::string& path, float hz);

struct StartedProgram {
    std::vector<std::string> argv;
    std::string folder;
};
extern std::vector<StartedProgram> started_programs;

class LauncherTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string File(const std::string& name) const { return dir.File(name); }
    void Write(const std::string& name, const std::string& text) const { WriteWholeFile(dir.File(name), text); }
    // back.bmp (64 x 48), hi.bmp and off.bmp (20 x 10) in three solid colours, click.wav.
    void WritePagePictures() const;
    // Writes the registry file in its text form.
    void WriteRegistry(const std::string& values) const;

    // The window on ./launcher.ini, as the program makes it.
    void OpenLauncher();
    // Mouse events as the display delivers them to the window, then the launcher's turn.
    void MoveTo(int x, int y);
    bool ClickAt(int x, int y);
    // The launcher takes whatever waits; false once it has quit.
    bool Pump();

    TempDir dir;
    ScopedWorkingDir* cwd = nullptr;
    std::vector<std::string> sounds;
};
