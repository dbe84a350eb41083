// What the setup and uninstall programs beside the launcher share: where the installation
// is recorded. Both read the registry key from the page file in their own folder, so they
// write exactly the key the launcher reads.
#pragma once
#include <string>

namespace launcher {

// The `registry` key named by launcher.ini in `folder` (with its trailing '/'); empty when
// the page names none.
std::string InstallKeyOf(const std::string& folder);

// Records the game in `folder` as installed: its folder, program and uninstaller.
bool RecordInstallation(const std::string& key, const std::string& folder);
// Removes the record again.
bool RemoveInstallation(const std::string& key);

}  // namespace launcher
