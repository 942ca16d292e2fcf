// vesk-launcher: the desktop host. It sets up the runtime's folders, loads
// the boot scene, runs frames until the game quits, --frames N frames ran or
// a quit signal arrives, and reports what the start-up sequence did; with
// --report FILE it also writes what the launch did as JSON (LaunchReport.h).
// The interface shows in a window, a terminal or as log lines (--window,
// LauncherWindow.h).
//
// Exit codes: 0 the game ran and everything it had to keep was saved; 1 the
// start-up or the game failed, or another launcher runs on the same folders;
// 2 bad flags or folders; 3 the game ran but something was not saved.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/game/GameArgs.h"
#include "app/host/AppController.h"
#include "app/host/LaunchReport.h"
#include "app/host/Main.h"
#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherWindow.h"
#include "app/launcher/VersionJson.h"
#include "base/CurlSetup.h"
#include "base/FileIo.h"
#include "base/HttpSettings.h"
#include "base/UniqueFd.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersionManager.h"
#include "framework/platform/BuildConfig.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/util/VeskAdapter.h"
#include "runtime/DeviceInfo.h"
#include "runtime/Engine.h"
#include "runtime/PreferenceStore.h"
#include "runtime/Reachability.h"
#include "runtime/UrlOpener.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/ui/WidgetRenderer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitStartUpFailed = 1;
constexpr int kExitBadFolders = 2;
constexpr int kExitNotSaved = 3;

// In the writable folder: held by the launcher that uses these folders.
constexpr const char* kLockFileName = ".vesk-launcher.lock";

// The folder of this program, from the kernel's link to it; empty when unknown.
fs::path ProgramDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

// The shipped folder beside this program: the installed one
// (<prefix>/share/vesk/shipped from <prefix>/bin), else the one a build folder
// assembles (<build>/shipped from <build>/bin). Found at run time, so a moved
// or packaged install needs no path fixed at build time.
std::string DefaultShippedDir() {
    const fs::path bin = ProgramDir();
    const fs::path installed = (bin / VESK_SHIPPED_FROM_BIN).lexically_normal();
    const fs::path built = (bin / ".." / "shipped").lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(installed, ec) && fs::is_directory(built, ec)) {
        return built.string();
    }
    return installed.string();
}

// The player's own folders: below $XDG_DATA_HOME/vesk, or ~/.local/share/vesk
// (.local/share/vesk in the working folder without a home).
std::string DefaultUserDir(const char* name) {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::path(".local") / "share";
    }
    return (base / "vesk" / name).string();
}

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
    if (ec || !fs::is_directory(folder)) {
        std::fprintf(stderr, "vesk-launcher: cannot create the %s folder %s: %s\n", what,
                     folder.c_str(), ec ? ec.message().c_str() : "not a folder");
        return false;
    }
    // Written, synced and renamed as every save is: a full disk fails here too.
    const fs::path probe = fs::path(folder) / ".vesk-write-probe";
    const rt::Status written = rt::ReplaceFileAtomically(probe, std::string_view("probe"));
    fs::remove(probe, ec);
    if (!written.ok()) {
        std::fprintf(stderr, "vesk-launcher: the %s folder %s is not writable: %s\n", what,
                     folder.c_str(), written.message().c_str());
        return false;
    }
    return true;
}

// Two launchers on the same folders would install over each other and lose
// each other's saves: the first holds the lock for the life of the process.
bool LockFolders(const std::string& writableFolder, rt::UniqueFd& lock, bool* heldElsewhere) {
    const fs::path path = fs::path(writableFolder) / kLockFileName;
    rt::Result<rt::UniqueFd> locked = rt::LockFileExclusively(path, heldElsewhere);
    if (!locked.ok()) {
        if (*heldElsewhere) {
            std::fprintf(stderr,
                         "vesk-launcher: another vesk-launcher is running on the writable folder "
                         "%s; only one may run at a time\n",
                         writableFolder.c_str());
        } else {
            std::fprintf(stderr, "vesk-launcher: cannot lock the writable folder: %s\n",
                         locked.status().message().c_str());
        }
        return false;
    }
    lock = std::move(locked).value();
    return true;
}

