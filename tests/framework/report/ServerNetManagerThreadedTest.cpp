// ServerNetManager against a loopback game server that speaks the envelope
// format: wire format (read back by Python), five sends per frame,
// heartbeats, the -451 hold and re-send, and every way a request can fail.
#include "framework/report/ServerNetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/core/MessageDispatcher.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/platform/GlobalTools.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/util/LogUtils.h"
#include "runtime/Reachability.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;
using Engine::Framework::EDispatcherEngineMsg;
using Engine::Framework::GlobalTools;
using Engine::Framework::MessageDispatcher;
using Engine::Framework::ObjectRef;
using Engine::Framework::PlayerPrefsTool;
using Engine::Framework::ServerEnvelopeCodec;
using Engine::Framework::Net::CommonResponse;
using Engine::Framework::Net::ServerNetManager;
using Engine::Framework::Net::SRequestBuffCheckVersionData;
using Engine::Framework::Net::SRequestDataWarp;

struct Received {
    std::string path;
    std::string body;  // as posted
    nlohmann::json envelope;
};

struct Outcome {
    bool success = false;
    bool hasResponse = false;
    std::int64_t code = 0;
    std::string message;
};

class ServerNetManagerThreaded : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
        GlobalTools::bIsOpenDebugLog = true;
        GlobalTools::bIsDebugMode = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        m_server.server().Post(R"(/api/v1/(.*))", [this](const httplib::Request& req,
                                                         httplib::Response& res) {
            Received got{req.matches[1].str(), req.body, nlohmann::json()};
            const auto decoded = ServerEnvelopeCodec::DecodeJson(req.body);
            got.envelope = decoded.ok() ? nlohmann::json::parse(decoded.text) : nlohmann::json();
            std::function<std::string(const Received&)> reply;
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(got);
                reply = m_reply;
                res.status = m_replyStatus;
            }
            res.set_content(reply ? reply(got) : Reply(0, ""), "text/plain");
        });
        m_server.Start();
        Net().Init();
        Net().SetRemoteServerGameAddress(m_server.base() + "/api/v1/");
    }

    static ServerNetManager& Net() { return ServerNetManager::Instance(); }
    static std::string Reply(std::int64_t code, const std::string& message,
                             const std::string& bBuff = "") {
        CommonResponse response;
        response.Code = code;
        response.Message = message;
        response.BBuff = bBuff;
        return ServerEnvelopeCodec::Encode(response.ToJson().dump());
    }
    void SetReply(std::function<std::string(const Received&)> reply, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
        m_replyStatus = status;
    }
    std::vector<Received> ReceivedRequests() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // A frame as the application runs it: the client's update, then the engine's frame.
    void Frame(std::chrono::microseconds dt = 0us) {
        Step(dt);
        Net().Update();
    }
    bool FramesUntil(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            Frame();
            std::this_thread::sleep_for(200us);
        }
        return true;
    }
    static Engine::Framework::Net::ServerRequestCallback Into(std::vector<Outcome>& outcomes) {
        return [&outcomes](bool success, const CommonResponse* response) {
            outcomes.push_back({success, response != nullptr, response ? response->Code : 0,
                                response ? response->Message : std::string()});
        };
    }

    vesk::test::LoopbackServer m_server;
    std::mutex m_mutex;
    std::vector<Received> m_received;                     // guarded by m_mutex
    std::function<std::string(const Received&)> m_reply;  // guarded by m_mutex
    int m_replyStatus = 200;                              // guarded by m_mutex
};

