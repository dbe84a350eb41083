/*
 * Copies the installation record from the registry into the launcher's shared state and acts on
 * menu items according to it. UpdateDisableFlags and PerformAction look at that copy and not at
 * the registry, so ReadInstallState has to run first and again after the record changes. The
 * registry readers give the caller's default when the key is missing, the query fails or the type
 * is wrong.
 */
#include "launcher/install_state.h"

#include <cstdio>
#include <cstring>

#include "launcher/launcher_page.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace launcher {

namespace {

int32_t CopyDefault(const char* defaultValue, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    std::snprintf(buffer, size, "%s", defaultValue ? defaultValue : "");
    // Counts what was stored, since snprintf would return the length before the cut.
    return int32_t(std::strlen(buffer));
}

}  // namespace

int32_t ReadRegistryDword(const char* keyPath, const char* valueName, int32_t defaultValue) {
    platform::RegistryKey key = platform::OpenRegistryKey(keyPath);
    if (!key) return defaultValue;
    uint8_t bytes[4] = {};
    uint32_t type = 0, size = sizeof bytes;
    int32_t result = platform::QueryRegistryValue(key, valueName, &type, bytes, &size);
    platform::CloseRegistryKey(key);
    if (result != platform::REGISTRY_OK || type != platform::REG_DWORD) return defaultValue;
    // The lowest byte comes first, so 00 01 00 00 reads as 256 on any host. The casts keep the top
    // byte from being shifted into a sign bit.
    return int32_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                   (uint32_t(bytes[3]) << 24));
}

int32_t ReadRegistryString(const char* keyPath, const char* valueName, const char* defaultValue, char* buffer,
                           uint32_t size) {
    if (!buffer || size == 0) return 0;
    platform::RegistryKey key = platform::OpenRegistryKey(keyPath);
    if (!key) return CopyDefault(defaultValue, buffer, size);
    // Goes in as the room in the buffer and is used afterwards as the length of the value.
    uint32_t type = 0, bytes = size;
    int32_t result = platform::QueryRegistryValue(key, valueName, &type, reinterpret_cast<uint8_t*>(buffer), &bytes);
    // Closed on every road: this runs before every window message.
    platform::CloseRegistryKey(key);
    // The default also overwrites whatever a failed query or a value of another type left in the
    // buffer.
    if (result != platform::REGISTRY_OK || type != platform::REG_SZ) return CopyDefault(defaultValue, buffer, size);
    // The stored bytes need not end in a zero (or be there at all): the text ends at the
    // first zero, at the value's end, or one short of the buffer's end.
    size_t length = strnlen(buffer, bytes);
    // A value that fills a 256-byte buffer without a zero has length 256; it is cut to 255 to make
    // room for the terminator.
    if (length >= size) length = size - 1;
    buffer[length] = '\0';
    return int32_t(length);
}

void ReadInstallState(const char* pagePath) {
    InstallState& s = Launcher().install;
    // Comes first because the reads below use this string as their key.
    platform::GetProfileString("BaseInfo", "registry", "none", s.registry, sizeof s.registry, pagePath);
    // The default of 0 makes a missing record count as not installed.
    s.installed = ReadRegistryDword(s.registry, "installed", 0);
    ReadRegistryString(s.registry, "location", "none", s.location, sizeof s.location);
    ReadRegistryString(s.registry, "executable", "none", s.executable, sizeof s.executable);
    ReadRegistryString(s.registry, "parameters", "none", s.parameters, sizeof s.parameters);
    ReadRegistryString(s.registry, "uninstall", "none", s.uninstall, sizeof s.uninstall);
    ReadRegistryString(s.registry, "uninstall_parameters", "none", s.uninstallParameters, sizeof s.uninstallParameters);
}

void UpdateDisableFlags() {
    LauncherState& state = Launcher();
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        const RollOver& item = state.items[i];
        // An item with an empty inactive string has no say in the flags.
        if (!item.inactive[0]) continue;
        // One matching item sets all three flags together. A page with neither a play item while
        // installed nor an install item while not installed leaves them as they were.
        if (state.install.installed && item.action == ACTION_PLAY) {
            state.playDisabled = 0;
            state.installDisabled = 1;
            state.uninstallDisabled = 0;
        } else if (!state.install.installed && item.action == ACTION_INSTALL) {
            state.playDisabled = 1;
            state.installDisabled = 0;
            state.uninstallDisabled = 1;
        }
    }
}

// Runs the action of the item at index and returns true just for a page change, after which the
// items may be different ones. A bad index does nothing and gives false.
bool PerformAction(int32_t index) {
    LauncherState& state = Launcher();
    if (index < 0 || index >= state.numRollovers) return false;
    RollOver& item = state.items[index];
    const InstallState& install = state.install;
    switch (item.action) {
        case ACTION_INSTALL:
            // The installed flag picks between a message and the setup program. Setup comes from
            // the launcher state, while play and uninstall use paths from the record.
            if (install.installed)
                platform::ShowMessageBox("The game is already installed.", "Already Installed");
            else
                platform::ShellOpen(state.setup, nullptr, nullptr);
            return false;
        case ACTION_PLAY:
            if (install.installed)
                platform::ShellOpen(install.executable, install.parameters, install.location);
            else
                platform::ShowMessageBox("Please Install the game", "Not Installed");
            return false;
        case ACTION_OPEN: platform::ShellOpen(item.actionString, nullptr, nullptr); return false;
        case ACTION_EXIT:
            platform::DestroyWindow(state.window);
            FreePageBitmaps();
            return false;
        case ACTION_PAGE: {
            // The name is copied out before the page is replaced, because item lies in the shared
            // launcher state. The copy takes 256 bytes whatever the text length, so actionString
            // must be at least that large.
            char next[256];
            std::memcpy(next, item.actionString, sizeof next);
            FreePageBitmaps();
            LoadLauncherPage(next);
            return true;
        }
        case ACTION_UNINSTALL:
            // The uninstaller gets its recorded parameters but, unlike the game, no folder.
            if (install.installed)
                platform::ShellOpen(install.uninstall, install.uninstallParameters, nullptr);
            else
                platform::ShowMessageBox("Please Install the game", "Not Installed");
            return false;
        default: return false;  // nothing beyond the click sound
    }
}

}  // namespace launcher