// The desktop's store page: the address in the log, then the desktop's URL
// opener when there is one.
void OpenUrlOnDesktop(const std::string& url) {
    rt::Console& console = rt::Engine::Get().console();
    console.Log("vesk-launcher: opening " + url);
    const std::string opener = rt::FindDesktopUrlOpener();
    if (opener.empty()) {
        console.LogWarning(std::string("vesk-launcher: no URL opener (") + rt::kDesktopUrlOpener +
                           ") on PATH; open the address yourself");
        return;
    }
    if (const rt::Status started = rt::OpenUrlWith(opener, url); !started.ok()) {
        console.LogError("vesk-launcher: " + started.message());
    }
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

// Everything the command line sets, read once and handed to each step.
struct LaunchOptions {
    std::string shippedDir = DefaultShippedDir();
    std::string writableDir = DefaultUserDir("writable");
    std::string appDataDir = DefaultUserDir("appdata");
    std::int64_t frames = -1;
    std::string reachability;
    std::string deviceProfile = "desktop";
    bool deviceProfileGiven = false;
    std::string deviceSettingsFile;
    std::optional<std::string> analyticsUrl;
    std::optional<std::string> gameServer;
    std::string caFile;
    std::string packagePasswordFile;
    std::vector<std::string> gameArgs;
    std::string audioDevice = "null";
    std::string versionServer;
    std::string appVersion;
    std::string answer;
    WindowChoice window;
    std::string reportFile;
};

// Reads the command line into options; an exit code when it ends the program
// (--help, a bad flag).
std::optional<int> ParseOptions(int argc, char** argv, LaunchOptions& options) {
    CLI::App cli{"vesk-launcher: boots the game framework, brings it up to date and runs it"};
    cli.add_option("--shipped-dir", options.shippedDir, "Shipped (read-only) data folder")
        ->capture_default_str();
    cli.add_option("--writable-dir", options.writableDir,
                   "Writable data folder (created when missing)")
        ->capture_default_str();
    cli.add_option("--app-data-dir", options.appDataDir,
                   "Application data folder (created when missing)")
        ->capture_default_str();
    cli.add_option("--frames", options.frames,
                   "Quit after this many frames (default: run until Ctrl-C)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--reachability", options.reachability, "Force the network reachability")
        ->check(CLI::IsMember({"none", "carrier", "lan"}));
    cli.add_option("--device-profile", options.deviceProfile,
                   "Device the platform layers act as (android-sim: an Android phone answering "
                   "from the device "
                   "settings)")
        ->check(CLI::IsMember({"desktop", "android-sim"}))
        ->capture_default_str();
    cli.add_option(
           "--device-settings", options.deviceSettingsFile,
           "JSON file with screen size, safe area and phone-only values (see runtime/DeviceInfo.h)")
        ->check(CLI::ExistingFile);
    cli.add_option("--analytics-url", options.analyticsUrl,
                   "Analytics upload URL in place of the build's endpoint (development)");
    cli.add_option(
        "--game-server", options.gameServer,
        "Game server base address ending in /api/v1/ in place of the build's (development)");
    cli.add_option("--ca-file", options.caFile,
                   "PEM CA certificates trusted besides the system store (a local endpoint such as "
                   "vesk events tail)")
        ->check(CLI::ExistingFile);
    cli.add_option("--package-password-file", options.packagePasswordFile,
                   "File holding the password of the zip packages (a development adapter "
                   "answers it)")
        ->check(CLI::ExistingFile);
    cli.add_option("--game-arg", options.gameArgs,
                   "KEY=VALUE handed to the game code (host.arg in Lua); repeatable")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return GameArgs::Add(text) ? std::string() : "expected KEY=VALUE, got " + text;
            },
            "KEY=VALUE"));
    cli.add_option("--audio", options.audioDevice,
                   "Audio device (sdl: the SDL2 device, null without one)")
        ->check(CLI::IsMember({"sdl", "null"}))
        ->capture_default_str();
