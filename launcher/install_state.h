// What the launcher knows of the installation: registry values under the key the page file
// names, read again before every window message, and the disable flags they set.
#pragma once
#include <cstdint>

namespace launcher {

struct InstallState {
    char registry[256] = "none";
    int32_t installed = 0;
    char location[256] = "none";
    char executable[256] = "none";
    char parameters[256] = "none";
    char uninstall[256] = "none";
    char uninstallParameters[256] = "none";
};

// A REG_DWORD value, or the default when the key or value is missing or of another type.
int32_t ReadRegistryDword(const char* keyPath, const char* valueName, int32_t defaultValue);
// A REG_SZ value into the buffer (always terminated within it; an empty or unterminated
// value reads as its text), or the default when the key or value is missing, of another
// type or longer than the buffer. Returns the text's length. The key is always closed.
int32_t ReadRegistryString(const char* keyPath, const char* valueName, const char* defaultValue, char* buffer,
                           uint32_t size);

// Reads the page file's registry key name and every installation value into the state.
void ReadInstallState(const char* pagePath);
// Sets the disable flags from the state and the current page's items (only items with an
// inactive bitmap name change them).
void UpdateDisableFlags();

// The click's action for one item (the click sound has played). True when the item was a
// page switch, after which no further item takes the click.
bool PerformAction(int32_t item);

}  // namespace launcher
