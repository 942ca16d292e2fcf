// Named pools: registry, survival across scene loads, spawning and giving
// back, sub-pools per template, their destruction and the notifications.
#include <gtest/gtest.h>

#include "runtime/assets/TemplateAsset.h"
#include "runtime/pool/PoolRegistry.h"
#include "runtime/pool/SpawnPool.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

// Follows named pools from the registry down to single instances: making a pool, spawning from a
// template, giving back, reuse and destruction. Template builds an asset in memory, a root with
// one child, so no bundle is needed. A pool holds one sub-pool per template, and the sub-pool
// tracks which of its instances are spawned and which are given back. An instance goes from Spawn
// to Despawn and back to Spawn, and its active flag, parent and notifications change on the way.
// The registry is shared and finds pools by name.
std::shared_ptr<rt::TemplateAsset> Template(const std::string& name) {
    rt::TemplateNode root;
    root.name = name;
    rt::TemplateNode child;
    child.name = "Child";
    root.children.push_back(child);
    return std::make_shared<rt::TemplateAsset>("Assets/P/package_p/" + name + ".prefab", root);
}

class SpawnPoolTest : public EngineFixture {
protected:
    // Create returns the existing pool if the name is already taken, so calling this twice in a
    // test gives the same pool.
    rt::SpawnPool& Pool() { return rt::PoolRegistry::Get().Create("pool_effect"); }
};

TEST_F(SpawnPoolTest, RegistryMakesOnePoolPerNameAndAgainAfterItWasDestroyed) {
    rt::PoolRegistry& registry = rt::PoolRegistry::Get();
    rt::SpawnPool& first = registry.Create("pool_ui");
    // The addresses are compared, so a second pool with the same name would not pass.
    EXPECT_EQ(&registry.Create("pool_ui"), &first);
    EXPECT_EQ(registry.Find("pool_ui"), &first);
    EXPECT_EQ(first.poolName(), "pool_ui");
    EXPECT_EQ(first.gameObject().name(), "pool_ui");
    EXPECT_EQ(registry.Find("pool_board"), nullptr);
    EXPECT_TRUE(registry.Destroy("pool_ui"));
    EXPECT_EQ(registry.Find("pool_ui"), nullptr);
    EXPECT_FALSE(registry.Destroy("pool_ui"));
    rt::SpawnPool& again = registry.Create("pool_ui");
    // A destroyed pool leaves no entry behind: after create, destroy and create, the name is
    // listed once.
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"pool_ui"}));
    EXPECT_EQ(again.poolName(), "pool_ui");
}

TEST_F(SpawnPoolTest, MarkedPoolsSurviveSceneLoadsAndOthersAreMadeAgain) {
    // The scene's build function is empty, so whatever the registry still finds after the load has
    // come through from before it.
    engine().world().RegisterScene("Next", [] {});
    rt::PoolRegistry& registry = rt::PoolRegistry::Get();
    rt::SpawnPool& kept = registry.Create("pool_board");
    rt::PoolRegistry::DontDestroyOnLoad(kept);
    registry.Create("pool_temp");
    const auto t = Template("Cell");
    rt::GameObject* despawned = kept.Spawn(t, {}, rt::Quaternion::identity());
    // Giving the instance back puts it under the pool's own transform. That is what carries it
    // through the load together with the pool; an instance spawned without a parent would not sit
    // there.
    ASSERT_TRUE(kept.Despawn(*despawned));
    ASSERT_TRUE(engine().world().LoadScene("Next"));
    EXPECT_EQ(registry.Find("pool_board"), &kept);
    EXPECT_EQ(registry.Find("pool_temp"), nullptr);
    EXPECT_EQ(kept.GetPrefabPool(*t)->despawnedCount(), 1u) << "kept instances live under the pool";
}

TEST_F(SpawnPoolTest, SpawnDespawnAndReuse) {
    rt::SpawnPool& pool = Pool();
    const auto t = Template("Spark");
    rt::GameObject& parent = rt::GameObject::Create("Parent");
    rt::GameObject* a =
        pool.Spawn(t, rt::Vector3(1, 2, 3), rt::Quaternion::identity(), &parent.transform());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().parent(), &parent.transform());
    EXPECT_EQ(a->transform().position(), rt::Vector3(1, 2, 3));
    EXPECT_TRUE(a->activeSelf());
    rt::GameObject* b = pool.Spawn(t, {}, rt::Quaternion::identity());
    // A sub-pool can be looked up by its template or by one of its instances, and both ways lead
    // to the same one.
    const auto sub = pool.GetPrefabPool(*t);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pool(), &pool);
    EXPECT_EQ(sub->templateAsset(), t);
    // Spawned instances are listed in the order they were spawned.
    EXPECT_EQ(sub->spawned(), (std::vector<rt::GameObject*>{a, b}));
    EXPECT_EQ(pool.GetPrefabPool(*a), sub);

    ASSERT_TRUE(pool.Despawn(*a));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &pool.transform());
    EXPECT_FALSE(pool.IsSpawned(*a));
    // The second return is refused and changes nothing: the despawned count below is 2 for a and
    // b, not 3. Otherwise one instance could be handed out to two users.
    EXPECT_FALSE(pool.Despawn(*a)) << "given back twice";
    // A parent passed to Despawn takes the place of the pool's transform.
    ASSERT_TRUE(pool.Despawn(*b, &parent.transform()));
    EXPECT_EQ(b->transform().parent(), &parent.transform());
    EXPECT_EQ(sub->spawnedCount(), 0u);
    EXPECT_EQ(sub->despawnedCount(), 2u);

    rt::GameObject* again = pool.Spawn(t, rt::Vector3(7, 0, 0), rt::Quaternion::identity());
    // The order of reuse is left open on purpose of the check, so either instance will do.
    EXPECT_TRUE(again == a || again == b) << "a given-back instance is reused";
    EXPECT_TRUE(again->activeSelf());
    // Whichever instance is reused had a parent, the pool for a and Parent for b. Spawning without
    // a parent has to detach it.
    EXPECT_EQ(again->transform().parent(), nullptr);
    EXPECT_EQ(again->transform().position(), rt::Vector3(7, 0, 0));

    rt::GameObject& stranger = rt::GameObject::Create("Stranger");
    // An object that did not come from the pool is refused and belongs to no sub-pool.
    EXPECT_FALSE(pool.Despawn(stranger));
    EXPECT_EQ(pool.GetPrefabPool(stranger), nullptr);
}