#if !defined(VESK_CONFIG_RELEASE)
    cli.add_option(
        "--version-server", options.versionServer,
        "Version server base address (https, ending in /), e.g. https://127.0.0.1:6601/api/v1/");
    cli.add_option("--app-version", options.appVersion,
                   "Act as this application version X.Y.Z (to try a new version over old patches)");
#endif
    cli.add_option(
           "--answer", options.answer,
           "Answer the launcher's dialogs: dismiss, or confirm (opens the store page) then dismiss")
        ->check(CLI::IsMember({"confirm", "dismiss"}));
    cli.add_option("--window", options.window.window,
                   "Where the interface shows: sdl (a window), terminal (an ANSI block), none "
                   "(log lines); default: a window when a display is there, else the terminal "
                   "when standard output is one, else none")
        ->check(CLI::IsMember({"sdl", "terminal", "none"}));
    cli.add_option("--screenshot", options.window.screenshotFiles,
                   "PNG file of what the window shows at the matching --screenshot-frame "
                   "(repeatable; one file with {frame} serves every frame)");
    cli.add_option("--screenshot-frame", options.window.screenshotFrames,
                   "Frame number of a --screenshot (repeatable)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--report", options.reportFile,
                   "Write what the launch did as JSON to this file on exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a parse "error" of its own that exits 0; bad flags are usage errors.
        return cli.exit(e) == 0 ? 0 : kExitBadFolders;
    }
    options.deviceProfileGiven = cli.count("--device-profile") > 0;
    return std::nullopt;
}

// Every exit after parsing goes through here: it writes the report.
int Finish(const LaunchOptions& options, int code, const char* exit) {
    LaunchRecord& record = LauncherController::Instance().launchRecord;
    record.saved = !rt::PreferenceStore::DefaultHasUnsavedChanges();
    if (!options.reportFile.empty()) {
        const auto& versions = Engine::Framework::GameVersionManager::Instance();
        if (!WriteLaunchReport(options.reportFile, record, versions.AppVersion.StrVersion(),
                               versions.HotVersion.StrVersion(), exit) &&
            code == 0) {
            code = kExitStartUpFailed;
        }
    }
    return code;
}

