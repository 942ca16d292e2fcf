// LauncherFixture: the launcher controller on the manual clock against a
// loopback version server (envelope protocol, with a repair address) and a
// loopback HTTPS CDN (a test CA the runtime trusts; the launcher refuses
// plain-http patch addresses) serving real zip archives made by Python's
// zipfile.
//
// Frame() runs one application frame as the patch module sees it: the
// engine's frame (timers, downloads, worker results, web requests), the game
// server client's update, then TickLauncher. The launcher's services are a
// fake that counts reloads and hands out a plain scene object as the window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherServices.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PathTools.h"
#include "framework/platform/GlobalTools.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/report/ServerNetData.h"
#include "framework/report/ServerNetManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/GameObject.h"
#include "base/HttpSettings.h"
#include "runtime/Reachability.h"
#include "tests/fixtures/DownloadFixture.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/DownloadTestServer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ZipArchiveMaker.h"

namespace vesk::test {

struct FakeLauncherServices final : ILauncherServices {
    bool windowLoads = true;
    int windowLoads_count = 0;
    int reloads = 0;
    // Like a resource clear that takes the pooled window instance with it.
    bool reloadDestroysWindow = false;
    rt::WeakRef<rt::GameObject> window;
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string& /*templatePath*/) override {
        ++windowLoads_count;
        if (!windowLoads) {
            return nullptr;
        }
        rt::GameObject* instance = &rt::GameObject::Create("ui_patch_window");
        window = instance;
        return instance;
    }
    void ReloadResources() override {
        ++reloads;
        if (reloadDestroysWindow && window) {
            rt::Destroy(window.Get());
        }
    }
    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override { return nullptr; }
};

// One patch archive served by the CDN.
struct ServedPatch {
    std::string version;
    std::string content;  // the archive's bytes
    std::string md5;
    nlohmann::json Record(const std::string& url) const {
        return {{"capacity", std::to_string(content.size())},
                {"cdnurl", url},
                {"clientversion", version},
                {"md5", md5}};
    }
};

class LauncherFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        rt::HttpSettings::SetExtraCaFile(m_certificates.caCert);
        rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
        Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        m_versionServer.server().Post(
            R"(/api/v1/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                m_versionPaths.push_back(req.matches[1].str());
                const auto decoded = Engine::Framework::ServerEnvelopeCodec::DecodeJson(req.body);
                m_versionRequests.push_back(decoded.ok() ? nlohmann::json::parse(decoded.text)
                                                         : nlohmann::json());
                res.status = m_versionStatus;
                res.set_content(m_versionBody, "text/plain");
            });
        m_versionServer.server().Get("/repair",
                                     [this](const httplib::Request&, httplib::Response& res) {
                                         std::lock_guard lock(m_mutex);
                                         ++m_repairRequests;
                                         res.status = m_repairStatus;
                                         res.set_content(m_repairBody, "application/json");
                                     });
        m_versionServer.Start();

        auto& versions = Versions();
        versions.AppVersion.ResetGameVersion("1.2.0");
        ASSERT_TRUE(versions.SaveHotVersion("1.2.0"));
        versions.gameInfo.repair_http = m_versionServer.base() + "/repair";
        auto& net = Engine::Framework::Net::ServerNetManager::Instance();
        net.Init();
        net.SetRemoteServerVersionAddress(m_versionServer.base() + "/api/v1/");
        auto services = std::make_unique<FakeLauncherServices>();
        m_services = services.get();
        Launcher().SetServices(std::move(services));
    }

    void TearDown() override {
        Launcher().StopLauncher();
        Launcher().ClosePatchWindow();
        EngineFixture::TearDown();
        rt::HttpSettings::SetExtraCaFile("");
    }

    static LauncherController& Launcher() { return LauncherController::Instance(); }
    static Engine::Framework::GameVersionManager& Versions() {
        return Engine::Framework::GameVersionManager::Instance();
    }
    static std::string Root() { return Engine::Framework::PathTools::PatchsUnZipPath(); }

    // The version server answers every request with this code and record.
    void ReplyVersion(const nlohmann::json& record, std::int64_t code = 0) {
        ReplyVersionText(record.dump(), code);
    }
    void ReplyVersionText(const std::string& bBuff, std::int64_t code = 0, int status = 200) {
        Engine::Framework::Net::CommonResponse response;
        response.Code = code;
        response.BBuff = bBuff;
        std::lock_guard lock(m_mutex);
        m_versionBody = Engine::Framework::ServerEnvelopeCodec::Encode(response.ToJson().dump());
        m_versionStatus = status;
    }
    void ReplyRepair(const std::string& body, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_repairBody = body;
        m_repairStatus = status;
    }
    int RepairRequests() {
        std::lock_guard lock(m_mutex);
        return m_repairRequests;
    }
    std::vector<std::string> VersionPaths() {
        std::lock_guard lock(m_mutex);
        return m_versionPaths;
    }
    std::vector<nlohmann::json> VersionRequests() {
        std::lock_guard lock(m_mutex);
        return m_versionRequests;
    }

    // An archive with these entries (plus the cumulative file list when
    // `fileList` is not empty), made by Python and served at /<version>.zip.
    ServedPatch Serve(const std::string& version, std::vector<ZipEntrySpec> entries,
                      const std::string& fileList = {}) {
        if (!fileList.empty()) {
            entries.push_back({LauncherController::PATCH_FILE_LIST_NAME, fileList});
        }
        const auto path = m_archives.path() / (version + ".zip");
        MakeZipWithPython(path, entries);
        const auto bytes = ReadBytes(path);
        ServedPatch patch{version, std::string(bytes.begin(), bytes.end()), ""};
        patch.md5 = Md5Hex(patch.content);
        m_cdn.AddFile("/" + version + ".zip", patch.content);
        return patch;
    }
    std::string Url(const ServedPatch& patch) const {
        return m_cdn.Url("/" + patch.version + ".zip");
    }
    nlohmann::json Record(const ServedPatch& patch) const { return patch.Record(Url(patch)); }
    static nlohmann::json UpdateRecord(nlohmann::json patches) {
        return {{"state", 1}, {"patchlist", std::move(patches)}};
    }

    void Frame(std::chrono::microseconds dt = std::chrono::microseconds(0)) {
        Step(dt);
        Engine::Framework::Net::ServerNetManager::Instance().Update();
        Launcher().TickLauncher();
    }
    // Frames (no time passing) until the condition holds; false after a real-time guard.
    bool FramesUntil(const std::function<bool()>& condition,
                     std::chrono::seconds guard = std::chrono::seconds(60)) {
        const auto giveUp = std::chrono::steady_clock::now() + guard;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool UntilState(int state) {
        return FramesUntil([&] { return Launcher().GetLauncherState() == state; });
    }
    // Runs the launch to EnterGame, letting the 0.2 s timer pass.
    bool RunToGame() {
        return FramesUntil([&] {
            if (Launcher().GetLauncherState() == LauncherStateType::ReadyToEnter) {
                Step(std::chrono::milliseconds(250));
            }
            return Launcher().IsLauncherDone();
        });
    }
    std::vector<int> States() const { return Launcher().launchRecord.states; }
    static bool Exists(const std::string& relative) {
        return std::filesystem::exists(Root() + relative);
    }

    LoopbackServer m_versionServer;
    TempDir m_certificateDir;
    TestCertificates m_certificates = TestCertificates::Make(m_certificateDir.path());
    DownloadTestServer m_cdn{m_certificates.serverCert, m_certificates.serverKey};
    TempDir m_archives;
    FakeLauncherServices* m_services = nullptr;
    std::mutex m_mutex;
    std::string m_versionBody;                      // guarded by m_mutex
    int m_versionStatus = 200;                      // guarded by m_mutex
    std::vector<std::string> m_versionPaths;        // guarded by m_mutex
    std::vector<nlohmann::json> m_versionRequests;  // guarded by m_mutex
    std::string m_repairBody = "{}";                // guarded by m_mutex
    int m_repairStatus = 200;                       // guarded by m_mutex
    int m_repairRequests = 0;                       // guarded by m_mutex
};

}  // namespace vesk::test