TEST_F(SpawnPoolTest, OneSubPoolPerTemplateDestroyedWithItsInstances) {
    rt::SpawnPool& pool = Pool();
    const auto spark = Template("Spark");
    const auto smoke = Template("Smoke");
    rt::GameObject* s1 = pool.Spawn(spark, {}, rt::Quaternion::identity());
    rt::GameObject* s2 = pool.Spawn(spark, {}, rt::Quaternion::identity());
    rt::GameObject* m1 = pool.Spawn(smoke, {}, rt::Quaternion::identity());
    // With s2 given back and s1 still out, destroying the sub-pool has to take instances in both
    // states.
    ASSERT_TRUE(pool.Despawn(*s2));
    EXPECT_EQ(pool.prefabPools().size(), 2u);
    // Weak references turn false when their object is destroyed; the raw pointers must not be used
    // after that.
    const rt::WeakRef<rt::GameObject> w1(s1), w2(s2), wm(m1);
    // The sub-pool is fetched beforehand, because the lookup returns null once it is destroyed.
    // The old handle then says that it is destroyed and no longer names a pool.
    const auto sub = pool.GetPrefabPool(*spark);
    ASSERT_TRUE(pool.DestroyPrefabPool(*spark));
    EXPECT_FALSE(w1);
    EXPECT_FALSE(w2);
    EXPECT_TRUE(wm);
    EXPECT_TRUE(sub->IsDestroyed());
    EXPECT_EQ(sub->pool(), nullptr);
    EXPECT_EQ(pool.GetPrefabPool(*spark), nullptr);
    EXPECT_FALSE(pool.DestroyPrefabPool(*spark));

    rt::PoolRegistry::Get().Destroy("pool_effect");
    EXPECT_FALSE(wm) << "the pool's instances go with it";
}

TEST_F(SpawnPoolTest, InstancesDestroyedElsewhereDropOut) {
    rt::SpawnPool& pool = Pool();
    const auto t = Template("Spark");
    rt::GameObject* a = pool.Spawn(t, {}, rt::Quaternion::identity());
    // This goes past the pool, which gets no Despawn call. The sub-pool still has to drop the
    // instance, or the count would stay at 1.
    rt::Destroy(a);
    EXPECT_EQ(pool.GetPrefabPool(*t)->spawnedCount(), 0u);
    // The destroyed instance is not available for reuse, so this spawn needs a new one.
    EXPECT_NE(pool.Spawn(t, {}, rt::Quaternion::identity()), nullptr);
}

struct Listener : rt::Cloneable<Listener>, rt::PoolListener {
    RT_TYPE_NAME("Test.Listener")
    void OnSpawned(rt::SpawnPool& pool) override { events.push_back("spawned:" + pool.poolName()); }
    void OnDespawned(rt::SpawnPool&) override { events.push_back("despawned"); }
    // The list is static because the test never holds the component itself. It is shared by all
    // listeners and is compared as a whole, so a second test using it has to clear it first.
    static inline std::vector<std::string> events;
};

TEST_F(SpawnPoolTest, ActionAndNotificationsReachTheInstance) {
    rt::SpawnPool& pool = Pool();
    const auto t = Template("Spark");
    std::vector<std::string> order;
    rt::GameObject* a =
        pool.Spawn(t, {}, rt::Quaternion::identity(), nullptr, [&](rt::GameObject& o) {
            // The listener is added inside the action and still hears the first spawn, so the
            // action must run before the notification. It sits on the child, so the notification
            // also has to reach below the root.
            o.transform().children()[0]->gameObject().AddComponent<Listener>();
            order.push_back("action");
        });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"action"}));
    EXPECT_EQ(Listener::events, (std::vector<std::string>{"spawned:pool_effect"}));
    ASSERT_TRUE(pool.Despawn(*a));
    // No action is passed this time. The second spawned event can only come from the listener
    // already on the reused instance; a fresh one would have none.
    pool.Spawn(t, {}, rt::Quaternion::identity());
    EXPECT_EQ(Listener::events, (std::vector<std::string>{"spawned:pool_effect", "despawned",
                                                          "spawned:pool_effect"}));
}

TEST_F(SpawnPoolTest, UnloadedOrMissingTemplatesSpawnNothing) {
    rt::SpawnPool& pool = Pool();
    // A null template is answered with null and a log line, not with a crash.
    EXPECT_EQ(pool.Spawn(nullptr, {}, rt::Quaternion::identity()), nullptr);
    EXPECT_TRUE(m_console.Contains("cannot spawn"));
}

}  // namespace
}  // namespace vesk::test
