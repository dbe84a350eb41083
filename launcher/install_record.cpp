/*
 * Writes or deletes the registry record of an installation. RunInstallProgram takes its own
 * folder, gets the key from the launcher.ini there and hands both to RecordInstallation, or the
 * key alone to RemoveInstallation; an empty key or a failed change gives exit code 1.
 */
#include "launcher/install_record.h"

#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace launcher {

std::string InstallKeyOf(const std::string& folder) {
    char key[256] = {};
    // The file name is simply appended, so the folder must end in a slash.
    platform::GetProfileString("BaseInfo", "registry", "none", key, sizeof key, (folder + "launcher.ini").c_str());
    if (!key[0] || std::strcmp(key, "none") == 0) return {};
    return key;
}

bool RecordInstallation(const std::string& key, const std::string& folder) {
    // Slashes at the end go so that the joined paths have just one: "/games/x/" becomes "/games/x"
    // and the program "/games/x/game". A lone "/" is kept.
    std::string location = folder;
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    const char* k = key.c_str();
    // The chain stops at the first write that fails; values written before it stay in the key.
    bool ok = platform::SetRegistryString(k, "location", location.c_str()) == platform::REGISTRY_OK &&
              platform::SetRegistryString(k, "executable", (location + "/game").c_str()) == platform::REGISTRY_OK &&
              platform::SetRegistryString(k, "parameters", "") == platform::REGISTRY_OK &&
              platform::SetRegistryString(k, "uninstall", (location + "/uninstall").c_str()) == platform::REGISTRY_OK &&
              platform::SetRegistryString(k, "uninstall_parameters", "") == platform::REGISTRY_OK;
    // Marked installed last, so a record cut short never reads as an installation.
    return ok && platform::SetRegistryDword(k, "installed", 1) == platform::REGISTRY_OK;
}

bool RemoveInstallation(const std::string& key) {
    return platform::DeleteRegistryKey(key.c_str()) == platform::REGISTRY_OK;
}

int RunInstallProgram(const char* name, bool install) {
    std::string folder = platform::GetModuleFolder();
    // Without a folder the lookup would use a relative path, so it is skipped.
    std::string key = folder.empty() ? std::string() : InstallKeyOf(folder);
    if (key.empty()) {
        std::fprintf(stderr, "%s: no installation key in %slauncher.ini\n", name, folder.c_str());
        return 1;
    }
    if (!(install ? RecordInstallation(key, folder) : RemoveInstallation(key))) {
        std::fprintf(stderr, "%s: cannot change the installation record\n", name);
        return 1;
    }
    std::printf(install ? "Tavrinel is installed in %s\n" : "Tavrinel is uninstalled from %s\n", folder.c_str());
    return 0;
}

}  // namespace launcher
