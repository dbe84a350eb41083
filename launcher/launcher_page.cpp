/*
 * Loads a launcher page into the one process-wide state, releases it again, and answers whether a
 * point hits an item and whether that item is disabled. Loading overwrites the bitmap handles
 * without deleting them, so FreePageBitmaps must run before another page replaces a loaded one.
 * Items past numRollovers can still hold an earlier page's text, so readers must stop at that
 * count.
 */
#include "launcher/launcher_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bitmap_file.h"
#include "platform/profile.h"

namespace launcher {

namespace {

constexpr const char* BASE = "BaseInfo";

}  // namespace

LauncherState& Launcher() {
    static LauncherState state;
    return state;
}

void ResetLauncher() {
    LauncherState& state = Launcher();
    // Bitmaps and players are released while the state still points at them; the assignment at the
    // end only overwrites raw pointers and would leak them.
    FreePageBitmaps();
    delete state.music;
    delete state.hover;
    delete state.click;
    state = LauncherState{};
}

void LoadLauncherPage(const char* path) {
    LauncherState& state = Launcher();
    // The path may be an item's action string, which the load overwrites: copy it first.
    char page[256] = {};
    std::snprintf(page, sizeof page, "%s", path ? path : "");
    std::memcpy(state.pagePath, page, sizeof page);

    // The records hold ten items; a page asking for more shows its first ten.
    state.numRollovers = std::clamp(platform::GetProfileInt(BASE, "num_rollovers", 0, page), 0, MAX_ROLLOVERS);
    state.width = platform::GetProfileInt(BASE, "width", 640, page);
    state.height = platform::GetProfileInt(BASE, "height", 480, page);
    char background[256];
    platform::GetProfileString(BASE, "Background", "none", background, sizeof background, page);
    platform::GetProfileString(BASE, "setup", "none", state.setup, sizeof state.setup, page);
    state.background = platform::LoadBitmapFile(background);

    for (int32_t n = 1; n <= state.numRollovers; ++n) {
        char section[32];
        // Sections count from 1 and the array from 0: RollOver1 fills items[0], and RollOver10
        // fills items[9].
        std::snprintf(section, sizeof section, "RollOver%d", n);
        RollOver& item = state.items[n - 1];
        platform::GetProfileString(section, "image", "none", item.image, sizeof item.image, page);
        platform::GetProfileString(section, "inactive", "", item.inactive, sizeof item.inactive, page);
        item.width = platform::GetProfileInt(section, "width", 0, page);
        item.height = platform::GetProfileInt(section, "height", 0, page);
        item.xpos = platform::GetProfileInt(section, "xpos", 0, page);
        item.ypos = platform::GetProfileInt(section, "ypos", 0, page);
        // A missing action becomes 0, which matches none of the actions, so IsItemDisabled is
        // false for it.
        item.action = platform::GetProfileInt(section, "action", 0, page);
        platform::GetProfileString(section, "action_string", "none", item.actionString, sizeof item.actionString, page);
        platform::GetProfileString(section, "mouseover_sfx", "", item.mouseOverSfx, sizeof item.mouseOverSfx, page);
        platform::GetProfileString(section, "mouseclick_sfx", "", item.mouseClickSfx, sizeof item.mouseClickSfx, page);
        item.imageBitmap = platform::LoadBitmapFile(item.image);
        // An empty name skips the load; the null handle makes painting draw nothing for the
        // disabled item.
        item.inactiveBitmap = item.inactive[0] ? platform::LoadBitmapFile(item.inactive) : nullptr;
    }
    // Takes the local copy because path may point into an action string that the loop has just
    // replaced.
    ReadInstallState(page);
}

void FreePageBitmaps() {
    LauncherState& state = Launcher();
    if (state.background) platform::DeleteBitmap(state.background);
    state.background = nullptr;
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        RollOver& item = state.items[i];
        if (item.imageBitmap) platform::DeleteBitmap(item.imageBitmap);
        if (item.inactiveBitmap) platform::DeleteBitmap(item.inactiveBitmap);
        item.imageBitmap = item.inactiveBitmap = nullptr;
    }
    // Cleared only after the loop, which needs the old count; a second call then finds nothing to
    // delete.
    state.numRollovers = 0;
    // The highlighted item belonged to the page that is gone.
    state.hoverItem = -1;
}

// With xpos 10 and width 5, x from 11 to 14 is inside; a width of 1 or less contains no point.
bool ItemContains(const RollOver& item, int32_t x, int32_t y) {
    // Wide arithmetic: the rectangle comes from the page file as it is.
    return int64_t(item.xpos) < x && int64_t(x) < int64_t(item.xpos) + item.width && int64_t(item.ypos) < y &&
           int64_t(y) < int64_t(item.ypos) + item.height;
}

bool IsItemDisabled(const RollOver& item) {
    const LauncherState& state = Launcher();
    return (item.action == ACTION_PLAY && state.playDisabled) ||
           (item.action == ACTION_INSTALL && state.installDisabled) ||
           (item.action == ACTION_UNINSTALL && state.uninstallDisabled);
}

}  // namespace launcher
