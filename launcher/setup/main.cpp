// The game's setup: records the game in this program's folder as installed, under the
// registry key the launcher's page names, so that the launcher offers Play.
#include <cstdio>

#include "launcher/install_record.h"
#include "platform/system.h"

int main() {
    std::string folder = platform::GetModuleFolder();
    std::string key = folder.empty() ? std::string() : launcher::InstallKeyOf(folder);
    if (key.empty()) {
        std::fprintf(stderr, "setup: no installation key in %slauncher.ini\n", folder.c_str());
        return 1;
    }
    if (!launcher::RecordInstallation(key, folder)) {
        std::fprintf(stderr, "setup: cannot write the installation record\n");
        return 1;
    }
    std::printf("Tavrinel is installed in %s\n", folder.c_str());
    return 0;
}