TEST_F(ServerNetManagerThreaded, TheWireFormatIsZlibAndBase64OfTheEnvelope) {
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_UID_KEY, "-9000000000");
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TOKEN_KEY, "tok");
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TTIME_KEY, "12x");  // unparsable: 0
    auto envelope = SRequestDataWarp<SRequestBuffCheckVersionData>::GetPooled();
    envelope->buff->SetField("AppId", ObjectRef::Box("qd4012"));
    envelope->buff->SetField("CurrVersion", ObjectRef::Box("1.0.0"));
    envelope->buff->SetField("Other", ObjectRef::Box("ignored"));
    envelope->buff->SetField("AppId", ObjectRef::Box(5));  // not a text: ignored
    envelope->SetBuff();
    std::vector<Outcome> outcomes;
    Net().SendRequest("check_version", std::move(envelope), Into(outcomes));
    ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(outcomes[0].success);

    const std::vector<Received> got = ReceivedRequests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "check_version");
    // An independent decoder reads the posted body.
    m_root.Write("body.txt", got[0].body);
    const std::string out = (m_root.path() / "decoded.json").string();
    const std::string command =
        "python3 -c \"import base64,zlib,sys; sys.stdout.buffer.write(zlib.decompress("
        "base64.b64decode(open(sys.argv[1],'rb').read(), validate=True)))\" " +
        (m_root.path() / "body.txt").string() + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(vesk::test::ReadFile(out),
              R"({"uid":-9000000000,"token":"tok","tTime":0,)"
              R"("bBuff":"{\"app_id\":\"qd4012\",\"cur_version\":\"1.0.0\"}",)"
              R"("buff":{"app_id":"qd4012","cur_version":"1.0.0"}})");
}

TEST_F(ServerNetManagerThreaded, SendsFivePerFrame) {
    std::vector<Outcome> outcomes;
    for (int i = 0; i < 12; ++i) {
        Net().SendRequest("event_log", "[]", Into(outcomes));
    }
    EXPECT_EQ(Net().QueuedCount(), 12u);
    Net().Update();
    EXPECT_EQ(Net().QueuedCount(), 7u);
    Net().Update();
    EXPECT_EQ(Net().QueuedCount(), 2u);
    Net().Update();
    EXPECT_EQ(Net().QueuedCount(), 0u);
    ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == 12; }));
    const auto got = ReceivedRequests();
    ASSERT_EQ(got.size(), 12u);
    // No stored identity: zeros and an empty token; the ready payload text as it was given.
    EXPECT_EQ(got[0].envelope["uid"], 0);
    EXPECT_EQ(got[0].envelope["token"], "");
    EXPECT_EQ(got[0].envelope["tTime"], 0);
    EXPECT_EQ(got[0].envelope["bBuff"], "[]");
}

TEST_F(ServerNetManagerThreaded, NothingIsSentBeforeInit) {
    Net().InitValue();
    std::vector<Outcome> outcomes;
    Net().SendRequest("event_log", "[]", Into(outcomes));
    for (int i = 0; i < 200; ++i) {
        Frame(1s);
    }
    EXPECT_EQ(Net().QueuedCount(), 1u);
    EXPECT_TRUE(ReceivedRequests().empty());
}

TEST_F(ServerNetManagerThreaded, HeartbeatsGoOutEveryThirtySeconds) {
    // A quarter second per frame: 120 frames are 30 s of frame time (after a
    // first frame, whose frame time is 0).
    Step(0us);
    for (int i = 0; i < 119; ++i) {
        Frame(250ms);
    }
    Step(0us);
    EXPECT_EQ(Net().QueuedCount(), 0u);
    EXPECT_TRUE(ReceivedRequests().empty()) << "no heartbeat before 30 s";
    Frame(250ms);
    ASSERT_TRUE(FramesUntil([&] { return ReceivedRequests().size() == 1; }));
    for (int i = 0; i < 120; ++i) {
        Frame(250ms);
    }
    ASSERT_TRUE(FramesUntil([&] { return ReceivedRequests().size() == 2; }));
    for (const Received& beat : ReceivedRequests()) {
        EXPECT_EQ(beat.path, "heart_beat");
        EXPECT_EQ(beat.envelope["bBuff"], "{}");
        EXPECT_EQ(beat.envelope["buff"], nlohmann::json::object());
    }
}

