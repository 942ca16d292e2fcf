#include "tools/vesk/Commands.h"

namespace vesk::tool {

void RegisterCommands(CLI::App& app, int& exitCode) {
    // Subcommands are added here as they arrive.
    RegisterDownloadCommand(app, exitCode);
    RegisterEnvelopeCommand(app, exitCode);
    (void)app;
    (void)exitCode;
}

}  // namespace vesk::tool
