// WebRequestManager against a loopback server: the per-frame start limit,
// time-outs on the manual clock, immediate GETs, the POST header and body,
// and pooled records.
#include "framework/net/WebRequestManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace {

using namespace std::chrono_literals;
using Engine::Framework::ObjectPool;
using Engine::Framework::Net::WebRequestData;
using Engine::Framework::Net::WebRequestManager;
using vesk::test::StepUntil;

class WebRequestManagerThreaded : public vesk::test::EngineFixture {
protected:
    WebRequestManager& Manager() { return WebRequestManager::Instance(); }
};

TEST_F(WebRequestManagerThreaded, StartsAtMostOneHundredQueuedRequestsPerFrame) {
    vesk::test::LoopbackServer http;
    std::atomic<int> served{0};
    http.server().Get(R"(/n/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        ++served;
        res.set_content(req.matches[1].str(), "text/plain");
    });
    http.Start();

    std::map<int, std::string> answers;
    for (int i = 0; i < 250; ++i) {
        Manager().Get(http.base() + "/n/" + std::to_string(i),
                      [&answers, i](rt::WebRequest& request) {
                          answers[i] = request.succeeded() ? request.text() : request.error();
                      });
    }
    EXPECT_EQ(Manager().QueuedCount(), 250u);
    Step(0us);
    EXPECT_EQ(Manager().QueuedCount(), 150u);
    Step(0us);
    EXPECT_EQ(Manager().QueuedCount(), 50u);
    Step(0us);
    EXPECT_EQ(Manager().QueuedCount(), 0u);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 250; }));
    for (const auto& [i, text] : answers) {
        EXPECT_EQ(text, std::to_string(i));
    }
    EXPECT_EQ(served.load(), 250);
}

TEST_F(WebRequestManagerThreaded, ARequestQueuedByACallbackWaitsForTheNextFrame) {
    m_root.Write("shipped/a.txt", "a");
    const std::string url = "file://" + m_shipped + "/a.txt";
    int first = 0;
    int second = 0;
    // A shipped-folder read ends inside the pump, so its callback runs there.
    Manager().Get(url, [&](rt::WebRequest&) {
        ++first;
        Manager().Get(url,
                      [&](rt::WebRequest& request) { second += request.text() == "a" ? 1 : 0; });
    });
    Step(0us);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Manager().QueuedCount(), 1u);
    Step(0us);
    EXPECT_EQ(second, 1);
}

TEST_F(WebRequestManagerThreaded, AQueuedRequestTimesOutAfterEightSeconds) {
    vesk::test::SilentListener silent;
    std::string error;
    bool called = false;
    Manager().Get(silent.base() + "/never", [&](rt::WebRequest& request) {
        called = true;
        error = request.error();
    });
    Step(0us);  // started now
    for (int i = 0; i < 7; ++i) {
        Step(1s);
    }
    Step(999ms);
    EXPECT_FALSE(called) << "not before 8 s on the runtime clock";
    Step(1ms);
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_EQ(error, "Request timeout");
}

TEST_F(WebRequestManagerThreaded, AnImmediateGetCallsBackBeforeReturning) {
    vesk::test::LoopbackServer http;
    http.server().Get("/now", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("now", "text/plain");
    });
    http.Start();
    std::string text;
    bool inside = false;
    Manager().Get(
        http.base() + "/now",
        [&](rt::WebRequest& request) {
            inside = true;
            EXPECT_EQ(request.timeout(), WebRequestManager::TIMEOUT);
            request.WaitForCompletion();  // the caller waits; no frame is needed
            text = request.text();
        },
        true);
    EXPECT_TRUE(inside);
    EXPECT_EQ(text, "now");
    EXPECT_EQ(Manager().QueuedCount(), 0u);

    // A callback's error reaches the caller of Get.
    EXPECT_THROW(Manager().Get(
                     http.base() + "/now",
                     [](rt::WebRequest&) { throw std::runtime_error("callback failed"); }, true),
                 std::runtime_error);
}

TEST_F(WebRequestManagerThreaded, PostSetsOnlyTheGzipContentTypeAndKeepsTheBody) {
    vesk::test::LoopbackServer http;
    std::mutex mutex;
    std::string body;
    std::size_t contentTypes = 0;
    std::string contentType;
    http.server().Post("/p", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        body = req.body;
        contentTypes = req.get_header_value_count("Content-Type");
        contentType = req.get_header_value("Content-Type");
        res.set_content("done", "text/plain");
    });
    http.Start();
    const std::vector<std::uint8_t> bytes{'{', '"', 'a', '"', ':', 0, 1, 255, '}'};
    std::string reply;
    bool called = false;
    Manager().Post(http.base() + "/p", bytes, [&](rt::WebRequest& request) {
        called = true;
        reply = request.text();
    });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(reply, "done");
    EXPECT_EQ(body, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(contentTypes, 1u);
    EXPECT_EQ(contentType, "application/gzip");
}

TEST_F(WebRequestManagerThreaded, FailuresReachTheCallbackAndRecordsGoBackToThePool) {
    vesk::test::LoopbackServer http;
    http.server().Get("/500", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    http.Start();
    auto& pool =
        ObjectPool<WebRequestData>::CreatePool("Engine.Framework.Net.WebRequestData", 8, true);
    const std::size_t stockBefore = pool.StockCount();
    long code = 0;
    std::string error;
    Manager().Get(http.base() + "/500", [&](rt::WebRequest& request) {
        code = request.responseCode();
        error = request.error();
    });
    Manager().Get(http.base() + "/500", nullptr);  // no callback: sent and recycled silently
    ASSERT_TRUE(StepUntil([&] { return pool.StockCount() == stockBefore + 2; }));
    EXPECT_EQ(code, 500);
    EXPECT_FALSE(error.empty());
}

}  // namespace
