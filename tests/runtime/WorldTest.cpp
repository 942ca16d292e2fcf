#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

std::vector<std::string>* g_calls = nullptr;

class Recorder : public rt::Component {
public:
    RT_TYPE_NAME("Test.Recorder")
    explicit Recorder(std::string tag = "r") : m_tag(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

private:
    void Note(const char* what) { g_calls->push_back(m_tag + "." + what); }
    std::string m_tag;
};

class Thrower : public rt::Component {
public:
    void Update() override { throw std::runtime_error("boom in update"); }
};

class Counter : public rt::Component {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

class RuntimeWorld : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_calls = &m_calls;
    }
    std::vector<std::string> m_calls;
};

TEST_F(RuntimeWorld, LifecycleOrderAcrossFrames) {
    rt::GameObject& go = rt::GameObject::Create("a");
    go.AddComponent<Recorder>();
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"r.Awake", "r.OnEnable"}));  // Start waits for a frame
    m_calls.clear();
    Step(std::chrono::milliseconds(20));
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    m_calls.clear();
    rt::Destroy(&go);
    EXPECT_TRUE(m_calls.empty()) << "destruction waits for the end of the frame while playing";
    Step();
    EXPECT_EQ(m_calls.back(), "r.OnDestroy");
    EXPECT_EQ(engine().world().Find("a"), nullptr);
}

TEST_F(RuntimeWorld, DestroyIsImmediateWhenNotPlaying) {
    rt::GameObject& go = rt::GameObject::Create("a");
    go.AddComponent<Recorder>();
    rt::WeakRef<rt::GameObject> handle(&go);
    rt::Destroy(&go);
    EXPECT_FALSE(handle);
    EXPECT_EQ(m_calls.back(), "r.OnDestroy");
}

TEST_F(RuntimeWorld, ExceptionFromComponentIsReportedAndFrameGoesOn) {
    rt::GameObject::Create("bad").AddComponent<Thrower>();
    Counter& counter = rt::GameObject::Create("good").AddComponent<Counter>();
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_EQ(counter.updates, 3);
    EXPECT_EQ(m_console.Count(rt::LogType::Exception), 3u);
    EXPECT_TRUE(m_console.Contains("boom in update"));
}

TEST_F(RuntimeWorld, InactiveObjectsAndDisabledComponentsAreSkipped) {
    rt::GameObject& parent = rt::GameObject::Create("parent");
    rt::GameObject& child = rt::GameObject::Create("child");
    child.transform().SetParent(&parent.transform());
    Counter& counter = child.AddComponent<Counter>();
    Step();
    parent.SetActive(false);
    Step();
    EXPECT_FALSE(child.activeInHierarchy());
    parent.SetActive(true);
    counter.SetEnabled(false);
    Step();
    counter.SetEnabled(true);
    Step();
    EXPECT_EQ(counter.updates, 2);
}

TEST_F(RuntimeWorld, DestroyingParentTakesChildren) {
    rt::GameObject& parent = rt::GameObject::Create("parent");
    rt::GameObject& child = rt::GameObject::Create("child");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>("child");
    rt::WeakRef<rt::GameObject> childHandle(&child);
    Step();
    rt::Destroy(&parent);
    EXPECT_FALSE(childHandle) << "handles read empty as soon as destroy is requested";
    Step();
    EXPECT_EQ(engine().world().objectCount(), 0u);
    EXPECT_EQ(m_calls.back(), "child.OnDestroy");
}

TEST_F(RuntimeWorld, SceneLoadKeepsOnlyPersistentObjects) {
    rt::World& world = engine().world();
    world.RegisterScene("One", [] { rt::GameObject::Create("fromOne"); });
    world.RegisterScene("Two", [] { rt::GameObject::Create("fromTwo"); });
    ASSERT_TRUE(world.LoadScene("One"));
    rt::GameObject::Create("keeper").SetDontDestroyOnLoad();
    Step();
    ASSERT_TRUE(world.LoadScene("Two"));
    EXPECT_NE(world.Find("fromOne"), nullptr)
        << "while playing the load waits for the end of the frame";
    Step();
    EXPECT_EQ(world.Find("fromOne"), nullptr);
    EXPECT_NE(world.Find("fromTwo"), nullptr);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_FALSE(world.LoadScene("Missing"));
}

