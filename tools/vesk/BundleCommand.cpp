// vesk bundle build SRC_DIR OUT_DIR and vesk bundle verify DIR: the asset
// archives and dependency manifest the game's loader reads (docs/formats.md,
// "Asset archives").
#include <iostream>
#include <memory>

#include "tools/vesk/BundleBuild.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

struct BundleArgs {
    std::string source;
    std::string target;
    bool quiet = false;
};

int Build(const BundleArgs& args) {
    const BuildReport report = BuildBundles(args.source, args.target, [&](const std::string& line) {
        if (!args.quiet) {
            std::cout << line << std::endl;
        }
    });
    std::cout << report.assets << " assets in " << report.archives << " archives and the manifest"
              << std::endl;
    return 0;
}

int Verify(const BundleArgs& args) {
    const std::vector<std::string> faults = VerifyBundles(args.target);
    for (const std::string& fault : faults) {
        std::cerr << "vesk bundle verify: " << fault << "\n";
    }
    if (!faults.empty()) {
        return 1;
    }
    std::cout << args.target << ": every archive and dependency is sound" << std::endl;
    return 0;
}

}  // namespace

void RegisterBundleCommand(CLI::App& app, int& exitCode) {
    CLI::App* bundle = app.add_subcommand("bundle", "Build or verify asset archives");
    bundle->require_subcommand(1);
    auto args = std::make_shared<BundleArgs>();
    CLI::App* build = bundle->add_subcommand(
        "build", "Pack a content tree into asset archives and the dependency manifest");
    build->add_option("SRC_DIR", args->source, "Content folder (resource paths are relative to it)")
        ->required();
    build->add_option("OUT_DIR", args->target, "Folder for the .bundle files")->required();
    build->add_flag("--quiet", args->quiet, "No progress lines");
    build->callback([args, &exitCode] {
        RunReporting("bundle build", exitCode, [&] { return Build(*args); });
    });
    CLI::App* verify = bundle->add_subcommand(
        "verify", "Check every archive's prefix, CRC and content and every dependency reference");
    verify->add_option("DIR", args->target, "Folder holding the .bundle files")->required();
    verify->callback([args, &exitCode] {
        RunReporting("bundle verify", exitCode, [&] { return Verify(*args); });
    });
}

}  // namespace vesk::tool
