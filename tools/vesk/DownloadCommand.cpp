// vesk download URL... --dir DIR [--md5 HEX]... [--parallel N] [--retries N]
//                    [--timeout MS] [--sync]
//
// Downloads files through the framework's download manager into a folder,
// the way the launcher fetches patch archives: resuming ".download" files,
// verifying each given MD5 (the n-th --md5 belongs to the n-th URL), with a
// progress line on stderr. Exit code 0 only when every file arrived (and,
// where a digest was given, verified); a file that failed is listed with
// the reason of its last attempt (HTTP status, refused redirect, full disk,
// time-out...). A studio runs it to check its CDN. The files are left to the
// system to write back, like the launcher's patch archives; with --sync each
// file (and its name) reaches the disk before it is reported.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/AsyncFileManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "tools/vesk/Commands.h"

namespace vesk::tool {
namespace {

using namespace Engine::Framework::Net;
using Engine::Framework::LogUtils;

struct DownloadOptions {
    std::vector<std::string> urls;
    std::string dir;
    std::vector<std::string> md5s;
    int parallel = 5;
    int retries = 5;        // the launcher's retry count
    int timeoutMs = 60000;  // the manager's silence time-out
    bool sync = false;
};

// 32 hex digits of either case, lower-cased; nullopt when malformed.
std::optional<std::string> NormaliseMd5(std::string text) {
    if (text.size() != 32 || !std::all_of(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string HumanBytes(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 3) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", bytes, units[unit]);
    return text;
}

struct Plan {
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> md5s;
};

// Everything that can be refused is refused here, before any transfer starts.
bool MakePlan(const DownloadOptions& options, const AsyncFileManager& manager, Plan& plan) {
    if (options.md5s.size() > options.urls.size()) {
        std::fprintf(stderr, "download: %zu --md5 values for %zu URLs\n", options.md5s.size(),
                     options.urls.size());
        return false;
    }
    if (options.parallel < 1 || options.retries < 1 || options.timeoutMs < 1) {
        std::fprintf(stderr, "download: --parallel, --retries and --timeout must be at least 1\n");
        return false;
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < options.urls.size(); ++i) {
        const std::string name = manager.GetFileNameByUrl(options.urls[i]);
        if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
            std::fprintf(stderr, "download: no usable file name in %s\n",
                         LogUtils::Printable(options.urls[i]).c_str());
            return false;
        }
        if (!seen.insert(name).second) {
            std::fprintf(stderr, "download: two URLs name the file %s\n",
                         LogUtils::Printable(name).c_str());
            return false;
        }
        // "X" and "X.download" in one run: one file's temporary would be the other's target.
        for (const std::string& other : seen) {
            const std::string temporary = manager.GetTempFilePath(other);
            if (other != name &&
                (name == temporary || name == manager.ValidatorPathOf(temporary) ||
                 manager.GetTempFilePath(name) == other ||
                 manager.ValidatorPathOf(manager.GetTempFilePath(name)) == other)) {
                std::fprintf(stderr, "download: the files %s and %s would share a temporary file\n",
                             other.c_str(), name.c_str());
                return false;
            }
        }
        plan.names.push_back(name);
        std::optional<std::string> md5;
        if (i < options.md5s.size()) {
            md5 = NormaliseMd5(options.md5s[i]);
            if (!md5) {
                std::fprintf(stderr, "download: not an MD5 digest: %s\n", options.md5s[i].c_str());
                return false;
            }
        }
        plan.md5s.push_back(md5);
    }
    return true;
}

int RunDownload(const DownloadOptions& options) {
    rt::Engine& engine = rt::Engine::Get();
    rt::MainLoop::InstallSignalHandlers();
    AsyncFileManager manager("VeskDownload");
    Plan plan;
    if (!MakePlan(options, manager, plan)) {
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.dir, ec);
    if (ec) {
        std::fprintf(stderr, "download: cannot create %s: %s\n", options.dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    manager.TimeOut = options.timeoutMs;
    manager.SyncFinishedFiles = options.sync;
    // The files are independent: one that cannot arrive leaves the others be.
    manager.StopOnDefinitiveFailure = false;
    manager.MaxRequestThread = options.parallel;
    manager.CurMaxRequestThread = options.parallel;
    std::map<std::string, E_AsyncFileResult> results;
    manager.OnLoadFileFinish = [&](E_AsyncFileResult result, const std::string& url,
                                   const std::string&, const std::any&) { results[url] = result; };
    for (std::size_t i = 0; i < options.urls.size(); ++i) {
        const std::string target = (std::filesystem::path(options.dir) / plan.names[i]).string();
        if (!manager.AddNormalFile(options.urls[i], target, plan.md5s[i], 0, options.retries)) {
            std::fprintf(stderr, "download: %s refused\n",
                         LogUtils::Printable(options.urls[i]).c_str());
            return 1;
        }
    }
    manager.StartLoad();
    auto nextProgress = std::chrono::steady_clock::now();
    std::int64_t finishedBytes = 0;
    const auto printProgress = [&] {
        const double received = static_cast<double>(
            finishedBytes + manager.GetLoadingBytes(E_AsyncFilePriority::Normal));
        std::fprintf(stderr, "\r%s received, %s/s, %zu/%zu files   ", HumanBytes(received).c_str(),
                     HumanBytes(manager.GetDownloadSpeed()).c_str(), results.size(),
                     options.urls.size());
    };
    while (results.size() < options.urls.size() && !engine.loop().HasQuit()) {
        const std::size_t before = results.size();
        engine.loop().RunFrame();
        if (results.size() != before) {
            finishedBytes = 0;
            for (std::size_t i = 0; i < options.urls.size(); ++i) {
                const auto it = results.find(options.urls[i]);
                if (it != results.end() && it->second == E_AsyncFileResult::Success) {
                    finishedBytes += static_cast<std::int64_t>(std::filesystem::file_size(
                        std::filesystem::path(options.dir) / plan.names[i], ec));
                }
            }
        }
        if (std::chrono::steady_clock::now() >= nextProgress) {
            nextProgress += std::chrono::milliseconds(500);
            printProgress();
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(5));  // frame pacing of a command-line tool
    }
    printProgress();
    std::fprintf(stderr, "\n");
    bool allArrived = results.size() == options.urls.size();
    for (std::size_t i = 0; i < options.urls.size(); ++i) {
        const auto it = results.find(options.urls[i]);
        const E_AsyncFileResult result = it == results.end() ? E_AsyncFileResult::None : it->second;
        allArrived = allArrived && result == E_AsyncFileResult::Success;
        const std::string reason = manager.LastErrorOf(options.urls[i]);
        if (result == E_AsyncFileResult::Success || reason.empty()) {
            std::fprintf(stderr, "%s: %s\n", LogUtils::Printable(plan.names[i]).c_str(),
                         ToString(result));
        } else {
            std::fprintf(stderr, "%s: %s (%s)\n", LogUtils::Printable(plan.names[i]).c_str(),
                         ToString(result), LogUtils::Printable(reason).c_str());
        }
    }
    return allArrived ? 0 : 1;
}

}  // namespace

void RegisterDownloadCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* command =
        app.add_subcommand("download", "Download files through the download manager into a folder");
    command->add_option("urls", options->urls, "URLs to download")->required();
    command->add_option("--dir", options->dir, "Folder the files go to")->required();
    command->add_option("--md5", options->md5s, "Expected MD5 of the n-th URL (hex, either case)");
    command->add_option("--parallel", options->parallel, "Most simultaneous downloads")
        ->capture_default_str();
    command->add_option("--retries", options->retries, "Attempts per file")->capture_default_str();
    command
        ->add_option("--timeout", options->timeoutMs,
                     "Milliseconds without data before an attempt is given up")
        ->capture_default_str();
    command->add_flag("--sync", options->sync,
                      "Sync each finished file to the disk before reporting it");
    command->callback([options, &exitCode] { exitCode = RunDownload(*options); });
}

}  // namespace vesk::tool
