/*
 * Prepares a folder with a copy of the shipped data, a CDN root and the record files, starts a
 * patch server on them, and runs the launcher with matching arguments. A test typically makes two
 * data folders with MakeDataDir, turns their difference into a patch with BuildPatch, calls
 * Launch, and then checks Report or WritableFile. The origin and CA path set by StartServers tie
 * the parts together: the game info, the patch URLs and the launcher flags depend on them. A
 * derived fixture can override StartServers to put another server in place.
 */
#include "tests/support/WholeLaunchFixture.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "tests/support/BundleMaker.h"
#include "tests/support/Shell.h"

namespace vesk::test {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Game code that says which version it is, closes the patch window and
// quits after a few frames, like the sample module.
std::string PatchedGameCode(const std::string& version) {
    // The version lands inside a Lua string literal, so it must hold no quote or backslash. The
    // frame counter is raised before it is compared, so the third Update call quits.
    return "local GameEntry = {}\n"
           "GameEntry.__index = GameEntry\n"
           "function GameEntry.new() return setmetatable({ frames = 0 }, GameEntry) end\n"
           "function GameEntry:Init(onStarted)\n"
           "  host.log(\"" +
           PatchedCodeLine(version) +
           "\")\n"
           "  if onStarted then onStarted() end\n"
           "end\n"
           "function GameEntry:Update(dt)\n"
           "  self.frames = self.frames + 1\n"
           "  if self.frames == 3 then host.quit() end\n"
           "end\n"
           "return { Game = { GameEntry = GameEntry } }\n";
}

// Creates the parent folders and replaces a file that already exists.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The result should come from a run with merged stderr, or the exception lacks the tool's error
// text.
void Must(const CommandResult& result, const std::string& what) {
    if (result.exitCode != 0) {
        throw std::runtime_error(what + " failed: " + result.output);
    }
}

}  // namespace

std::string Incompressible(std::size_t size) {
    // The fixed seed gives the same bytes on each call, so runs are repeatable; a longer result
    // starts with the bytes of a shorter one.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

// Shared by the generated Lua code and the tests, so that both use the same text: "1.0.2" gives
// "patched game code 1.0.2 started".
std::string PatchedCodeLine(const std::string& version) {
    return "patched game code " + version + " started";
}

// The order matters: the shipped data is copied before StartServers because WriteGameInfo
// overwrites a file in it, and both records exist before a server is given their paths.
void WholeLaunchFixture::SetUp() {
    fs::copy(fs::path(VESK_BINARY_DIR) / "shipped", m_tmp.path() / "shipped",
             fs::copy_options::recursive);
    fs::create_directories(CdnRoot());
    WriteRecord({{"state", 1}, {"patchlist", Json::array()}});
    WriteRepairRecord({{"state", 0}});
    StartServers();
}

void WholeLaunchFixture::StartServers() {
    // Port 0 lets the system pick a free port, so the real one has to be read from the server's
    // output.
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{VeskToolPath(), "patch", "server", "--root", CdnRoot().string(),
                                 "--record", (Work() / "record.json").string(), "--repair-record",
                                 (Work() / "repair.json").string(), "--port", "0", "--tls-dir",
                                 (Work() / "tls").string()},
        Work(), "server");
    // The first line is the version URL and the second the path of the CA file.
    const std::vector<std::string> lines = m_server->WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u) << m_server->Stderr();
    const std::string tail = "/api/v1/";
    ASSERT_TRUE(lines[0].ends_with(tail)) << lines[0];
    m_origin = lines[0].substr(0, lines[0].size() - tail.size());
    m_ca = lines[1];
    WriteGameInfo();
}

// Must run again whenever m_origin changes, since the address is written into the file as text.
void WholeLaunchFixture::WriteGameInfo() const {
    // The shipped game info names the origin for versions and repairs.
    const Json info = {{"appversion", "1.0.0"},
                       {"infos",
                        {{{"channel", "development"},
                          {"version_http", m_origin + "/api/v1/"},
                          {"repair_http", m_origin + "/repair"}}}}};
    WriteText(m_tmp.path() / "shipped/info/gameinfo.txt", info.dump());
}

// Writes the plain files first, then, if a code version is given, builds a code bundle and puts it
// under art. The Lua source and the built bundle stay in a separate code folder, so they don't
// become part of the returned data.
fs::path WholeLaunchFixture::MakeDataDir(const std::string& name,
                                         const std::map<std::string, std::string>& files,
                                         const std::string& codeVersion, Signing signing,
                                         const std::string& luaCode) const {
    const fs::path dir = Work() / "data" / name;
    fs::create_directories(dir);
    for (const auto& [path, content] : files) {
        WriteText(dir / path, content);
    }
    // Without a code version the folder holds only the given files, and luaCode and signing have
    // no effect.
    if (codeVersion.empty()) {
        return dir;
    }
    const fs::path source = Work() / "code" / name;
    const fs::path code = source / "Assets/Code/package_code";
    WriteText(code / "game.lua", luaCode.empty() ? PatchedGameCode(codeVersion) : luaCode);
    WriteText(code / "lib/liblist.json", R"({"checkList": []})");
    // The key stays empty for any other Signing value, and the signing step below is then skipped.
    std::string key;
    if (signing == Signing::Good) {
        key = VESK_SOURCE_DIR "/samples/signing/development.key";
    } else if (signing == Signing::OtherKey) {
        // A newly generated key, so the signature is well formed but made with a different key
        // from the development one.
        key = (Work() / "other.key").string();
        Must(RunCommand("openssl genpkey -algorithm ed25519 -out " + ShellQuote(key), true),
             "openssl genpkey");
    }
    if (!key.empty()) {
        // Signing comes before the bundle build, so that what is packed is the signed state of the
        // code folder.
        Must(RunCommand(ShellQuote(VeskToolPath()) + " sign --signing-key " + ShellQuote(key) +
                            " --version " + ShellQuote(codeVersion) + " " +
                            ShellQuote((code / "game.lua").string()),
                        true),
             "vesk sign");
    }
    const fs::path built = Work() / "code" / (name + "-out");
    Must(RunBundleCommand("build --quiet " + ShellQuote(source.string()) + " " +
                          ShellQuote(built.string())),
         "vesk bundle build");
    fs::create_directories(dir / "art");
    // Overwrites because the given files may already hold a bundle at this path.
    fs::copy_file(built / "package_code.bundle", dir / "art/package_code.bundle",
                  fs::copy_options::overwrite_existing);
    return dir;
}

