// A name lookup that hangs must not hold the main thread nor other requests.
// This program's getaddrinfo holds every lookup of a name below
// ".slow-lookup.test" until the test releases it (other names go to the C
// library), standing in for a resolver that takes seconds to answer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "runtime/WebRequest.h"
#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace {

class HeldLookups {
public:
    static HeldLookups& Get() {
        static HeldLookups lookups;
        return lookups;
    }
    // Blocks until ReleaseAll (or a guard of 20 s, so a broken test ends soon).
    void Hold() {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
        ++m_returned;
        m_changed.notify_all();
    }
    bool WaitEntered(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_entered >= count; });
    }
    int Entered() {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    int Returned() {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }
    // Lets every held lookup fail and waits until each has returned.
    void ReleaseAll() {
        std::unique_lock lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_returned == m_entered; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    int m_returned = 0;
    bool m_released = false;
};

bool IsSlowName(const char* node) {
    constexpr std::string_view kSuffix = ".slow-lookup.test";
    const std::string_view name = node != nullptr ? node : "";
    return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
    if (IsSlowName(node)) {
        HeldLookups::Get().Hold();
        return EAI_NONAME;
    }
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, res);
}

namespace vesk::test {
namespace {

using namespace Engine::Framework::Net;

class SlowLookupThreaded : public DownloadFixture {
protected:
    void TearDown() override {
        // The lookup threads libcurl left behind end once their lookups fail.
        HeldLookups::Get().ReleaseAll();
        DownloadFixture::TearDown();
    }
};

// Every way the main thread ends a download whose lookup hangs returns while
// the lookup is still held.
TEST_F(SlowLookupThreaded, EndingDownloadsDoesNotWaitForTheirLookups) {
    const std::pair<const char*, std::function<void(std::unique_ptr<AsyncFileManager>&)>> ends[] = {
        {"Clear", [](auto& manager) { manager->Clear(); }},
        {"Dispose", [](auto& manager) { manager->Dispose(); }},
        {"destruction", [](auto& manager) { manager.reset(); }},
    };
    int started = 0;
    for (const auto& [name, end] : ends) {
        auto manager = std::make_unique<AsyncFileManager>(std::string("Slow") + name);
        ASSERT_TRUE(manager->AddNormalFile("http://cdn.slow-lookup.test:8080/p.zip",
                                           Target(std::string(name) + ".zip"), std::nullopt, 1, 1));
        manager->StartLoad();
        ++started;
        ASSERT_TRUE(PumpUntil([&] { return HeldLookups::Get().Entered() >= started; })) << name;
        end(manager);
        EXPECT_EQ(HeldLookups::Get().Returned(), 0) << name << " waited for the lookup";
        manager.reset();
    }
}

// An aborted request whose lookup hangs frees the one request thread: a
// request behind it completes while the lookup is still held.
TEST_F(SlowLookupThreaded, AnAbortedLookupDoesNotHoldTheRequestsBehindIt) {
    LoopbackServer http;
    http.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    http.Start();
    std::unique_ptr<rt::WebRequest> slow = rt::WebRequest::Get("http://api.slow-lookup.test/x");
    slow->SendWebRequest();
    ASSERT_TRUE(HeldLookups::Get().WaitEntered(1));
    slow->Abort();
    slow.reset();
    std::unique_ptr<rt::WebRequest> next = rt::WebRequest::Get(http.base() + "/ok");
    next->SendWebRequest();
    ASSERT_TRUE(StepUntil([&] { return next->isDone(); }));
    EXPECT_EQ(next->text(), "ok");
    EXPECT_EQ(HeldLookups::Get().Returned(), 0) << "the request thread waited for the lookup";
}

}  // namespace
}  // namespace vesk::test
