// The game's uninstaller: removes the installation record that setup wrote (the game's
// files stay where they are).
#include "launcher/install_record.h"
#include "platform/system.h"

int main() {
    platform::FailWritesPastTheSizeLimit();
    return launcher::RunInstallProgram("uninstall", false);
}