TEST_F(ServerNetManagerThreaded, LoggedOutRequestsAreHeldAndResentAfterLogin) {
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TOKEN_KEY, "old");
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TTIME_KEY, "1");
    SetReply([](const Received& got) {
        return got.envelope.value("token", "") == "new" ? Reply(0, "")
                                                        : Reply(-451, "login expired");
    });
    int offlineMessages = 0;
    constexpr int kOffline = static_cast<int>(EDispatcherEngineMsg::DMsg_Engine_OffLine_Responsen);
    const Engine::Framework::DelegateReceiveMsg countOffline(
        [&](int, const ObjectRef&, const ObjectRef&) { ++offlineMessages; });
    MessageDispatcher::Instance().RegisterMsgCallback(kOffline, countOffline);
    // The dispatcher outlives this case; the callback counts into a local.
    struct Unregister {
        const Engine::Framework::DelegateReceiveMsg& dl;
        ~Unregister() { MessageDispatcher::Instance().UnRegisterMsgCallback(kOffline, dl); }
    } unregister{countOffline};
    std::vector<Outcome> first, second;
    std::vector<std::string> heldOrder;  // the order the -451 answers arrived in
    const auto track = [&](std::vector<Outcome>& into, std::string name) {
        return [&into, &heldOrder, name, record = Into(into)](bool success,
                                                              const CommonResponse* response) {
            if (!success && response != nullptr && response->Code == -451) {
                heldOrder.push_back(name);
            }
            record(success, response);
        };
    };
    Net().SendRequest("first", R"({"n":1})", track(first, "first"));
    Net().SendRequest("second", R"({"n":2})", track(second, "second"));
    ASSERT_TRUE(FramesUntil([&] { return first.size() == 1 && second.size() == 1; }));
    EXPECT_FALSE(first[0].success);
    EXPECT_EQ(first[0].code, -451);
    EXPECT_EQ(offlineMessages, 1) << "one logged-out message per login round";
    EXPECT_TRUE(Net().IsLogining());
    EXPECT_EQ(Net().HeldCount(), 2u);

    Net().ReLoginFailed();
    EXPECT_FALSE(Net().IsLogining());
    EXPECT_EQ(Net().HeldCount(), 2u) << "kept for the next successful login";

    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TOKEN_KEY, "new");
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TTIME_KEY, "2");
    m_console.Clear();
    Net().ReLoginSuccess();
    EXPECT_EQ(Net().HeldCount(), 0u);
    EXPECT_EQ(Net().QueuedCount(), 2u);
    ASSERT_TRUE(FramesUntil([&] { return first.size() == 2 && second.size() == 2; }));
    EXPECT_TRUE(first[1].success);
    EXPECT_TRUE(second[1].success);
    EXPECT_FALSE(Net().IsLogining());

    // Re-sent in the order they were held, with the new token and time.
    std::vector<std::string> sentOrder;
    for (const auto& line : m_console.Lines()) {
        if (line.text.rfind("ServerNetManager:SendRequest:", 0) == 0) {
            sentOrder.push_back(line.text.find("/first ") != std::string::npos ? "first"
                                                                               : "second");
        }
    }
    EXPECT_EQ(sentOrder, heldOrder);
    const auto got = ReceivedRequests();
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(got[i].envelope["token"], "new");
        EXPECT_EQ(got[i].envelope["tTime"], 2);
    }
}

TEST_F(ServerNetManagerThreaded, AnErrorCodeIsReportedOnceAndNotRetried) {
    SetReply([](const Received&) { return Reply(7, "bad things"); });
    std::vector<Outcome> outcomes;
    Net().SendRequest("x", "{}", Into(outcomes));
    ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == 1; }));
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_TRUE(outcomes[0].hasResponse);
    EXPECT_EQ(outcomes[0].code, 7);
    EXPECT_EQ(outcomes[0].message, "bad things");
    EXPECT_TRUE(m_console.Contains("commonResponse Error : bad things"));
    EXPECT_EQ(ReceivedRequests().size(), 1u);
    EXPECT_EQ(Net().HeldCount(), 0u);
}

