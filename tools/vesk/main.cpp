// vesk: the command-line tool for the people who prepare content.
// Each subcommand registers itself in Commands.cpp.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "framework/platform/BuildConfig.h"
#include "base/HttpSettings.h"
#include "tools/vesk/Commands.h"

int main(int argc, char** argv) {
    CLI::App cli{"vesk: tools for preparing and checking game content"};
    cli.require_subcommand(1);
    // A studio's private CA, named by the build, is trusted beside the system store.
    if (*Engine::Framework::BuildConfig::kExtraCaFile != '\0') {
        rt::HttpSettings::SetExtraCaFile(Engine::Framework::BuildConfig::kExtraCaFile);
    }
    int exitCode = 0;
    vesk::tool::RegisterCommands(cli, exitCode);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version exit 0; every other parse error is a usage error.
        return cli.exit(e) == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        // The last edge: a subcommand's unexpected failure is a message, not a crash.
        std::fprintf(stderr, "vesk: %s\n", e.what());
        return 1;
    }
    return exitCode;
}
