#include "tools/vesk/Commands.h"

namespace vesk::tool {

void RegisterCommands(CLI::App& app, int& exitCode) {
    RegisterMd5Command(app, exitCode);
    RegisterGzipCommand(app, exitCode);
    RegisterAesCommand(app, exitCode);
    RegisterZipCommand(app, exitCode);
    RegisterDataCommand(app, exitCode);
    RegisterEnvelopeCommand(app, exitCode);
    RegisterDownloadCommand(app, exitCode);
    RegisterEventsCommand(app, exitCode);
    RegisterPatchCommand(app, exitCode);
    RegisterSignCommand(app, exitCode);
    RegisterBundleCommand(app, exitCode);
    RegisterPackCommand(app, exitCode);
}

}  // namespace vesk::tool
