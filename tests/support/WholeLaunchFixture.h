// WholeLaunchFixture: whole launches of the real vesk-launcher against the
// real `vesk patch server` (HTTPS version server, repair record and CDN on
// loopback, its own CA; StaticLaunchFixture puts nginx in its place), with patches a studio would
// make: game code signed by `vesk sign`, packed by `vesk bundle build`, turned into archives and a
// version record by `vesk patch build --record`. Each test gets its own
// folders (shipped copy, writable, app data, CDN root) below a TempDir.
// Single-threaded: the test thread drives one launcher child at a time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/TempDir.h"

namespace vesk::test {

class WholeLaunchFixture : public ::testing::Test {
protected:
    enum class Signing { Good, Unsigned, OtherKey };

    void SetUp() override;
    // Starts what answers the launcher and sets m_origin and m_ca; here
    // `vesk patch server` answering from record.json and repair.json.
    virtual void StartServers();
    // The shipped info/gameinfo.txt naming m_origin for versions and repairs.
    void WriteGameInfo() const;

    // A data folder (laid out like the writable folder) below the work
    // folder, holding `files` and, when `codeVersion` is set, an
    // art/package_code.bundle whose game code logs "patched game code
    // <codeVersion> started" and quits after a few frames (or, when
    // `luaCode` is given, whose game code is that text).
    std::filesystem::path MakeDataDir(const std::string& name,
                                      const std::map<std::string, std::string>& files,
                                      const std::string& codeVersion = {},
                                      Signing signing = Signing::Good,
                                      const std::string& luaCode = {}) const;
    // `vesk patch build` of OLD -> NEW into the CDN root with the server's
    // record updated (and `prevList` as the previous cumulative list); the
    // printed patch record. `baseUrl` defaults to the patch server's files.
    nlohmann::json BuildPatch(const std::string& version, const std::filesystem::path& from,
                              const std::filesystem::path& to, const std::string& prevList = {},
                              const std::string& baseUrl = {}) const;
    // The cumulative patch file list inside the CDN's archive `version`,
    // read out by unzip into a file; its path (for --prev-list).
    std::string ListOf(const std::string& version) const;
    // The record the patch server answers with (re-read on every request).
    void WriteRecord(const nlohmann::json& record) const;
    nlohmann::json Record() const;
    void WriteRepairRecord(const nlohmann::json& record) const;

    // Launches the shipped copy as application 1.0.0 against the patch
    // server, trusting its CA, with --frames as an upper bound only; `extra`
    // flags are added, and a --version-server or --app-version among them
    // replaces the default. `stopWhen`/`signal` as RunLauncher.
    // LaunchAgainst: the same against another version server.
    LaunchRun Launch(const std::vector<std::string>& extra = {}) const;
    LaunchRun Launch(const std::vector<std::string>& extra, const StopCondition& stopWhen,
                     int signal) const;
    LaunchRun LaunchAgainst(const std::string& versionServer,
                            const std::vector<std::string>& extra = {}) const;
    nlohmann::json Report() const;

    std::filesystem::path Writable() const { return m_tmp.path() / "writable"; }
    std::filesystem::path CdnRoot() const { return m_tmp.path() / "cdn"; }
    std::filesystem::path Work() const { return m_tmp.path(); }
    std::string FilesUrl() const { return m_origin + "/files"; }
    const std::string& CaFile() const { return m_ca; }
    // Text of a file below the writable folder, "" when absent.
    std::string WritableFile(const std::string& relative) const;

    TempDir m_tmp;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_origin;  // https://127.0.0.1:PORT
    std::string m_ca;
    // Flags every launch gets before `extra` (other endpoints of the origin).
    std::vector<std::string> m_endpointFlags;
};

// Whether the launcher's output holds `text`.
inline bool Has(const LaunchRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

// `size` bytes deflate cannot shrink (the same for every call), so an
// archive of them takes its size in transfer time.
std::string Incompressible(std::size_t size);

// The game-code line a patched module logs, and the one the shipped sample logs.
std::string PatchedCodeLine(const std::string& version);
inline constexpr const char* kShippedCodeLine = "block puzzle 1.0.0 started";

}  // namespace vesk::test