TEST_F(RuntimeWorld, QuitNotifiesThenDestroysEverything) {
    rt::GameObject::Create("a").AddComponent<Recorder>();
    Step();
    m_calls.clear();
    engine().loop().RequestQuit();
    Step();
    ASSERT_GE(m_calls.size(), 2u);
    EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "r.OnApplicationQuit"), m_calls.end());
    EXPECT_EQ(m_calls.back(), "r.OnDestroy");
    EXPECT_TRUE(engine().loop().HasQuit());
    EXPECT_FALSE(engine().application().isPlaying());
}

TEST_F(RuntimeWorld, FixedStepsFollowTheFixedInterval) {
    rt::GameObject::Create("a").AddComponent<Recorder>();
    Step(std::chrono::milliseconds(50));  // 2 fixed steps of 20 ms, 10 ms carried
    Step(std::chrono::milliseconds(10));  // carried 10 + 10 = one more
    EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "r.FixedUpdate"), 3);
}

TEST_F(RuntimeWorld, InstantiateCopiesHierarchyAndCloneableComponents) {
    struct Data : rt::Cloneable<Data> {
        int value = 0;
    };
    rt::GameObject& original = rt::GameObject::Create("orig");
    original.AddComponent<Data>().value = 7;
    original.AddComponent<Counter>();  // not copyable: left out
    rt::GameObject& child = rt::GameObject::Create("kid");
    child.transform().SetParent(&original.transform());
    child.transform().localPosition = {1, 2, 3};
    original.transform().localPosition = {10, 0, 0};

    rt::GameObject& copy = rt::Instantiate(original);
    EXPECT_EQ(copy.name(), "orig(Clone)");
    ASSERT_NE(copy.GetComponent<Data>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Data>()->value, 7);
    EXPECT_EQ(copy.GetComponent<Counter>(), nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1);
    EXPECT_EQ(copy.transform().children()[0]->position(), rt::Vector3(11, 2, 3));
}

// On its destruction, destroys a component of another object.
class Saboteur : public rt::Component {
public:
    explicit Saboteur(rt::Component* victim) : m_victim(victim) {}
    void OnDestroy() override { rt::Destroy(m_victim.Get()); }

private:
    rt::WeakRef<rt::Component> m_victim;
};

TEST_F(RuntimeWorld, DestroyQueuedDuringTeardownNeverOutlivesItsObject) {
    // Both objects go in one frame; a's OnDestroy asks for a component of b,
    // which is freed with b: the queued request must go with it.
    rt::GameObject& b = rt::GameObject::Create("b");
    Counter& victim = b.AddComponent<Counter>();
    rt::GameObject& a = rt::GameObject::Create("a");
    a.AddComponent<Saboteur>(&victim);
    Step();
    rt::Destroy(&a);
    rt::Destroy(&b);
    Step();
    Step();
    EXPECT_EQ(engine().world().objectCount(), 0u);
}

TEST_F(RuntimeWorld, SceneLoadTeardownMayDestroyAComponentOfAnotherDoomedObject) {
    rt::World& world = engine().world();
    world.RegisterScene("One", [] {
        rt::GameObject& b = rt::GameObject::Create("b");
        Counter& victim = b.AddComponent<Counter>();
        rt::GameObject::Create("a").AddComponent<Saboteur>(&victim);
    });
    world.RegisterScene("Two", [] {});
    world.LoadScene("One");
    Step();
    world.LoadScene("Two");
    Step();
    Step();
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(RuntimeWorld, ComponentLookupByRegisteredName) {
    rt::GameObject& go = rt::GameObject::Create("a");
    Recorder& r = go.AddComponent<Recorder>();
    EXPECT_EQ(go.GetComponent("Test.Recorder"), &r);
    EXPECT_EQ(go.GetComponent("Recorder"), nullptr);
}

}  // namespace