// Hands the options to the framework, the launcher and the device before any
// folder is touched; false (the reason printed) on a bad value.
bool ApplySettings(const LaunchOptions& options,
                   std::vector<rt::SdlRenderer::Screenshot>& screenshots) {
    if (options.analyticsUrl) {
        Engine::Framework::EndpointOverrides::analyticsUrl = *options.analyticsUrl;
    }
    if (options.gameServer) {
        Engine::Framework::EndpointOverrides::gameServerBase = *options.gameServer;
    }
#if !defined(VESK_CONFIG_RELEASE)
    const std::string& versionServer = options.versionServer;
    if (!versionServer.empty()) {
        if (!rt::IsHttpsUrl(versionServer) || versionServer.back() != '/') {
            std::fprintf(
                stderr,
                "vesk-launcher: --version-server must be an https address ending in /: %s\n",
                versionServer.c_str());
            return false;
        }
        Engine::Framework::EndpointOverrides::versionServerBase = versionServer;
    }
    if (!options.appVersion.empty() && !IsCanonicalVersion(options.appVersion)) {
        std::fprintf(stderr, "vesk-launcher: --app-version must be X.Y.Z: %s\n",
                     options.appVersion.c_str());
        return false;
    }
#endif
    if (const std::string error = ScreenshotsOf(options.window, screenshots); !error.empty()) {
        std::fprintf(stderr, "vesk-launcher: %s\n", error.c_str());
        return false;
    }
    if (options.answer == "confirm") {
        LauncherController::Instance().dialogAnswer = E_DialogAnswer::Confirm;
    } else if (options.answer == "dismiss") {
        LauncherController::Instance().dialogAnswer = E_DialogAnswer::Dismiss;
    }
    if (!options.packagePasswordFile.empty()) {
        auto password = Engine::Framework::FileUtils::ReadSecretFile(options.packagePasswordFile);
        if (!password) {
            std::fprintf(stderr, "vesk-launcher: %s: no package password in it\n",
                         options.packagePasswordFile.c_str());
            return false;
        }
        Engine::Framework::VeskAdapter::SetAdapter(
            std::make_unique<Engine::Framework::PasswordAdapter>(std::move(*password)));
    }
    // The flag wins over the CA file the build names.
    if (!options.caFile.empty()) {
        rt::HttpSettings::SetExtraCaFile(options.caFile);
    } else if (*Engine::Framework::BuildConfig::kExtraCaFile != '\0') {
        rt::HttpSettings::SetExtraCaFile(Engine::Framework::BuildConfig::kExtraCaFile);
    }
    if (!options.deviceSettingsFile.empty()) {
        const rt::Result<std::string> text = rt::ReadWholeFile(options.deviceSettingsFile);
        if (!text.ok()) {
            std::fprintf(stderr, "vesk-launcher: %s\n", text.status().message().c_str());
            return false;
        }
        if (const auto error = rt::DeviceInfo::Settings().ApplyJson(text.value())) {
            std::fprintf(stderr, "vesk-launcher: %s: %s\n", options.deviceSettingsFile.c_str(),
                         error->c_str());
            return false;
        }
    }
    if (options.deviceProfileGiven) {
        rt::DeviceInfo::Settings().profile = *rt::ParseDeviceProfile(options.deviceProfile);
    }
    return true;
}

// Checks, creates and locks the folders; the exit code when the launch cannot
// use them. The lock is held until the process ends.
std::optional<int> PrepareFolders(LaunchOptions& options, rt::UniqueFd& folderLock) {
    options.shippedDir = WithoutTrailingSeparator(options.shippedDir);
    options.writableDir = WithoutTrailingSeparator(options.writableDir);
    options.appDataDir = WithoutTrailingSeparator(options.appDataDir);
    std::error_code ec;
    if (!fs::is_directory(options.shippedDir, ec)) {
        std::fprintf(stderr, "vesk-launcher: the shipped folder %s does not exist\n",
                     options.shippedDir.c_str());
        return kExitBadFolders;
    }
    if (!PrepareWritable(options.writableDir, "writable") ||
        !PrepareWritable(options.appDataDir, "application data")) {
        return kExitBadFolders;
    }
    // Taken before anything (the first-start copy included) touches the folders.
    bool heldElsewhere = false;
    if (!LockFolders(options.writableDir, folderLock, &heldElsewhere)) {
        return heldElsewhere ? kExitStartUpFailed : kExitBadFolders;
    }
    // The hot version and the player's records live there: a launch that
    // cannot keep them must not start as if it could.
    const std::string prefsFolder =
        rt::PreferenceStore::LocationFor(options.writableDir,
                                         rt::Engine::Get().application().identifier)
            .parent_path()
            .string();
    if (!PrepareWritable(prefsFolder, "preferences")) {
        return kExitBadFolders;
    }
    return std::nullopt;
}

