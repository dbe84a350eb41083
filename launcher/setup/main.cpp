// The game's setup: records the game in this program's folder as installed, under the
// registry key the launcher's page names, so that the launcher offers Play.
#include "launcher/install_record.h"
#include "platform/system.h"

int main() {
    platform::FailWritesPastTheSizeLimit();
    return launcher::RunInstallProgram("setup", true);
}
