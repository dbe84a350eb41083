// The game's uninstaller: removes the installation record that setup wrote (the game's
// files stay where they are).
#include <cstdio>

#include "launcher/install_record.h"
#include "platform/system.h"

int main() {
    std::string folder = platform::GetModuleFolder();
    std::string key = folder.empty() ? std::string() : launcher::InstallKeyOf(folder);
    if (key.empty()) {
        std::fprintf(stderr, "uninstall: no installation key in %slauncher.ini\n", folder.c_str());
        return 1;
    }
    if (!launcher::RemoveInstallation(key)) {
        std::fprintf(stderr, "uninstall: cannot remove the installation record\n");
        return 1;
    }
    std::printf("Tavrinel is uninstalled\n");
    return 0;
}
