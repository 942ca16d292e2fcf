// The subcommands of the vesk tool. Each Register* adds one subcommand to the
// app; its callback sets exitCode (0 on success, 1 on a failure it reported
// on stderr).
#pragma once

#include <CLI/CLI.hpp>

namespace vesk::tool {

void RegisterCommands(CLI::App& app, int& exitCode);
void RegisterDownloadCommand(CLI::App& app, int& exitCode);
void RegisterEnvelopeCommand(CLI::App& app, int& exitCode);
void RegisterMd5Command(CLI::App& app, int& exitCode);
void RegisterGzipCommand(CLI::App& app, int& exitCode);
void RegisterAesCommand(CLI::App& app, int& exitCode);
void RegisterZipCommand(CLI::App& app, int& exitCode);
void RegisterDataCommand(CLI::App& app, int& exitCode);
void RegisterEventsCommand(CLI::App& app, int& exitCode);
void RegisterPatchCommand(CLI::App& app, int& exitCode);
// Subcommands of "patch".
void RegisterPatchBuildCommand(CLI::App& patch, int& exitCode);
void RegisterPatchServerCommand(CLI::App& patch, int& exitCode);
void RegisterPatchPublishCommand(CLI::App& patch, int& exitCode);
void RegisterSignCommand(CLI::App& app, int& exitCode);
void RegisterBundleCommand(CLI::App& app, int& exitCode);
void RegisterPackCommand(CLI::App& app, int& exitCode);

}  // namespace vesk::tool
