/*
 * Drives the launcher through its real message path and collects what it does. A test first writes
 * its pictures, registry values and page, then calls OpenLauncher, which needs launcher.ini in
 * place. MoveTo and ClickAt then queue SDL events and Pump lets the launcher handle them. Starts
 * end up in started_programs and sounds in the fixture's list, through hooks that SetUp installs
 * and TearDown removes.
 */
#include "launcher_fixture.h"

#include <SDL.h>
#include <stdlib.h>

#include "launcher/launcher_window.h"
#include "launcher/sound_player.h"
#include "platform/messages.h"
#include "platform/sdl_window.h"
#include "tools/lib/picture_codecs.h"
#include "tools/lib/wav_file.h"

#include <cmath>

// Global because RecordStart is a plain function with no fixture to reach. SetUp empties it, and a
// test with several rounds must do so itself.
std::vector<StartedProgram> started_programs;

namespace {

int32_t RecordStart(const std::vector<std::string>& argv, const std::string& folder) {
    started_programs.push_back({argv, folder});
    return 4242;
}

// The window ID ties the event to the launcher's window, so that window must be open. A failed
// assertion leaves only this helper, and the caller carries on.
void PushMouse(uint32_t type, int x, int y) {
    SDL_Window* window = platform::GetSdlWindow(launcher::Launcher().window);
    ASSERT_NE(window, nullptr);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace

std::string PageText(const std::string& registry, const std::vector<PageItem>& items, const std::string& setup,
                     const std::string& background) {
    std::string text = "[BaseInfo]\n";
    if (!registry.empty()) text += "registry=" + registry + "\n";
    text += "num_rollovers=" + std::to_string(items.size()) + "\nwidth=64\nheight=48\n";
    text += "Background=" + background + "\nsetup=" + setup + "\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const PageItem& it = items[i];
        // Sections count from 1 while the items count from 0: items[0] becomes RollOver1.
        text += "[RollOver" + std::to_string(i + 1) + "]\n";
        text += "image=" + it.image + "\ninactive=" + it.inactive + "\n";
        text += "xpos=" + std::to_string(it.x) + "\nypos=" + std::to_string(it.y) + "\n";
        text += "width=" + std::to_string(it.w) + "\nheight=" + std::to_string(it.h) + "\n";
        text += "action=" + std::to_string(it.action) + "\naction_string=" + it.actionString + "\n";
        text += "mouseover_sfx=" + it.over + "\nmouseclick_sfx=" + it.click + "\n";
    }
    return text;
}

void WriteSolidBmp(const std::string& path, int width, int height, content::Rgba colour) {
    content::Picture picture(width, height, colour);
    WriteWholeFile(path, content::EncodeBmp(picture));
}

void WriteBlip(const std::string& path, float hz) {
    // 2205 samples at 22050 per second last a tenth of a second. The factor 6.2831853 is two pi,
    // and 0.5 keeps the peaks at half of full scale.
    std::vector<float> samples(2205);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(6.2831853f * hz * float(i) / 22050.0f);
    WriteWholeFile(path, content::EncodeWav(samples, 22050));
}

void LauncherTest::SetUp() {
    cwd = new ScopedWorkingDir(dir.path());
    setenv("TAVRINEL_REGISTRY", dir.File("registry.reg").c_str(), 1);
    launcher::ResetLauncher();
    platform::DiscardMessages();
    started_programs.clear();
    platform::SetProgramStarter(RecordStart);
    launcher::SetSoundTrace(&sounds);
}

void LauncherTest::TearDown() {
    // The window goes before the reset, because its handle is kept in the state being reset.
    launcher::LauncherState& state = launcher::Launcher();
    if (platform::IsWindow(state.window)) platform::DestroyWindow(state.window);
    launcher::ResetLauncher();
    platform::DiscardMessages();
    platform::SetProgramStarter(nullptr);
    // The list belongs to the fixture and dies with it, so the launcher must not keep a pointer to
    // it.
    launcher::SetSoundTrace(nullptr);
    delete cwd;
}

void LauncherTest::WritePagePictures() const {
    WriteSolidBmp(File("back.bmp"), 64, 48, {10, 20, 30, 255});
    WriteSolidBmp(File("hi.bmp"), 20, 10, {200, 0, 0, 255});
    WriteSolidBmp(File("off.bmp"), 20, 10, {90, 90, 90, 255});
    WriteBlip(File("click.wav"), 880);
}

// All values go under the one key SOFTWARE\Test. An empty string leaves the key there without
// values.
void LauncherTest::WriteRegistry(const std::string& values) const {
    // Beside the file, then renamed over it, as the installer writes: a rewrite in place of
    // the same length within one tick of the file clock would look unchanged.
    Write("registry.reg.new", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" + values);
    // Both names are in one folder, so the rename swaps the file in one step and a reader finds
    // either the old text or the new, never half of it.
    std::filesystem::rename(File("registry.reg.new"), File("registry.reg"));
}

void LauncherTest::OpenLauncher() {
    ASSERT_TRUE(launcher::RegisterLauncherClass());
    ASSERT_TRUE(launcher::CreateLauncherWindow());
    Pump();
}

void LauncherTest::MoveTo(int x, int y) {
    PushMouse(SDL_MOUSEMOTION, x, y);
    Pump();
}

// The motion comes first, so the pointer is over the item before the button goes down. One Pump
// then handles all three events, and its false tells that the click ended the launcher.
bool LauncherTest::ClickAt(int x, int y) {
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    return Pump();
}

// The exit code is dropped; callers learn only whether the launcher still runs.
bool LauncherTest::Pump() {
    int32_t code = 0;
    return launcher::PumpLauncherMessages(&code);
}