TEST_F(ServerNetManagerThreaded, UnusableRepliesAnswerFalseWithNoResponse) {
    const struct {
        const char* name;
        std::string body;
        int status;
        const char* logged;
    } cases[] = {
        {"not base64", "%%%", 200, "not valid Base64"},
        {"not zlib", ServerEnvelopeCodec::ToBase64("plain"), 200, "not valid zlib"},
        {"not json", ServerEnvelopeCodec::Encode("{oops"), 200, "not JSON"},
        {"empty", "", 200, "Request Error"},
        {"server error", Reply(0, ""), 500, "Request Error"},
    };
    for (const auto& c : cases) {
        m_console.Clear();
        const std::string body = c.body;
        SetReply([body](const Received&) { return body; }, c.status);
        std::vector<Outcome> outcomes;
        Net().SendRequest("odd", "{}", Into(outcomes));
        ASSERT_TRUE(FramesUntil([&] { return !outcomes.empty(); })) << c.name;
        EXPECT_FALSE(outcomes[0].success) << c.name;
        EXPECT_FALSE(outcomes[0].hasResponse) << c.name;
        EXPECT_TRUE(m_console.Contains(c.logged)) << c.name;
    }
}

TEST_F(ServerNetManagerThreaded, WithoutReachabilityTheAnswerIsFalseAtOnce) {
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    std::vector<Outcome> outcomes;
    Net().SendRequest("x", "{}", Into(outcomes));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_FALSE(outcomes[0].hasResponse);
    EXPECT_EQ(Net().QueuedCount(), 0u);
    EXPECT_TRUE(m_console.Contains("no network"));
}

TEST_F(ServerNetManagerThreaded, TheDebugLogNeverShowsALoginToken) {
    PlayerPrefsTool::SetString(ServerNetManager::SERVER_REQUEST_TOKEN_KEY, "sent-secret-1");
    SetReply([](const Received&) {
        return Reply(
            0, "",
            R"({"uid":5,"token":"reply-secret-2","nested":{"accessToken":"reply-secret-3"}})");
    });
    std::vector<Outcome> outcomes;
    Net().SendRequest("login", R"({"token":"payload-secret-4"})", Into(outcomes));
    ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(m_console.Contains("ServerNetManager:SendRequest:"));
    EXPECT_TRUE(m_console.Contains("ServerNetManager:Response:Path: "));
    EXPECT_TRUE(m_console.Contains(R"(\"uid\":5)")) << "the rest of the reply is shown";
    for (const char* secret :
         {"sent-secret-1", "reply-secret-2", "reply-secret-3", "payload-secret-4"}) {
        EXPECT_FALSE(m_console.Contains(secret)) << secret;
    }
    // The server still gets the real token.
    EXPECT_EQ(ReceivedRequests()[0].envelope["token"], "sent-secret-1");
}

TEST_F(ServerNetManagerThreaded, AddressesFollowTheSwitches) {
    GlobalTools::bIsUseDevelopServer = false;
    Net().Init();
    EXPECT_EQ(Net().VersionServerAddress(),
              ServerNetManager::SERVER_REQUEST_VERSION_ADDRESS_PUBLISH());
    EXPECT_EQ(Net().GameServerAddress(), ServerNetManager::SERVER_REQUEST_GAME_ADDRESS_PUBLISH());
    GlobalTools::bIsUseDevelopServer = true;
    GlobalTools::bIsUseLocalServer = false;
    Net().Init();
    EXPECT_EQ(Net().GameServerAddress(), ServerNetManager::SERVER_REQUEST_GAME_ADDRESS_DEVELOP());
    GlobalTools::bIsUseLocalServer = true;
    Net().Init();
    EXPECT_EQ(Net().VersionServerAddress(), "https://localhost:6601/api/v1/");
    EXPECT_EQ(Net().GameServerAddress(), "https://localhost:6002/api/v1/");

    // The version requests go to the version address.
    Net().SetRemoteServerVersionAddress(m_server.base() + "/api/v1/");
    auto envelope = SRequestDataWarp<SRequestBuffCheckVersionData>::GetPooled();
    envelope->SetBuff();
    std::vector<Outcome> outcomes;
    Net().SendRequestVersion(ServerNetManager::SERVER_REQUEST_ADDRESS_CHECK_VERSION,
                             std::move(envelope), Into(outcomes));
    ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(ReceivedRequests().at(0).path, "check_version");
}

}  // namespace
