// The game's uninstaller: removes the installation record that setup wrote (the game's
// files stay where they are).
#include "launcher/install_record.h"

int main() { return launcher::RunInstallProgram("uninstall", false); }
