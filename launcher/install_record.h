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

// The setup (install) or uninstall program: records or removes the installation of the
// folder the program lies in; its exit code.
int RunInstallProgram(const char* name, bool install);

}  // namespace launcher