// Points the engine at the folders, opens the window and runs the frames;
// the number of frames run.
std::int64_t RunLaunch(const LaunchOptions& options,
                       std::vector<rt::SdlRenderer::Screenshot> screenshots) {
    if (!options.reachability.empty()) {
        rt::Reachability::Force(rt::Reachability::Parse(options.reachability));
    }
    rt::Engine& engine = rt::Engine::Get();
    rt::Application& app = engine.application();
    app.streamingAssetsPath = options.shippedDir;
    app.persistentDataPath = options.writableDir;
    app.dataPath = options.appDataDir;
#if !defined(VESK_CONFIG_RELEASE)
    if (!options.appVersion.empty()) {
        app.version = options.appVersion;
    }
#endif

    std::printf("vesk-launcher: %s build, platform %s, version %s\n",
                Engine::Framework::BuildConfig::kName, rt::RuntimePlatformName(app.platform),
                app.version.c_str());
    std::printf("vesk-launcher: device profile %s\n",
                rt::DeviceProfileName(rt::DeviceInfo::Settings().profile));
    std::printf("vesk-launcher: shipped folder %s\n", options.shippedDir.c_str());
    std::printf("vesk-launcher: writable folder %s\n", options.writableDir.c_str());

    std::printf("vesk-launcher: audio device %s\n",
                std::string(rt::AudioSystem::Get().SelectDevice(options.audioDevice)).c_str());
    rt::MainLoop::InstallSignalHandlers();
    RegisterAppScenes();
    engine.world().LoadScene(kBootSceneName);
    const E_WindowKind shown =
        AttachRenderer(options.window, options.shippedDir, std::move(screenshots));
    std::printf("vesk-launcher: window %s\n", WindowKindName(shown));
    // Without a window or keys (and without --answer) nobody could press a dialog button.
    LauncherController::Instance().dialogInput =
        shown == E_WindowKind::Sdl ||
        (shown == E_WindowKind::Terminal && rt::WidgetRenderer::DetectOptions().keyFd >= 0);
    if (rt::DeviceInfo::Settings().profile == rt::DeviceProfile::Desktop) {
        app.SetUrlOpener(OpenUrlOnDesktop);
    }
    const std::int64_t ran = engine.loop().Run(options.frames);
    rt::AudioSystem::Get().Shutdown();
    return ran;
}

struct LaunchOutcome {
    int code = 0;
    const char* exit = "frames";
};

// Prints what the launch did and what it ends with.
LaunchOutcome Outcome(std::int64_t ran) {
    const StartUpReport& report = AppController::Instance().Report();
    Report(report, ran);
    if (!report.error.empty()) {
        std::fprintf(stderr, "vesk-launcher: start-up failed: %s\n", report.error.c_str());
        return {kExitStartUpFailed, "error"};
    }
    const std::string& gameError = LauncherController::Instance().launchRecord.error;
    if (!gameError.empty()) {
        std::fprintf(stderr, "vesk-launcher: the game could not start: %s\n", gameError.c_str());
        return {kExitStartUpFailed, "error"};
    }
    // A quit the loop did not ask for itself came from the game or from a signal.
    rt::MainLoop& loop = rt::Engine::Get().loop();
    const char* exit = loop.QuitBySignal() ? "signal" : loop.IsQuitRequested() ? "quit" : "frames";
    if (rt::PreferenceStore::DefaultHasUnsavedChanges()) {
        std::fprintf(stderr,
                     "vesk-launcher: not everything was saved: the preferences (hot version, "
                     "player records, settings) could not be written to %s\n",
                     rt::PreferenceStore::Default().file().c_str());
        return {kExitNotSaved, exit};
    }
    return {0, exit};
}

}  // namespace

int main(int argc, char** argv) {
    // Status lines reach a pipe as they are written: whoever watches the
    // launcher (a benchmark timing its start, a log collector) sees each one
    // when it happens, not when a buffer fills or the process ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    LaunchOptions options;
    if (const std::optional<int> parsed = ParseOptions(argc, argv, options)) {
        return *parsed;
    }
    std::vector<rt::SdlRenderer::Screenshot> screenshots;
    if (!ApplySettings(options, screenshots)) {
        return Finish(options, kExitBadFolders, "error");
    }
    rt::UniqueFd folderLock;
    if (const std::optional<int> refused = PrepareFolders(options, folderLock)) {
        return Finish(options, *refused, "error");
    }
    const std::int64_t ran = RunLaunch(options, std::move(screenshots));
    const LaunchOutcome outcome = Outcome(ran);
    return Finish(options, outcome.code, outcome.exit);
}
