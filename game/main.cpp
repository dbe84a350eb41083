#include <cstdlib>
#include <new>

#include "game/application.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "support/system_info.h"

namespace {
// Made once and kept for the whole run.
SystemInfo* system_info = nullptr;
}  // namespace

int main(int argc, char** argv) {
    platform::FailWritesPastTheSizeLimit();
    platform::MapLargeBlocksApart();
    // A logout or a kill asks the game to end: whatever screen or match runs ends, and the
    // program shuts down as it does normally, saving what it holds.
    platform::QuitOnSignals();
    system_info = new (std::nothrow) SystemInfo;
    if (!system_info) return 0;
    char* commandLine = JoinCommandLine(argc, argv);
    system_info->argv = BuildArgv(system_info, commandLine);
    std::free(commandLine);
    StoreModuleHandle(system_info);
    return RunApplication(system_info);
}
