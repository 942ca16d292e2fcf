#include "tools/vesk/Commands.h"

namespace vesk::tool {

void RegisterCommands(CLI::App& app, int& exitCode) {
    // Subcommands are added here as they arrive.
    RegisterEventsCommand(app, exitCode);
    (void)app;
    (void)exitCode;
}

}  // namespace vesk::tool
