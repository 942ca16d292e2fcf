// vesk-launcher: the desktop host. It sets up the runtime's folders, loads
// the boot scene, runs frames until --frames N frames ran or a quit signal
// arrives, and reports what the start-up sequence did.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppController.h"
#include "app/Main.h"
#include "framework/data/FileUtils.h"
#include "framework/platform/BuildConfig.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/util/VeskAdapter.h"
#include "runtime/DeviceInfo.h"
#include "runtime/Engine.h"
#include "runtime/HttpSettings.h"
#include "runtime/Reachability.h"

namespace fs = std::filesystem;

namespace {

// Returned after the frames have run, when the start-up report carries an error text.
constexpr int kExitStartUpFailed = 1;
// Also the result for an unusable package password file or device settings file, so the code alone
// does not tell these from a folder problem.
constexpr int kExitBadFolders = 2;

// Strips repeated separators, so "/data//" becomes "/data". The size test keeps "/" whole, since
// an empty string would no longer name the root, and it keeps back() off an empty string.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Creates the folder when missing and proves it takes a file.
bool PrepareWritable(const std::string& folder, const char* what) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is no error for create_directories. When the second test fails with ec
    // clear there is no system message, so a fixed text stands in.
    if (ec || !fs::is_directory(folder)) {
        std::fprintf(stderr, "vesk-launcher: cannot create the %s folder %s: %s\n", what,
                     folder.c_str(), ec ? ec.message().c_str() : "not a folder");
        return false;
    }
    const fs::path probe = fs::path(folder) / ".vesk-write-probe";
    {
        // The enclosing block closes the probe before it is removed below. A stream that could not
        // open stays failed through the insertion, so the one test after it covers the open.
        std::ofstream out(probe);
        out << "probe";
        if (!out) {
            std::fprintf(stderr, "vesk-launcher: the %s folder %s is not writable\n", what,
                         folder.c_str());
            return false;
        }
    }
    // The result in ec is ignored: a probe that cannot be removed does not stop the start.
    fs::remove(probe, ec);
    return true;
}