// Writes the archives into the CDN root and updates record.json, then returns the JSON the tool
// prints. An empty baseUrl means FilesUrl(); prevList is the path of an earlier patch's file list,
// such as ListOf returns.
Json WholeLaunchFixture::BuildPatch(const std::string& version, const fs::path& from,
                                    const fs::path& to, const std::string& prevList,
                                    const std::string& baseUrl) const {
    std::string command = ShellQuote(VeskToolPath()) + " patch build --version " + version +
                          " --from " + ShellQuote(from.string()) + " --to " +
                          ShellQuote(to.string()) + " --out " + ShellQuote(CdnRoot().string()) +
                          " --base-url " + ShellQuote(baseUrl.empty() ? FilesUrl() : baseUrl) +
                          " --record " + ShellQuote((Work() / "record.json").string());
    if (!prevList.empty()) {
        command += " --prev-list " + ShellQuote(prevList);
    }
    // stderr is not merged here, because the output is parsed as JSON and a stray message would
    // break it.
    const CommandResult result = RunCommand(command);
    if (result.exitCode != 0) {
        throw std::runtime_error("vesk patch build failed: " + result.output);
    }
    return Json::parse(result.output);
}

// Extracts the file list from the patch archive of that version, which BuildPatch must have
// written before, and returns the path of the copy, not its text.
std::string WholeLaunchFixture::ListOf(const std::string& version) const {
    const fs::path list = Work() / ("list-" + version + ".txt");
    // The redirection inside the command sends the list to the file, so only error messages reach
    // the captured output.
    Must(RunCommand("unzip -p " + ShellQuote((CdnRoot() / (version + ".zip")).string()) +
                        " patchfiles.txt > " + ShellQuote(list.string()),
                    true),
         "unzip");
    return list.string();
}

void WholeLaunchFixture::WriteRecord(const Json& record) const {
    WriteText(Work() / "record.json", record.dump());
}

// Reads the file afresh, so it shows changes made by the vesk tool since WriteRecord.
Json WholeLaunchFixture::Record() const {
    return Json::parse(ReadFile(Work() / "record.json"));
}

void WholeLaunchFixture::WriteRepairRecord(const Json& record) const {
    WriteText(Work() / "repair.json", record.dump());
}

LaunchRun WholeLaunchFixture::Launch(const std::vector<std::string>& extra) const {
    return Launch(extra, StopCondition(), SIGTERM);
}

// Assembles the arguments in three layers: fixed paths, defaults for flags the caller did not
// give, and then the endpoint flags followed by the caller's own.
LaunchRun WholeLaunchFixture::Launch(const std::vector<std::string>& extra,
                                     const StopCondition& stopWhen, int signal) const {
    std::vector<std::string> args{"--shipped-dir", (Work() / "shipped").string(), "--writable-dir",
                                  Writable().string(), "--app-data-dir",
                                  (Work() / "appdata").string(), "--report",
                                  (Work() / "report.json").string(), "--ca-file", m_ca,
                                  // An upper bound only: the game quits by itself.
                                  "--frames", "20000"};
    // Matches whole arguments only, so a flag written as "--app-version=2" would not count as
    // given.
    const auto given = [&extra](const char* flag) {
        return std::find(extra.begin(), extra.end(), flag) != extra.end();
    };
    if (!given("--version-server")) {
        args.insert(args.end(), {"--version-server", m_origin + "/api/v1/"});
    }
    if (!given("--app-version")) {
        args.insert(args.end(), {"--app-version", "1.0.0"});
    }
    // Empty unless a fixture sets it, as StaticLaunchFixture does in StartNginx.
    args.insert(args.end(), m_endpointFlags.begin(), m_endpointFlags.end());
    args.insert(args.end(), extra.begin(), extra.end());
    // Without this, a launch that ends before writing its report would leave Report() reading the
    // previous one.
    fs::remove(Work() / "report.json");
    return RunLauncher(args, stopWhen, signal);
}

LaunchRun WholeLaunchFixture::LaunchAgainst(const std::string& versionServer,
                                            const std::vector<std::string>& extra) const {
    // Passing the flag as an extra argument makes Launch leave out its default version server.
    std::vector<std::string> args{"--version-server", versionServer};
    args.insert(args.end(), extra.begin(), extra.end());
    return Launch(args);
}

// Returns a null JSON value when the last launch wrote no report.
Json WholeLaunchFixture::Report() const {
    const fs::path file = Work() / "report.json";
    return fs::exists(file) ? Json::parse(ReadFile(file)) : Json();
}

// A missing file and an empty one both give an empty string.
std::string WholeLaunchFixture::WritableFile(const std::string& relative) const {
    const fs::path file = Writable() / relative;
    return fs::exists(file) ? ReadFile(file) : std::string();
}

}  // namespace vesk::test
