/*
 * Feeds one event system from eight threads while the main thread processes it. The listener
 * checks the order within each thread, and the test the total. Delivery happens inside Process on
 * the main thread, so the listener's map and counter need no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "framework/core/EventSystem1.h"

namespace {

using namespace Engine::Framework;

class PerProducer : public IEventListener {
public:
    bool OnEvent(const Event& e) override {
        // A new entry starts at 0, which is why the sequence numbers begin at 1.
        auto& last = lastSeq[e.CasterID];
        EXPECT_LT(last, e.ReceiverID) << "each producer's events arrive in its order";
        last = e.ReceiverID;
        ++count;
        return true;
    }
    std::map<std::int64_t, std::int64_t> lastSeq;
    int count = 0;
};

TEST(EventSystemThreaded, ManyProducersOneConsumer) {
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 2000;
    PerProducer listener;
    EventSystem1 events(&listener);
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 1; i <= kPerProducer; ++i) {
                auto e = std::make_unique<Event>(EventType::Default);
                e->CasterID = p;
                e->ReceiverID = i;
                events.Input(std::move(e));
            }
            done.fetch_add(1);
        });
    }
    while (done.load() < kProducers) {
        events.Process();
    }
    for (auto& t : producers) {
        t.join();
    }
    // Events can come in after the loop's last pass, so the rest is drained after the joins: 8 ×
    // 2000 = 16000.
    events.Process();
    events.Process();
    EXPECT_EQ(listener.count, kProducers * kPerProducer);
}

}  // namespace