void Report(const StartUpReport& report, std::int64_t frames) {
    if (!report.ran) {
        std::printf("vesk-launcher: start-up did not run\n");
        return;
    }
    if (report.firstStart) {
        std::printf(
            "vesk-launcher: first start: %d of %d check-list files copied to the writable folder\n",
            report.filesCopied, report.checkListEntries);
    } else {
        std::printf("vesk-launcher: normal start (not the first start of this version)\n");
    }
    if (report.servicesInitialised) {
        std::printf("vesk-launcher: services initialised, launcher requested\n");
        std::printf("vesk-launcher: launcher module %s\n",
                    report.launcherStarted ? "started" : "not part of this build; no module runs");
    }
    std::printf("vesk-launcher: %lld frames, quit cleanly\n", static_cast<long long>(frames));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"vesk-launcher: boots the game framework, brings it up to date and runs it"};
    std::string shippedDir = VESK_SHIPPED_DIR;
    std::string writableDir = VESK_SOURCE_DIR "/.local/writable";
    std::string appDataDir = VESK_SOURCE_DIR "/.local/appdata";
    // -1 means no limit. PositiveNumber rejects 0 and negative input, so this value reaches Run
    // just when --frames was not given.
    std::int64_t frames = -1;
    std::string reachability;
    cli.add_option("--shipped-dir", shippedDir, "Shipped (read-only) data folder")
        ->capture_default_str();
    cli.add_option("--writable-dir", writableDir, "Writable data folder (created when missing)")
        ->capture_default_str();
    cli.add_option("--app-data-dir", appDataDir, "Application data folder (created when missing)")
        ->capture_default_str();
    cli.add_option("--frames", frames, "Quit after this many frames (default: run until Ctrl-C)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--reachability", reachability, "Force the network reachability")
        ->check(CLI::IsMember({"none", "carrier", "lan"}));
    std::string deviceProfile = "desktop";
    std::string deviceSettingsFile;
    cli.add_option("--device-profile", deviceProfile,
                   "Device the platform layers act as (android-sim: an Android phone answering from the device "
                   "settings)")
        ->check(CLI::IsMember({"desktop", "android-sim"}))
        ->capture_default_str();
    cli.add_option("--device-settings", deviceSettingsFile,
                   "JSON file with screen size, safe area and phone-only values (see runtime/DeviceInfo.h)")
        ->check(CLI::ExistingFile);
    // This option and the next are bound straight to variables outside main, so parsing alone puts
    // the overrides in place, before the scene is loaded.
    cli.add_option("--analytics-url", Engine::Framework::EndpointOverrides::analyticsUrl,
                   "Analytics upload URL in place of the build's endpoint (development)");
    cli.add_option("--game-server", Engine::Framework::EndpointOverrides::gameServerBase,
                   "Game server base address ending in /api/v1/ in place of the build's (development)");
    std::string caFile;
    cli.add_option("--ca-file", caFile,
                   "PEM CA certificates trusted besides the system store (a local endpoint such as vesk events tail)")
        ->check(CLI::ExistingFile);
    std::string packagePasswordFile;
    cli.add_option("--package-password-file", packagePasswordFile,
                   "File holding the password of the zip packages (a development adapter "
                   "answers it)")
        ->check(CLI::ExistingFile);
    // The macro returns from main on a parse error, a failed check or --help, so the code below
    // works with checked values.
    CLI11_PARSE(cli, argc, argv);
    if (!packagePasswordFile.empty()) {
        auto password = Engine::Framework::FileUtils::ReadSecretFile(packagePasswordFile);
        if (!password) {
            std::fprintf(stderr, "vesk-launcher: %s: no package password in it\n",
                         packagePasswordFile.c_str());
            return kExitBadFolders;
        }
        // The password is moved out here and must not be read afterwards. The adapter is installed
        // before the boot scene loads.
        Engine::Framework::VeskAdapter::SetAdapter(
            std::make_unique<Engine::Framework::PasswordAdapter>(std::move(*password)));
    }
    // The flag wins over the CA file the build names.
    if (!caFile.empty()) {
        rt::HttpSettings::SetExtraCaFile(caFile);
    } else if (*Engine::Framework::BuildConfig::kExtraCaFile != '\0') {
        rt::HttpSettings::SetExtraCaFile(Engine::Framework::BuildConfig::kExtraCaFile);
    }
    if (!deviceSettingsFile.empty()) {
        std::ifstream in(deviceSettingsFile);
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (const auto error = rt::DeviceInfo::Settings().ApplyJson(text)) {
            std::fprintf(stderr, "vesk-launcher: %s: %s\n", deviceSettingsFile.c_str(), error->c_str());
            return kExitBadFolders;
        }
    }
    // The test is for the flag, not the value: deviceProfile holds "desktop" even when nobody
    // asked for it, and assigning that would overwrite the profile left by the settings file. The
    // dereference relies on the IsMember check, so a name added there must also be known to
    // ParseDeviceProfile.
    if (cli.count("--device-profile") > 0) {
        rt::DeviceInfo::Settings().profile = *rt::ParseDeviceProfile(deviceProfile);
    }

    // Trimming comes before the checks, so the strings tested are the ones handed to the engine.
    shippedDir = WithoutTrailingSeparator(shippedDir);
    writableDir = WithoutTrailingSeparator(writableDir);
    appDataDir = WithoutTrailingSeparator(appDataDir);
    std::error_code ec;
    // The shipped folder is checked but not created. With ec passed, a path that cannot be
    // examined counts as missing instead of throwing.
    if (!fs::is_directory(shippedDir, ec)) {
        std::fprintf(stderr, "vesk-launcher: the shipped folder %s does not exist\n",
                     shippedDir.c_str());
        return kExitBadFolders;
    }
    if (!PrepareWritable(writableDir, "writable") ||
        !PrepareWritable(appDataDir, "application data")) {
        return kExitBadFolders;
    }
    if (!reachability.empty()) {
        rt::Reachability::Force(rt::Reachability::Parse(reachability));
    }

    rt::Engine& engine = rt::Engine::Get();
    // Must stay a reference: the three paths have to land in the engine's own object, and they are
    // set before the scene is loaded.
    rt::Application& app = engine.application();
    app.streamingAssetsPath = shippedDir;
    app.persistentDataPath = writableDir;
    app.dataPath = appDataDir;

    std::printf("vesk-launcher: %s build, platform %s, version %s\n", Engine::Framework::BuildConfig::kName,
                rt::RuntimePlatformName(app.platform), app.version.c_str());
    std::printf("vesk-launcher: device profile %s\n", rt::DeviceProfileName(rt::DeviceInfo::Settings().profile));
    std::printf("vesk-launcher: shipped folder %s\n", shippedDir.c_str());
    std::printf("vesk-launcher: writable folder %s\n", writableDir.c_str());

    rt::MainLoop::InstallSignalHandlers();
    // Registration precedes LoadScene, which asks for the boot scene by name.
    RegisterAppScenes();
    engine.world().LoadScene(kBootSceneName);
    const std::int64_t ran = engine.loop().Run(frames);

    const StartUpReport& report = AppController::Instance().Report();
    Report(report, ran);
    // An error text decides the exit code even when the frames ran to their limit.
    if (!report.error.empty()) {
        std::fprintf(stderr, "vesk-launcher: start-up failed: %s\n", report.error.c_str());
        return kExitStartUpFailed;
    }
    return 0;
}
