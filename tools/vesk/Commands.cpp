#include "tools/vesk/Commands.h"

namespace vesk::tool {

void RegisterCommands(CLI::App& app, int& exitCode) {
    // Subcommands are added here as they arrive.
    (void)app;
    (void)exitCode;
    RegisterMd5Command(app, exitCode);
    RegisterGzipCommand(app, exitCode);
    RegisterAesCommand(app, exitCode);
    RegisterZipCommand(app, exitCode);
    RegisterDataCommand(app, exitCode);
}

}  // namespace vesk::tool
